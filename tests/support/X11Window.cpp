/*
 * Lets tests check for a usable OpenGL window, photograph a window as it appears on screen, write
 * the picture as a PNG and send pointer events to a window. Functions that talk to the X server
 * open a connection of their own and close it on return, so no connection is shared between calls.
 * Windows are passed around as plain ids for that reason. A capture travels as an RgbImage of
 * packed RGB bytes, which can be queried for colours or given to writePng, which builds the whole
 * file in memory without an image or compression library.
 */
#include "X11Window.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>

namespace ferrox::test
{
namespace
{
// Closes the display on every way out of the function that holds it. display is null when the
// server can't be reached, so users check it first.
struct DisplayConnection
{
    DisplayConnection() : display (XOpenDisplay (nullptr)) {}
    ~DisplayConnection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }
    Display* const display;
};

// Returns an empty string on success, otherwise the first obstacle met. It goes as far as making a
// context current on a real window, because a GLX extension and a matching visual don't prove that
// a context works. The window is never mapped, so nothing appears on screen.
std::string probeOpenGLWindow (Display* display)
{
    int errorBase = 0, eventBase = 0;
    if (! glXQueryExtension (display, &errorBase, &eventBase))
        return "the X display has no GLX extension";

    // What the editor's windows ask for: RGBA, double buffered, with a stencil.
    int attributes[] = { GLX_RGBA, GLX_DOUBLEBUFFER, GLX_STENCIL_SIZE, 8, None };
    XVisualInfo* visual = glXChooseVisual (display, DefaultScreen (display), attributes);
    if (visual == nullptr)
        return "no double-buffered RGBA visual with a stencil buffer";

    std::string reason;
    // Asks for a direct context first and falls back to an indirect one, which renders through the
    // X server.
    GLXContext context = glXCreateContext (display, visual, nullptr, True);
    if (context == nullptr)
        context = glXCreateContext (display, visual, nullptr, False);

    if (context == nullptr)
    {
        reason = "no OpenGL context could be created";
    }
    else
    {
        // The chosen visual may differ from the root window's, and a window needs a colormap that
        // belongs to its own visual, so one is created instead of inheriting the parent's.
        XSetWindowAttributes windowAttributes {};
        windowAttributes.colormap = XCreateColormap (display, RootWindow (display, visual->screen), visual->visual, AllocNone);
        const Window window = XCreateWindow (display, RootWindow (display, visual->screen), 0, 0, 16, 16, 0, visual->depth,
                                             InputOutput, visual->visual, CWColormap, &windowAttributes);

        // glGetString needs a current context, so it is asked only after glXMakeCurrent has
        // succeeded.
        if (! glXMakeCurrent (display, window, context))
            reason = "an OpenGL context could not be made current on a window";
        else if (glGetString (GL_VERSION) == nullptr)
            reason = "the OpenGL context reports no version";

        // Releases the context before the window it draws to is destroyed.
        glXMakeCurrent (display, None, nullptr);
        XDestroyWindow (display, window);
        XFreeColormap (display, windowAttributes.colormap);
        glXDestroyContext (display, context);
    }

    XFree (visual);
    return reason;
}

// CRC-32 as PNG uses it, processed bytewise through a table. The value is inverted on entry and on
// exit, so an earlier result can be passed as crc to continue over further data.
std::uint32_t crc32Of (const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0)
{
    // Built once, on the first call. Entry 128, for example, is shifted down to 1 in seven steps,
    // and the eighth turns it into 0xedb88320.
    static const auto table = []
    {
        std::array<std::uint32_t, 256> t {};
        for (std::uint32_t n = 0; n < 256; ++n)
        {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1u) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();

    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xffu] ^ (crc >> 8);
    return ~crc;
}

// Most significant byte first, as PNG and the zlib checksum require: 300 is appended as 00 00 01
// 2c.
void appendBigEndian (std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back (static_cast<std::uint8_t> (value >> shift));
}

// type must point to at least four characters.
void appendChunk (std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data)
{
    appendBigEndian (out, static_cast<std::uint32_t> (data.size()));
    // Marked after the length field, because the checksum covers the type and the data but not the
    // length, which in turn counts the data alone.
    const auto start = out.size();
    out.insert (out.end(), type, type + 4);
    out.insert (out.end(), data.begin(), data.end());
    appendBigEndian (out, crc32Of (out.data() + start, out.size() - start));
}
} // namespace

// An empty result means OpenGL windows work here, so a test can use any other text as its reason
// to skip.
std::string openGLWindowUnavailableReason()
{
    if (std::getenv ("DISPLAY") == nullptr)
        return "no X display (DISPLAY is not set); run under xvfb-run";

    DisplayConnection connection;
    if (connection.display == nullptr)
        return "the X display cannot be opened";

    return probeOpenGLWindow (connection.display);
}

