// Tallow's editor in a real window: the kit's in-process UI entry point opens
// it on the X display (Xvfb in CI), the test feeds it X pointer events, reads
// what it sends to the plug-in side, and looks at what the screen shows. A
// screenshot of each scale is written to the build folder.
#include "src/DistrhoUIInternal.hpp"

#include <support/X11Window.h>
#include <tallow/TallowParameters.hpp>
#include <tallow/Widgets/src/EditorLayout.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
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
    int count = 0;
    for (const char c : state)
        count += c == ';' ? 1 : 0;
    return count;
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
        runFor (600);
    }

    void TearDown() override
    {
        editor.reset();
    }

    double scale() const { return GetParam(); }
    int scaled (double value) const { return static_cast<int> (value * scale()); }

    /** Lets the editor handle its events, idle and paint for a while. */
    void runFor (int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
        while (std::chrono::steady_clock::now() < end)
        {
            editor->plugin_idle();
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    }

    EditorLayout layout() const
    {
        return EditorLayout::compute (static_cast<int> (editor->getWidth()), static_cast<int> (editor->getHeight()), scale());
    }

    unsigned long window() const { return static_cast<unsigned long> (editor->getNativeWindowHandle()); }

    void sendButton (int x, int y, unsigned button, bool press)
    {
        ferrox::test::sendButton (window(), x, y, button, press);
        runFor (40);
    }

    void sendMotion (int x, int y)
    {
        ferrox::test::sendMotion (window(), x, y);
        runFor (40);
    }

    void click (const DGL_NAMESPACE::Rectangle<int>& area, unsigned button = 1)
    {
        const int x = area.getX() + area.getWidth() / 2;
        const int y = area.getY() + area.getHeight() / 2;
        sendMotion (x, y);
        sendButton (x, y, button, true);
        sendButton (x, y, button, false);
    }

    /** The last value the editor sent for a parameter, or -1 when it sent none. */
    float lastSent (uint32_t index) const
    {
        for (auto it = sent.parameters.rbegin(); it != sent.parameters.rend(); ++it)
            if (it->first == index)
                return it->second;
        return -1.0f;
    }

    RgbImage screenshot (const std::string& name)
    {
        runFor (200);
        auto image = ferrox::test::captureWindow (window());
        EXPECT_TRUE (ferrox::test::writePng (std::string (TALLOW_SCREENSHOT_DIR) + "/" + name, image)) << name;
        return image;
    }

    Sent sent;
    std::unique_ptr<UIExporter> editor;
};

TEST_P (EditorWindow, OpensAtItsScaledSizeWithTheWidgetsLaidOut)
{
    EXPECT_EQ (editor->getWidth(), static_cast<uint> (scaled (611)));
    // A window manager may keep a window taller than the screen inside it;
    // the layout then follows the height it was given.
    if (scaled (662) <= ferrox::test::screenSize().height)
        EXPECT_EQ (editor->getHeight(), static_cast<uint> (scaled (662)));
    else
        EXPECT_GE (editor->getHeight(), static_cast<uint> (scaled (438)));

    // Hosts that resize the editor themselves get no resize grip.
    EXPECT_TRUE (editor->isResizable());

    const auto image = screenshot ("tallow-editor-scale-" + std::to_string (static_cast<int> (scale())) + ".png");
    ASSERT_EQ (image.width, static_cast<int> (editor->getWidth()));
    ASSERT_EQ (image.height, static_cast<int> (editor->getHeight()));
    const auto l = layout();
    const auto near = [&image] (int x, int y, RgbImage::Pixel expected, int tolerance)
    {
        const auto p = image.at (x, y);
        return std::abs (p.red - expected.red) <= tolerance && std::abs (p.green - expected.green) <= tolerance
            && std::abs (p.blue - expected.blue) <= tolerance;
    };

    // Window background, the curve editor's drawing area away from grid,
    // curve and legend, the bar's centre, a caption box's face.
    EXPECT_TRUE (near (scaled (2), scaled (2), { 42, 44, 47 }, 2));
    const auto& graph = l.graph;
    EXPECT_TRUE (near (graph.getX() + graph.getWidth() * 25 / 32, graph.getY() + graph.getHeight() * 25 / 32, { 40, 40, 47 }, 2));
    EXPECT_TRUE (near (l.bar.getX() + l.bar.getWidth() / 2, l.bar.getY() + l.bar.getHeight() / 2, { 71, 74, 80 }, 3));
    EXPECT_TRUE (near (l.preLabel.getX() + scaled (5), l.preLabel.getY() + l.preLabel.getHeight() - scaled (5), { 34, 34, 34 }, 2));

    // The identity curve is drawn, with its white end handles.
    EXPECT_GT (image.count ({ 239, 61, 227 }, 12), scaled (300));
    EXPECT_GT (image.count ({ 255, 255, 255 }, 0), 0);
}

