// Thrum's editor opened as a DAW opens it, through JUCE's VST3 hosting, and
// photographed on the display (the picture goes to the build's screenshot
// folder). Needs a display with a window manager (see test.sh).
#include <support/MessageLoop.h>
#include <support/X11Window.h>

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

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

    editor.reset();
    plugin->releaseResources();
}
