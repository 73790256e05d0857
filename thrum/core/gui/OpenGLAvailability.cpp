// Kept apart from the JUCE sources: the X11 headers define macros (None,
// Bool, Status) that clash with JUCE's names.
#include "OpenGLAvailability.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <memory>

namespace ferrox
{
namespace
{
/**
    Atoms that JUCE's top-level window creation uses without creating them;
    each exists once a window manager (or any client) has made it, and a
    window property set with a missing one aborts the process with BadAtom.
*/
constexpr const char* windowAtoms[] = {
    "WM_PROTOCOLS",
    "WM_TAKE_FOCUS",
    "WM_DELETE_WINDOW",
    "_NET_WM_PING",
    "WM_CHANGE_STATE",
    "WM_STATE",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN",
};

struct DisplayCloser
{
    void operator() (Display* display) const { XCloseDisplay (display); }
};
} // namespace

std::string findWhyOpenGLCannotBeChecked()
{
    const auto* name = std::getenv ("DISPLAY");
    if (name == nullptr || *name == '\0')
        return noDisplayReason;

    const std::unique_ptr<Display, DisplayCloser> display { XOpenDisplay (nullptr) };
    if (display == nullptr)
        return std::string (noDisplayReason) + " (\"" + name + "\" cannot be opened)";

    int errorBase = 0, eventBase = 0;
    if (! glXQueryExtension (display.get(), &errorBase, &eventBase))
        return "the X display has no GLX";

    for (const auto* atom : windowAtoms)
        if (XInternAtom (display.get(), atom, True) == 0)
            return std::string ("no window manager (the X atom ") + atom + " does not exist)";

    return {};
}
} // namespace ferrox