TEST_P (EditorWindow, ArrowsStepTheWarpTypeAndWrap)
{
    const auto l = layout();
    click (l.horizontalRightArrow);
    EXPECT_EQ (lastSent (TallowDISTRHO::paramHorizontalWarpType), 1.0f);

    editor->parameterChanged (TallowDISTRHO::paramHorizontalWarpType, 6.0f);
    click (l.horizontalRightArrow);
    EXPECT_EQ (lastSent (TallowDISTRHO::paramHorizontalWarpType), 0.0f);

    click (l.verticalLeftArrow);
    EXPECT_EQ (lastSent (TallowDISTRHO::paramVerticalWarpType), 6.0f);
}

TEST_P (EditorWindow, SwitchesAndKnobsSendTheirParameters)
{
    const auto l = layout();

    // The DC switch starts on, like its parameter.
    click (l.removeDCSwitch);
    EXPECT_EQ (lastSent (TallowDISTRHO::paramRemoveDC), 0.0f);
    click (l.bipolarSwitch, 3); // the right button (X numbering)
    EXPECT_EQ (lastSent (TallowDISTRHO::paramBipolarMode), 1.0f);

    // 30 pixels up move the pre gain (0..2) by a tenth of its range.
    const int x = l.preKnob.getX() + l.preKnob.getWidth() / 2;
    const int y = l.preKnob.getY() + l.preKnob.getHeight() / 2;
    sendMotion (x, y);
    sendButton (x, y, 1, true);
    sendMotion (x, y - 30);
    sendButton (x, y - 30, 1, false);
    EXPECT_NEAR (lastSent (TallowDISTRHO::paramPreGain), 1.2f, 1.0e-5f);
}

TEST_P (EditorWindow, RightClickInsertsAVertexAndResetRestoresTheLine)
{
    const auto l = layout();
    const auto& graph = l.graph;

    // Empty space below the identity line, inside the drawing area.
    const int x = graph.getX() + graph.getWidth() * 3 / 4;
    const int y = graph.getY() + graph.getHeight() * 3 / 4;
    sendMotion (x, y);
    sendButton (x, y, 3, true);
    sendButton (x, y, 3, false);

    ASSERT_FALSE (sent.states.empty());
    EXPECT_EQ (sent.states.back().first, "graph");
    EXPECT_EQ (recordCount (sent.states.back().second), 3);
    screenshot ("tallow-editor-scale-" + std::to_string (static_cast<int> (scale())) + "-inserted.png");

    click (l.resetButton);
    EXPECT_EQ (sent.states.back().second, TallowDISTRHO::defaultGraphState);
}

TEST_P (EditorWindow, AStateFromTheHostReplacesTheCurveOnlyWhenValid)
{
    const auto l = layout();
    const auto& graph = l.graph;
    const int x = graph.getX() + graph.getWidth() * 3 / 4;
    const int y = graph.getY() + graph.getHeight() * 3 / 4;

    // A curve held at 1 from x 0.5 on: the point below the old line is now
    // under the curve's flat top, still empty space; a right click there adds
    // a fourth vertex to the host's three.
    editor->stateChanged ("graph", "0x0p+0,0x0p+0,0x0p+0,0;0x1p-1,0x1p+0,0x0p+0,0;0x1p+0,0x1p+0,0x0p+0,0;");
    editor->stateChanged ("graph", "0x0p+0,0x0p+0,0x0p+0,0;"); // refused: one vertex
    runFor (50);
    sendMotion (x, y);
    sendButton (x, y, 3, true);
    sendButton (x, y, 3, false);

    ASSERT_FALSE (sent.states.empty());
    EXPECT_EQ (recordCount (sent.states.back().second), 4);
}

INSTANTIATE_TEST_SUITE_P (Scales, EditorWindow, ::testing::Values (1.0, 2.0),
                          [] (const auto& info) { return "Scale" + std::to_string (static_cast<int> (info.param)); });
} // namespace