ScreenSize screenSize()
{
    DisplayConnection connection;
    if (connection.display == nullptr)
        return {};
    const int screen = DefaultScreen (connection.display);
    return { DisplayWidth (connection.display, screen), DisplayHeight (connection.display, screen) };
}

// Pixels are stored row by row, three bytes each: with a width of 10, (2, 1) starts at byte 36.
// The coordinates aren't checked and must lie inside the image.
RgbImage::Pixel RgbImage::at (int x, int y) const
{
    const auto* p = &pixels[static_cast<std::size_t> ((y * width + x) * 3)];
    return { p[0], p[1], p[2] };
}

// The tolerance applies to each channel separately and includes its limit: with 8, a red of 200
// matches 192 to 208, and green and blue must match as well.
int RgbImage::count (Pixel colour, int tolerance) const
{
    int matches = 0;
    for (std::size_t i = 0; i + 2 < pixels.size(); i += 3)
        if (std::abs (pixels[i] - colour.red) <= tolerance && std::abs (pixels[i + 1] - colour.green) <= tolerance
            && std::abs (pixels[i + 2] - colour.blue) <= tolerance)
            ++matches;
    return matches;
}

// Reads the area of the root window that the window covers, so whatever lies on top of it is in
// the picture too. The image keeps its initial state when the display, the window or the visible
// area isn't available.
RgbImage captureWindow (unsigned long windowId)
{
    RgbImage image;
    DisplayConnection connection;
    Display* display = connection.display;
    if (display == nullptr)
        return image;

    XWindowAttributes attributes {};
    if (XGetWindowAttributes (display, windowId, &attributes) == 0)
        return image;

    const Window root = DefaultRootWindow (display);
    int x = 0, y = 0;
    Window child = 0;
    // The position in the window's attributes is relative to its parent, so the origin is
    // translated to root coordinates.
    XTranslateCoordinates (display, windowId, root, 0, 0, &x, &y, &child);

    XWindowAttributes rootAttributes {};
    XGetWindowAttributes (display, root, &rootAttributes);
    // XGetImage rejects a rectangle that reaches outside the root window, hence the clipping. A
    // window 100 wide at x = -20 gives left 0 and right 80, and column 0 of the image is then
    // column 20 of the window.
    const int left = std::max (x, 0), top = std::max (y, 0);
    const int right = std::min (x + attributes.width, rootAttributes.width);
    const int bottom = std::min (y + attributes.height, rootAttributes.height);
    if (right <= left || bottom <= top)
        return image;

    XImage* shot = XGetImage (display, root, left, top, static_cast<unsigned> (right - left),
                              static_cast<unsigned> (bottom - top), AllPlanes, ZPixmap);
    if (shot == nullptr)
        return image;

    image.width = right - left;
    image.height = bottom - top;
    image.pixels.reserve (static_cast<std::size_t> (image.width * image.height * 3));

    // Scales a colour channel of any mask width to 0..255. With the mask 0xf800 the shift is 11
    // and the maximum 31, so a stored 16 becomes 16 * 255 / 31 = 131. An empty mask returns early,
    // because the search for its lowest set bit would not end.
    const auto channel = [] (unsigned long pixel, unsigned long mask)
    {
        if (mask == 0)
            return std::uint8_t { 0 };
        int shift = 0;
        while (((mask >> shift) & 1ul) == 0)
            ++shift;
        const unsigned long max = mask >> shift;
        return static_cast<std::uint8_t> (((pixel & mask) >> shift) * 255ul / max);
    };

    for (int row = 0; row < image.height; ++row)
        for (int column = 0; column < image.width; ++column)
        {
            const unsigned long pixel = XGetPixel (shot, column, row);
            image.pixels.push_back (channel (pixel, shot->red_mask));
            image.pixels.push_back (channel (pixel, shot->green_mask));
            image.pixels.push_back (channel (pixel, shot->blue_mask));
        }

    XDestroyImage (shot);
    return image;
}

