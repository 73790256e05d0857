// Thrum's editor opened as a DAW opens it, through JUCE's VST3 hosting, and
// photographed on the display (the picture goes to the build's screenshot
// folder). Needs a display with a window manager (see test.sh).
#include "ThrumHostFixture.h"

#include <support/X11Window.h>

#include <cstdlib>

TEST (ThrumEditorHost, OpensTheBoardEditorAndIsPhotographed)
{
    if (ferrox::test::screenSize().width == 0)
        GTEST_SKIP() << "no display";

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, THRUM_BUNDLE);
    ASSERT_EQ (types.size(), 1);

    juce::String error;
    auto plugin = format.createInstanceFromDescription (*types[0], 48000.0, 256, error);
    ASSERT_NE (plugin, nullptr) << error;
    plugin->prepareToPlay (48000.0, 256);

    // A small board, restored as a project: Input -> Tube Screamer -> Clean Gain -> Output.
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    const auto withBoard = ferrox::test::withGraph (state, "<proc_chain>"
                                                           "<Tube_Screamer><Parameters x_pos=\"0.25\" y_pos=\"0.3\"/>"
                                                           "<port_0 connection_0=\"1\" connection_end_0=\"0\"/></Tube_Screamer>"
                                                           "<Clean_Gain><Parameters x_pos=\"0.55\" y_pos=\"0.55\"/>"
                                                           "<port_0 connection_0=\"-1\" connection_end_0=\"0\"/></Clean_Gain>"
                                                           "<Input><Parameters/><port_0 connection_0=\"0\" connection_end_0=\"0\"/></Input>"
                                                           "<Output><Parameters/></Output></proc_chain>");
    ASSERT_GT (withBoard.getSize(), 0u);
    plugin->setStateInformation (withBoard.getData(), (int) withBoard.getSize());

    ASSERT_TRUE (plugin->hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1000);
    EXPECT_EQ (editor->getHeight(), 600);
    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);

    const auto window = (unsigned long) (juce::pointer_sized_uint) editor->getPeer()->getNativeHandle();
    ferrox::test::RgbImage image;
    const auto near = [] (ferrox::test::RgbImage::Pixel p, int red, int green, int blue)
    { return std::abs (p.red - red) <= 3 && std::abs (p.green - green) <= 3 && std::abs (p.blue - blue) <= 3; };

    // The board's dark grey (0xff2a2a2a) under the title bar's veil of black
    // at alpha 58, and the plain board below it.
    const auto veiled = juce::Colour (0xff2a2a2a).overlaidWith (juce::Colour (0x3A000000));
    const auto painted = [&]
    {
        image = ferrox::test::captureWindow (window);
        return image.width == 1000 && image.height == 600
               && near (image.at (500, 3), veiled.getRed(), veiled.getGreen(), veiled.getBlue())
               && near (image.at (500, 100), 0x2a, 0x2a, 0x2a);
    };
    ferrox::test::runMessageLoopUntil (painted, 10000);
    ASSERT_EQ (image.width, 1000);
    ASSERT_EQ (image.height, 600);
    EXPECT_TRUE (ferrox::test::writePng (std::string (FERROX_SCREENSHOT_DIR) + "/thrum-hosted-editor.png", image));
    EXPECT_TRUE (painted());

    // The input and output editors sit at the left and right edges of the
    // board, vertically centred: neither shows the board's grey.
    EXPECT_FALSE (near (image.at (70, 300), 0x2a, 0x2a, 0x2a));
    EXPECT_FALSE (near (image.at (930, 300), 0x2a, 0x2a, 0x2a));

    // The two processors' editors cover the board where they were placed.
    EXPECT_FALSE (near (image.at (320, 230), 0x2a, 0x2a, 0x2a));
    EXPECT_FALSE (near (image.at (620, 360), 0x2a, 0x2a, 0x2a));

    editor.reset();
    plugin->releaseResources();
}

