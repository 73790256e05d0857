#pragma once

#include <string>

namespace ferrox
{
/**
    Why the OpenGL check cannot run on this system, or an empty text when it
    can. It asks the X server first, on a connection of its own, so that a
    host without a display (a render server, a batch job) or a display
    without GLX never reaches the driver calls that would crash it, and a
    display without a window manager never gets the test window, whose
    window properties JUCE sets with atoms only a window manager makes.
*/
std::string findWhyOpenGLCannotBeChecked();

/** The text for a system with no X display (the check's first condition). */
inline constexpr const char* noDisplayReason = "no X display";
} // namespace ferrox