bool writePng (const std::string& path, const RgbImage& image)
{
    if (image.width <= 0 || image.height <= 0)
        return false;

    // Each row is a filter byte (none) and the pixels; the zlib stream holds
    // them in stored (uncompressed) deflate blocks of at most 65535 bytes.
    std::vector<std::uint8_t> raw;
    const auto rowBytes = static_cast<std::size_t> (image.width * 3);
    for (int row = 0; row < image.height; ++row)
    {
        raw.push_back (0);
        const auto* start = image.pixels.data() + static_cast<std::size_t> (row) * rowBytes;
        raw.insert (raw.end(), start, start + rowBytes);
    }

    // The two-byte zlib header; read as one big-endian number it must be divisible by 31, and
    // 0x7801 is 31 * 991.
    std::vector<std::uint8_t> zlib { 0x78, 0x01 };
    for (std::size_t offset = 0; offset < raw.size();)
    {
        // 70000 raw bytes become blocks of 65535 and 4465, the second marked as last. raw is never
        // empty here, so there is always a last block.
        const auto length = std::min<std::size_t> (65535, raw.size() - offset);
        const bool last = offset + length == raw.size();
        zlib.push_back (last ? 1 : 0);
        // A stored block gives its length low byte first, followed by the complement of that
        // length: 4465 is 0x1171, written as 71 11 8e ee.
        zlib.push_back (static_cast<std::uint8_t> (length & 0xff));
        zlib.push_back (static_cast<std::uint8_t> (length >> 8));
        zlib.push_back (static_cast<std::uint8_t> (~length & 0xff));
        zlib.push_back (static_cast<std::uint8_t> ((~length >> 8) & 0xff));
        zlib.insert (zlib.end(), raw.begin() + static_cast<std::ptrdiff_t> (offset),
                     raw.begin() + static_cast<std::ptrdiff_t> (offset + length));
        offset += length;
    }

    // Adler-32 over the uncompressed bytes, not over the blocks around them. The bytes 1 and 2
    // lead to a = 4 and b = 6, stored as 00 06 00 04.
    std::uint32_t a = 1, b = 0;
    for (const auto byte : raw)
    {
        a = (a + byte) % 65521u;
        b = (b + a) % 65521u;
    }
    appendBigEndian (zlib, (b << 16) | a);

    std::vector<std::uint8_t> header;
    appendBigEndian (header, static_cast<std::uint32_t> (image.width));
    appendBigEndian (header, static_cast<std::uint32_t> (image.height));
    header.insert (header.end(), { 8, 2, 0, 0, 0 }); // 8 bits, RGB, deflate, no filter set, no interlace

    std::vector<std::uint8_t> png { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    appendChunk (png, "IHDR", header);
    appendChunk (png, "IDAT", zlib);
    appendChunk (png, "IEND", {});

    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out.write (reinterpret_cast<const char*> (png.data()), static_cast<std::streamsize> (png.size()));
    // Covers a failed open as well, since writing to a stream that isn't open sets its error
    // state.
    return static_cast<bool> (out);
}
namespace
{
/** Sends a pointer event at (x, y) of a window; fill sets what is particular to its type. */
template <class Fill>
void sendPointerEvent (unsigned long windowId, int type, long mask, int x, int y, Fill fill)
{
    DisplayConnection connection;
    if (connection.display == nullptr)
        return;

    // Button and motion events share their leading fields, up to the position.
    XEvent event {};
    event.xbutton.type = type;
    event.xbutton.display = connection.display;
    event.xbutton.window = windowId;
    event.xbutton.root = DefaultRootWindow (connection.display);
    event.xbutton.x = x;
    event.xbutton.y = y;
    // Runs after the shared fields are set, so the callback can add to them or replace them.
    fill (event);
    // With propagation on, an event that no client selected on this window may go to an ancestor
    // that did.
    XSendEvent (connection.display, windowId, True, mask, &event);
    // Waits until the server has handled the request, before the connection closes at the end of
    // the scope.
    XSync (connection.display, False);
}
} // namespace

// Sends one half of a click, so a full click takes a call with press true and another with false.
// The event type and the mask have to change together, because the mask decides which clients
// receive the event.
void sendButton (unsigned long windowId, int x, int y, unsigned button, bool press)
{
    sendPointerEvent (windowId, press ? ButtonPress : ButtonRelease, press ? ButtonPressMask : ButtonReleaseMask, x, y,
                      [button] (XEvent& event)
                      {
                          event.xbutton.button = button;
                          event.xbutton.same_screen = True;
                      });
}

void sendMotion (unsigned long windowId, int x, int y)
{
    // The event's state field stays zero, so the motion reports no button or modifier as held.
    sendPointerEvent (windowId, MotionNotify, PointerMotionMask, x, y, [] (XEvent& event) { event.xmotion.same_screen = True; });
}

// Walks down the tree by the largest child at each level until a window has none. The id passed in
// is returned if the display can't be opened or the window has no children.
unsigned long innermostChildWindow (unsigned long windowId)
{
    DisplayConnection connection;
    if (connection.display == nullptr)
        return windowId;

    for (;;)
    {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree (connection.display, windowId, &root, &parent, &children, &count) == 0 || count == 0)
        {
            if (children != nullptr)
                XFree (children);
            return windowId;
        }
        // The server lists children from bottom to top, so this starts with the topmost, which
        // remains the choice if no child's attributes can be read.
        unsigned long largest = children[count - 1];
        long largestArea = -1;
        // Goes from top to bottom and replaces the choice only for a strictly larger area, so the
        // upper window wins a tie: areas of 100, 400 and 400 select the last one.
        for (unsigned i = count; i-- > 0;)
        {
            XWindowAttributes attributes {};
            if (XGetWindowAttributes (connection.display, children[i], &attributes) == 0)
                continue;
            const long area = (long) attributes.width * attributes.height;
            if (area > largestArea)
            {
                largestArea = area;
                largest = children[i];
            }
        }
        windowId = largest;
        XFree (children);
    }
}
} // namespace ferrox::test