namespace
{
/**
    The hosted bundle with Input -> one processor (its graph tag) -> Output,
    the processor placed in the middle of the board, and its editor shown on
    the desktop; the editor closes before the plug-in is released.
*/
struct BoardWithOneProcessor
{
    ~BoardWithOneProcessor()
    {
        editor.reset();
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    void open (const juce::String& tag)
    {
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, THRUM_BUNDLE);
        ASSERT_EQ (types.size(), 1);

        juce::String error;
        plugin = format.createInstanceFromDescription (*types[0], 48000.0, 256, error);
        ASSERT_NE (plugin, nullptr) << error;
        plugin->prepareToPlay (48000.0, 256);

        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        const auto withBoard = ferrox::test::withGraph (state, "<proc_chain><" + tag + "><Parameters x_pos=\"0.4\" y_pos=\"0.4\"/>"
                                                               "<port_0 connection_0=\"-1\" connection_end_0=\"0\"/></" + tag + ">"
                                                               "<Input><Parameters/><port_0 connection_0=\"0\" connection_end_0=\"0\"/></Input>"
                                                               "<Output><Parameters/></Output></proc_chain>");
        ASSERT_GT (withBoard.getSize(), 0u);
        plugin->setStateInformation (withBoard.getData(), (int) withBoard.getSize());

        editor.reset (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        window = (unsigned long) (juce::pointer_sized_uint) editor->getPeer()->getNativeHandle();
    }

    juce::VST3PluginFormat format;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    unsigned long window = 0;
};
} // namespace

TEST (ThrumEditorHost, ShowsTheAmpIRsSelectorOnTheBoard)
{
    if (ferrox::test::screenSize().width == 0)
        GTEST_SKIP() << "no display";

    // Input -> Amp IRs -> Output, the cabinet in the middle of the board.
    BoardWithOneProcessor board;
    ASSERT_NO_FATAL_FAILURE (board.open ("Amp_IRs"));
    const auto window = board.window;
    ferrox::test::RgbImage image;
    const auto isBoardGrey = [] (ferrox::test::RgbImage::Pixel p)
    { return std::abs (p.red - 0x2a) <= 3 && std::abs (p.green - 0x2a) <= 3 && std::abs (p.blue - 0x2a) <= 3; };
    const auto painted = [&]
    {
        image = ferrox::test::captureWindow (window);
        return image.width == 1000 && image.height == 600 && isBoardGrey (image.at (500, 100)) && ! isBoardGrey (image.at (470, 290));
    };
    ferrox::test::runMessageLoopUntil (painted, 10000);
    ASSERT_EQ (image.width, 1000);
    EXPECT_TRUE (ferrox::test::writePng (std::string (FERROX_SCREENSHOT_DIR) + "/thrum-hosted-amp-irs.png", image));
    EXPECT_TRUE (painted()) << "the Amp IRs editor covers the board where it was placed";

}

TEST (ThrumEditorHost, ShowsHollisWithItsMapleLeafKnob)
{
    if (ferrox::test::screenSize().width == 0)
        GTEST_SKIP() << "no display";

    // Input -> Hollis -> Output, the pre-amp in the middle of the board.
    BoardWithOneProcessor board;
    ASSERT_NO_FATAL_FAILURE (board.open ("Hollis"));
    const auto window = board.window;
    ferrox::test::RgbImage image;
    const auto near = [] (ferrox::test::RgbImage::Pixel p, int red, int green, int blue, int tolerance)
    { return std::abs (p.red - red) <= tolerance && std::abs (p.green - green) <= tolerance && std::abs (p.blue - blue) <= tolerance; };

    // The leaf's red (0xb80000) fills a solid patch on the panel's tan
    // (0xf6bd64, shaded towards the bottom), with the black of its shadow
    // showing just below the leaf's lower edges.
    struct Count
    {
        int leaf = 0, shadow = 0, panel = 0;
    };
    const auto isLeaf = [&] (int x, int y) { return near (image.at (x, y), 0xb8, 0x00, 0x00, 8); };
    const auto count = [&]
    {
        Count c;
        for (int y = 4; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
            {
                const auto p = image.at (x, y);
                c.leaf += isLeaf (x, y) ? 1 : 0;
                c.panel += (p.red > 200 && p.green > 140 && p.green < 215 && p.blue > 60 && p.blue < 130) ? 1 : 0;
                if (near (p, 0x00, 0x00, 0x00, 24) && (isLeaf (x, y - 3) || isLeaf (x, y - 4)))
                    ++c.shadow;
            }
        return c;
    };
    const auto painted = [&]
    {
        image = ferrox::test::captureWindow (window);
        return image.width == 1000 && image.height == 600 && count().panel > 20000 && count().leaf > 1500;
    };
    ferrox::test::runMessageLoopUntil (painted, 10000);
    ASSERT_EQ (image.width, 1000);
    EXPECT_TRUE (ferrox::test::writePng (std::string (FERROX_SCREENSHOT_DIR) + "/thrum-hosted-hollis.png", image));
    const auto c = count();
    EXPECT_GT (c.panel, 20000) << "the Hollis panel is on the board";
    EXPECT_GT (c.leaf, 1500) << "the maple leaf, far more red than the value arc and the power button give";
    EXPECT_GT (c.shadow, 40) << "its shadow";

}
