// The editor window on the screen with a small graph: processors with their
// knobs, joined by cables. The picture goes to the build's screenshot folder.
#include <gtest/gtest.h>
#include <thrum/plugin/ThrumPlugin.h>
#include <thrum/graph/ProcessorChainActions.h>
#include <thrum/graph/ProcessorStore.h>
#include <thrum/gui/ThrumPluginEditor.h>

#include <support/MessageLoop.h>
#include <support/X11Window.h>

TEST (BoardOnScreen, ShowsProcessorsKnobsAndCables)
{
    // A screen width of zero is taken to mean that there is no display to open a window on.
    if (ferrox::test::screenSize().width == 0)
        GTEST_SKIP() << "no display";

    Thrum plugin;
    auto& chain = plugin.getProcChain();
    auto& store = chain.getProcStore();
    // Places a processor before handing it over, since ownership leaves this lambda with the move.
    // The returned raw pointer is for wiring and lookups only.
    const auto add = [&] (const juce::String& name, juce::Point<float> position)
    {
        auto processor = store.createProcByName (name);
        processor->setPosition (position);
        auto* added = processor.get();
        store.addProcessorCallback (std::move (processor));
        return added;
    };
    // Joins port 0 to port 0 as an undo step of its own; the undo manager takes ownership of the
    // action.
    const auto connect = [&] (BaseProcessor* from, BaseProcessor* to)
    {
        plugin.getUndoManager().beginNewTransaction();
        plugin.getUndoManager().perform (new AddOrRemoveConnection (chain, { from, 0, to, 0 }));
    };

    auto* drive = add ("Tube Screamer", { 0.2f, 0.15f });
    auto* gain = add ("Clean Gain", { 0.55f, 0.5f });
    connect (&chain.getInputProcessor(), drive);
    connect (drive, gain);
    connect (gain, &chain.getOutputProcessor());

    std::unique_ptr<ThrumPluginEditor> editor (dynamic_cast<ThrumPluginEditor*> (plugin.createEditor()));
    ASSERT_NE (editor, nullptr);
    ASSERT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1000, 600));
    editor->addToDesktop (0);
    editor->setVisible (true);

    auto& board = editor->getBoardViewport().getBoard();
    // The graph has four ends to wire, but the chain's input and output processors are not in this
    // list.
    ASSERT_EQ (board.getProcessorEditors().size(), 2);
    auto* driveEditor = board.findEditorForProcessor (drive);
    // The left edge of 200 is the position's 0.2 of the 1000 pixel width.
    EXPECT_EQ (driveEditor->getBounds(), juce::Rectangle<int> (200, 79, 270, 180));
    EXPECT_GT (driveEditor->getKnobs().getNumControls(), 0);

    // The peer, and with it the X11 window id, exists only once the editor is on the desktop.
    const auto window = (unsigned long) (juce::pointer_sized_uint) editor->getPeer()->getNativeHandle();
    // Black at alpha 0x3A over grey 0x2a keeps about 77 percent of 42, so red and green are
    // expected near 32.
    const auto titleBarPixel = juce::Colour (0xff2a2a2a).overlaidWith (juce::Colour (0x3A000000));
    ferrox::test::RgbImage image;
    // Takes a new picture on each call and checks its size first, so that the pixel is read only
    // from a full-sized image.
    const auto drawn = [&]
    {
        image = ferrox::test::captureWindow (window);
        if (image.width != 1000 || image.height != 600)
            return false;
        const auto p = image.at (500, 2); // the title bar, between title and strip
        return std::abs (p.red - titleBarPixel.getRed()) <= 2 && std::abs (p.green - titleBarPixel.getGreen()) <= 2;
    };
    // The result is not used: if the title bar never shows up, the test goes on after the timeout
    // with what is on the screen.
    ferrox::test::runMessageLoopUntil ([&] { return drawn(); }, 10000);
    // A few more paints for the cables' background thread.
    ferrox::test::runMessageLoopUntil ([] { return false; }, 500);
    // The picture held so far was taken before the extra paints, so it is replaced.
    image = ferrox::test::captureWindow (window);
    ASSERT_EQ (image.width, 1000);
    ASSERT_EQ (image.height, 600);
    EXPECT_TRUE (ferrox::test::writePng (std::string (FERROX_SCREENSHOT_DIR) + "/thrum-board-editor.png", image));

    // The board's dark grey shows between the editors.
    const auto background = image.at (700, 90);
    EXPECT_NEAR (background.red, 0x2a, 3);
    EXPECT_NEAR (background.green, 0x2a, 3);

    editor.reset();
}
