// Tallow's editor in a real window: the kit's in-process UI entry point opens
// it on the X display (Xvfb in CI), the test feeds it X pointer events, reads
// what it sends towards the plug-in, and looks at what the screen shows. A
// screenshot of each scale is written to the build folder.
#include "src/DistrhoUIInternal.hpp"

#include <support/X11Window.h>
#include <tallow/TallowParameters.hpp>
#include <tallow/Widgets/src/EditorLayout.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
using TallowDISTRHO::EditorLayout;
using TallowDISTRHO::UIExporter;
using ferrox::test::RgbImage;
using Area = DGL_NAMESPACE::Rectangle<int>;

constexpr RgbImage::Pixel curveColour { 239, 61, 227 };

/** What the editor sent towards the plug-in. */
struct Sent
{
    std::vector<std::pair<uint32_t, float>> parameters;
    std::vector<std::pair<std::string, std::string>> states;

    static void editParameter (void*, uint32_t, bool) {}
    static void setParameter (void* self, uint32_t index, float value)
    {
        static_cast<Sent*> (self)->parameters.emplace_back (index, value);
    }
    static void setState (void* self, const char* key, const char* value)
    {
        static_cast<Sent*> (self)->states.emplace_back (key, value);
    }
    static void setSize (void*, uint, uint) {}
};

int recordCount (const std::string& state)
{
    return static_cast<int> (std::count (state.begin(), state.end(), ';'));
}

class EditorWindow : public ::testing::TestWithParam<double>
{
protected:
    void SetUp() override
    {
        const auto reason = ferrox::test::openGLWindowUnavailableReason();
        if (! reason.empty())
            GTEST_SKIP() << "no OpenGL window can be opened here: " << reason;

        editor = std::make_unique<UIExporter> (&sent, 0, 48000.0, Sent::editParameter, Sent::setParameter, Sent::setState,
                                               nullptr, Sent::setSize, nullptr, nullptr, nullptr, scale());
        editor->setWindowVisible (true);

        // Shown once the whole window is on the screen with the curve drawn.
        ASSERT_TRUE (runUntil ([this]
        {
            const auto image = capture();
            return image.width == static_cast<int> (editor->getWidth()) && image.height == static_cast<int> (editor->getHeight())
                && image.count (curveColour, 12) > scaled (300);
        })) << "the editor never showed its curve";
    }

    void TearDown() override
    {
        editor.reset();
    }

    double scale() const { return GetParam(); }
    int scaled (double value) const { return static_cast<int> (value * scale()); }
    std::string scaleName() const { return "scale-" + std::to_string (static_cast<int> (scale())); }

