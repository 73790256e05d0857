#pragma once

// Window tests on an X display: whether an OpenGL window can be opened, what
// a window shows on the screen (written as a PNG file), and pointer events
// sent to a window. Plain Xlib and GLX behind a header that includes neither,
// so tests of code that has its own "Window" can use it.
#include <cstdint>
#include <string>
#include <vector>

namespace ferrox::test
{
/**
    Empty when an X display with OpenGL windows is at hand; otherwise why not
    (no display, no GLX, no visual or context), for a test's skip message.
*/
std::string openGLWindowUnavailableReason();

/** The size of the default screen, or 0 by 0 without a display. */
struct ScreenSize
{
    int width = 0;
    int height = 0;
};
ScreenSize screenSize();

struct RgbImage
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // rows top to bottom, three bytes a pixel

    struct Pixel
    {
        int red, green, blue;
    };

    Pixel at (int x, int y) const;
    /** How many pixels lie within tolerance of a colour on every channel. */
    int count (Pixel colour, int tolerance = 0) const;
};

/**
    The screen's content over a window's area (inferior windows included),
    taken from the root window as the screen shows it. Empty on failure.
*/
RgbImage captureWindow (unsigned long windowId);

/** Writes the image as an uncompressed PNG; false on failure. */
bool writePng (const std::string& path, const RgbImage& image);

/**
    Sends a button press or release to a window, at a point in its own
    coordinates, with the X button numbers (1 left, 2 middle, 3 right).
*/
void sendButton (unsigned long windowId, int x, int y, unsigned button, bool press);

/** Sends a pointer motion to a window, at a point in its own coordinates. */
void sendMotion (unsigned long windowId, int x, int y);

/**
    The innermost window inside another, following the largest child at each
    level (the topmost of equals): an editor a host has embedded in its own
    window. The window itself when it has no children.
*/
unsigned long innermostChildWindow (unsigned long windowId);
} // namespace ferrox::test