    /** Lets the editor handle its events, idle and paint until the condition holds (false after the time limit). */
    bool runUntil (const std::function<bool()>& condition, int timeoutMs = 5000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
        for (;;)
        {
            editor->plugin_idle();
            if (condition())
                return true;
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    }

    void idle() { runUntil ([] { return false; }, 30); }

    EditorLayout layout() const
    {
        return EditorLayout::compute (static_cast<int> (editor->getWidth()), static_cast<int> (editor->getHeight()), scale());
    }

    unsigned long window() const { return static_cast<unsigned long> (editor->getNativeWindowHandle()); }
    RgbImage capture() const { return ferrox::test::captureWindow (window()); }

    /** X events reach the window in the order sent; what they cause is awaited by the checks. */
    void sendButton (int x, int y, unsigned button, bool press) { ferrox::test::sendButton (window(), x, y, button, press); }
    void sendMotion (int x, int y) { ferrox::test::sendMotion (window(), x, y); }

    void clickAt (int x, int y, unsigned button = 1)
    {
        sendMotion (x, y);
        sendButton (x, y, button, true);
        sendButton (x, y, button, false);
    }

    void click (const Area& area, unsigned button = 1)
    {
        clickAt (area.getX() + area.getWidth() / 2, area.getY() + area.getHeight() / 2, button);
    }

    /** Waits for the editor to send a parameter value. */
    bool sends (uint32_t index, float value)
    {
        return runUntil ([&]
        {
            const auto it = std::find_if (sent.parameters.rbegin(), sent.parameters.rend(), [index] (const auto& p) { return p.first == index; });
            return it != sent.parameters.rend() && std::abs (it->second - value) < 1.0e-5f;
        });
    }

    /** Waits for the editor to send a curve of so many vertices. */
    bool sendsCurveOf (int vertices)
    {
        return runUntil ([&] { return ! sent.states.empty() && sent.states.back().first == "graph" && recordCount (sent.states.back().second) == vertices; });
    }

    void saveScreenshot (const std::string& name)
    {
        idle();
        EXPECT_TRUE (ferrox::test::writePng (std::string (FERROX_SCREENSHOT_DIR) + "/" + name, capture())) << name;
    }

    /** A point of the curve editor's drawing area, in window pixels, from fractions of it (y from the top). */
    std::pair<int, int> inDrawingArea (double fx, double fy) const
    {
        const auto graph = layout().graph;
        const double m = 16.0 * scale();
        return { graph.getX() + static_cast<int> (m + fx * (graph.getWidth() - 2 * m)),
                 graph.getY() + static_cast<int> (m + fy * (graph.getHeight() - 2 * m)) };
    }

    Sent sent;
    std::unique_ptr<UIExporter> editor;
};

bool near (const RgbImage& image, int x, int y, RgbImage::Pixel expected, int tolerance)
{
    const auto p = image.at (x, y);
    return std::abs (p.red - expected.red) <= tolerance && std::abs (p.green - expected.green) <= tolerance
        && std::abs (p.blue - expected.blue) <= tolerance;
}

TEST_P (EditorWindow, OpensAtItsScaledSizeWithTheWidgetsLaidOut)
{
    EXPECT_EQ (editor->getWidth(), static_cast<uint> (scaled (611)));
    // A window manager may keep a window taller than the screen inside it;
    // the layout then follows the height it was given.
    if (scaled (662) <= ferrox::test::screenSize().height)
        EXPECT_EQ (editor->getHeight(), static_cast<uint> (scaled (662)));
    else
        EXPECT_GE (editor->getHeight(), static_cast<uint> (scaled (438)));

    saveScreenshot ("tallow-editor-" + scaleName() + ".png");
    const auto image = capture();
    const auto l = layout();

    // Window background, the curve editor's drawing area away from grid,
    // curve and legend, the bar's centre, a caption box's face.
    EXPECT_TRUE (near (image, scaled (2), scaled (2), { 42, 44, 47 }, 2));
    const auto [areaX, areaY] = inDrawingArea (25.0 / 32.0, 25.0 / 32.0);
    EXPECT_TRUE (near (image, areaX, areaY, { 40, 40, 47 }, 2));
    EXPECT_TRUE (near (image, l.bar.getX() + l.bar.getWidth() / 2, l.bar.getY() + l.bar.getHeight() / 2, { 71, 74, 80 }, 3));
    EXPECT_TRUE (near (image, l.preLabel.getX() + scaled (5), l.preLabel.getY() + l.preLabel.getHeight() - scaled (5), { 34, 34, 34 }, 2));

    // The white end handles of the identity line.
    const auto [endX, endY] = inDrawingArea (1.0, 0.0);
    EXPECT_TRUE (near (image, endX - 1, endY + 1, { 255, 255, 255 }, 10));

    // This window can be resized by its own frame, so the resize grip is hidden.
    EXPECT_TRUE (editor->isResizable());
    const auto grip = l.resizeHandle;
    for (int y = grip.getY(); y < grip.getY() + grip.getHeight(); ++y)
        for (int x = grip.getX(); x < grip.getX() + grip.getWidth(); ++x)
            ASSERT_FALSE (near (image, x, y, { 176, 176, 176 }, 30)) << x << ", " << y;
}

TEST_P (EditorWindow, ArrowsStepTheWarpTypeAndWrap)
{
    const auto l = layout();
    click (l.horizontalRightArrow);
    EXPECT_TRUE (sends (TallowDISTRHO::paramHorizontalWarpType, 1.0f));

    editor->parameterChanged (TallowDISTRHO::paramHorizontalWarpType, 6.0f);
    click (l.horizontalRightArrow);
    EXPECT_TRUE (sends (TallowDISTRHO::paramHorizontalWarpType, 0.0f));

    // Host values round half away from zero: 2.5 is "BEND +/-", 2.4 "BEND -".
    editor->parameterChanged (TallowDISTRHO::paramVerticalWarpType, 2.5f);
    click (l.verticalRightArrow);
    EXPECT_TRUE (sends (TallowDISTRHO::paramVerticalWarpType, 4.0f));
    editor->parameterChanged (TallowDISTRHO::paramVerticalWarpType, 2.4f);
    click (l.verticalLeftArrow);
    EXPECT_TRUE (sends (TallowDISTRHO::paramVerticalWarpType, 1.0f));
}

TEST_P (EditorWindow, SwitchesKnobsAndTheWheelSendTheirParameters)
{
    const auto l = layout();

    // The DC switch starts on, like its parameter; a right click toggles too.
    click (l.removeDCSwitch);
    EXPECT_TRUE (sends (TallowDISTRHO::paramRemoveDC, 0.0f));
    click (l.bipolarSwitch, 3);
    EXPECT_TRUE (sends (TallowDISTRHO::paramBipolarMode, 1.0f));

    // 30 pixels up move the pre gain (0..2) by a tenth of its range.
    const int x = l.preKnob.getX() + l.preKnob.getWidth() / 2;
    const int y = l.preKnob.getY() + l.preKnob.getHeight() / 2;
    sendMotion (x, y);
    sendButton (x, y, 1, true);
    sendMotion (x, y - 30);
    sendButton (x, y - 30, 1, false);
    EXPECT_TRUE (sends (TallowDISTRHO::paramPreGain, 1.2f));

    // The mouse wheel over the oversampling wheel: one line up, one factor more.
    const int wx = l.wheel.getX() + l.wheel.getWidth() / 2;
    const int wy = l.wheel.getY() + l.wheel.getHeight() / 2;
    sendMotion (wx, wy);
    sendButton (wx, wy, 4, true);
    EXPECT_TRUE (sends (TallowDISTRHO::paramOversample, 1.0f));
}

TEST_P (EditorWindow, RightClickInsertsAVertexAndResetRestoresTheLine)
{
    // Empty space below the identity line.
    const auto [x, y] = inDrawingArea (0.75, 0.75);
    sendMotion (x, y);
    sendButton (x, y, 3, true);
    sendButton (x, y, 3, false);
    EXPECT_TRUE (sendsCurveOf (3));
    saveScreenshot ("tallow-editor-" + scaleName() + "-inserted.png");

    click (layout().resetButton);
    EXPECT_TRUE (runUntil ([this] { return sent.states.back().second == TallowDISTRHO::defaultGraphState; }));
}

TEST_P (EditorWindow, AStateFromTheHostReplacesTheCurveOnlyWhenValid)
{
    // A curve held at 1 from x 0.5 on. The point below the old line is empty
    // space under it, so a right click there adds a fourth vertex to the
    // host's three; the refused one-vertex text in between changes nothing.
    editor->stateChanged ("graph", "0x0p+0,0x0p+0,0x0p+0,0;0x1p-1,0x1p+0,0x0p+0,0;0x1p+0,0x1p+0,0x0p+0,0;");
    editor->stateChanged ("graph", "0x0p+0,0x0p+0,0x0p+0,0;");
    const auto [x, y] = inDrawingArea (0.75, 0.75);
    sendMotion (x, y);
    sendButton (x, y, 3, true);
    sendButton (x, y, 3, false);
    EXPECT_TRUE (sendsCurveOf (4));
}

TEST_P (EditorWindow, TheInputLevelFromThePlugInMovesOnlyTheMarker)
{
    // The marker's line at half the input range, low in the drawing area
    // where the identity line is far away.
    const auto [x, y] = inDrawingArea (0.5, 0.9);
    const auto markerShown = [&]
    {
        const auto image = capture();
        for (int dx = -3; dx <= 3; ++dx)
            if (near (image, x + dx, y, { 255, 255, 255 }, 60))
                return true;
        return false;
    };
    EXPECT_FALSE (markerShown());

    editor->parameterChanged (TallowDISTRHO::paramOut, 0.5f);
    EXPECT_TRUE (runUntil (markerShown));
    EXPECT_TRUE (sent.parameters.empty());
    EXPECT_TRUE (sent.states.empty());

    editor->parameterChanged (TallowDISTRHO::paramOut, 0.0f);
    EXPECT_TRUE (runUntil ([&] { return ! markerShown(); }));
}

INSTANTIATE_TEST_SUITE_P (Scales, EditorWindow, ::testing::Values (1.0, 2.0),
                          [] (const auto& info) { return "Scale" + std::to_string (static_cast<int> (info.param)); });
} // namespace
