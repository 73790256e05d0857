/*
 * Runs the action behind the "Show netlist" menu entry and checks what opens. A fixture puts a
 * processor's editor on a board and the board in a plug-in editor, which the action must reach
 * before it can attach a window. A shared setting decides whether the viewer first asks for
 * confirmation. Some tests turn it off, start a timer and then run the action, so that parts of
 * this nest are deleted while the question is open.
 */
#include <thrum/core/GlobalPluginSettings.h>
#include <thrum/core/SharedObjects.h>
#include <thrum/core/gui/NetlistViewer.h>
#include <thrum/graph/BaseProcessor.h>

#include <support/CapturingLogger.h>
#include <support/MessageLoop.h>
#include <support/OverlayEditor.h>

#include <gtest/gtest.h>

namespace
{
ParameterList makeCircuitLayout()
{
    ParameterList params;
    createOnOffParameter (params, true);
    return params;
}

/** A processor with a two-component circuit. */
class CircuitProcessor : public BaseProcessor
{
public:
    explicit CircuitProcessor (bool withCircuit = true)
        : BaseProcessor ("Test Circuit", makeCircuitLayout(), nullptr)
    {
        // Leaving early keeps the netlist unset, which is the case in which the menu offers no
        // entry.
        if (! withCircuit)
            return;

        netlist = std::make_unique<netlist::CircuitQuantityList>();
        // The tests rely only on the number of entries: two quantities here become two rows in the
        // viewer.
        for (const auto* quantityName : { "R1", "C1" })
            netlist->quantities.emplace_back (1000.0f, 10.0f, 1.0e6f, netlist::CircuitQuantity::Type::Resistance, quantityName,
                                              [] (const netlist::CircuitQuantity&) {});
    }

    ProcessorCategory getCategory() const override { return ProcessorCategory::Drive; }
    void prepare (double, int) override {}
    void processAudio (juce::AudioBuffer<float>&) override {}
};

/** The plug-in editor with a board inside, on which the processor's editor sits. */
struct BoardFixture
{
    BoardFixture()
    {
        board.addAndMakeVisible (*processorEditor);
        pluginEditor->addAndMakeVisible (board);
        processor->editor = processorEditor.get();
        // The key is registered first because the settings ignore keys they don't know. With the
        // value true the viewer opens without asking, so tests that need the question set it back
        // to false.
        settings->addProperties ({ { netlist::NetlistViewer::warningSettingID, false } });
        settings->setProperty (netlist::NetlistViewer::warningSettingID, true);
    }

    ~BoardFixture()
    {
        settings->setProperty (netlist::NetlistViewer::warningSettingID, false);
        // The processor goes first and takes along a netlist window that may still sit in the
        // plug-in editor. The board is detached while both it and the plug-in editor exist; a test
        // may already have deleted the latter, hence the null check.
        processor.reset();
        if (pluginEditor != nullptr)
            pluginEditor->removeAllChildren();
    }

    void showNetlist()
    {
        juce::PopupMenu menu;
        processor->addToPopupMenu (menu);
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().itemID == 99091)
                it.getItem().action();
    }

    std::shared_ptr<ferrox::GlobalPluginSettings> settings = ferrox::getSharedPluginSettings();
    ferrox::test::NullProcessor plugin;
    std::unique_ptr<ferrox::test::OverlayEditor> pluginEditor = std::make_unique<ferrox::test::OverlayEditor> (plugin);
    juce::Component board;
    std::unique_ptr<juce::Component> processorEditor = std::make_unique<juce::Component>();
    std::unique_ptr<CircuitProcessor> processor = std::make_unique<CircuitProcessor>();
};

using ferrox::test::CapturingLogger;
} // namespace

TEST (NetlistViewerMenuItem, CircuitProcessorsOfferShowNetlist)
{
    CircuitProcessor circuit;
    juce::PopupMenu menu;
    circuit.addToPopupMenu (menu);

    std::vector<juce::PopupMenu::Item> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.push_back (it.getItem());
    ASSERT_EQ (items.size(), 2u);
    EXPECT_EQ (items[0].text, "Show netlist");
    EXPECT_EQ (items[0].itemID, 99091);
    EXPECT_TRUE (items[0].isEnabled);
    EXPECT_TRUE (items[1].isSeparator);

    CircuitProcessor plain (false);
    juce::PopupMenu plainMenu;
    plain.addToPopupMenu (plainMenu);
    EXPECT_EQ (plainMenu.getNumItems(), 0);
}

TEST (NetlistViewerMenuItem, OpensTheViewerInsideThePluginEditor)
{
    BoardFixture f;
    CapturingLogger log;
    f.showNetlist();

    EXPECT_EQ (log.lines, juce::StringArray ("Showing netlist for module: Test Circuit"));
    ASSERT_NE (f.processor->netlistWindow, nullptr);
    EXPECT_EQ (f.processor->netlistWindow->getParentComponent(), f.pluginEditor.get());
    EXPECT_TRUE (f.processor->netlistWindow->isVisible());
    EXPECT_EQ (f.processor->netlistWindow->getViewComponent().rows.size(), 2);

    // Opening again replaces the window.
    const juce::Component::SafePointer<juce::Component> first (f.processor->netlistWindow.get());
    // The safe pointer turns null by itself when its component is deleted, so the check below
    // proves that the old window is gone and not just hidden behind the new one.
    f.showNetlist();
    EXPECT_EQ (first, nullptr);
    EXPECT_NE (f.processor->netlistWindow, nullptr);
}

TEST (NetlistViewerMenuItem, ShowsNothingWithoutABoardEditor)
{
    BoardFixture f;
    f.processor->editor = nullptr;
    CapturingLogger log;
    f.showNetlist();
    // The line is logged before the action gives up for want of an editor, so it appears although
    // no window opens.
    EXPECT_EQ (log.lines.size(), 1);
    EXPECT_EQ (f.processor->netlistWindow, nullptr);

    // An editor that is not inside a plug-in editor shows nothing either.
    juce::Component loose;
    f.processor->editor = &loose;
    f.showNetlist();
    EXPECT_EQ (f.processor->netlistWindow, nullptr);
}

TEST (NetlistViewerMenuItem, ProcessorRemovedDuringTheWarningShowsNothing)
{
    BoardFixture f;
    // False makes the action ask first. showNetlist returns only once the question is over, so the
    // timer has to be started before the call and fires inside it.
    f.settings->setProperty (netlist::NetlistViewer::warningSettingID, false);

    // A graph load while the warning waits: the board deletes the processor's
    // editor and the processor goes; then the user still says yes.
    juce::Timer::callAfterDelay (60, [&f]
                                 {
                                     f.processorEditor.reset();
                                     f.processor.reset();
                                     f.pluginEditor->overlay.yesButton.triggerClick();
                                 });
    f.showNetlist();
    EXPECT_EQ (f.processor, nullptr);
    EXPECT_FALSE (f.settings->getProperty<bool> (netlist::NetlistViewer::warningSettingID));
    EXPECT_EQ (f.pluginEditor->getNumChildComponents(), 2); // the board and the overlay only
}

TEST (NetlistViewerMenuItem, BoxTakenOffTheBoardDuringTheWarningShowsNothing)
{
    BoardFixture f;
    f.settings->setProperty (netlist::NetlistViewer::warningSettingID, false);
    juce::Timer::callAfterDelay (60, [&f]
                                 {
                                     // Here the processor survives and only its editor goes, so
                                     // checking the processor alone would not be enough to stop
                                     // the window.
                                     f.processorEditor.reset();
                                     f.pluginEditor->overlay.yesButton.triggerClick();
                                 });
    f.showNetlist();
    EXPECT_EQ (f.processor->netlistWindow, nullptr);
}

TEST (NetlistViewerMenuItem, ThePluginEditorClosingDuringTheWarningShowsNothing)
{
    BoardFixture f;
    f.settings->setProperty (netlist::NetlistViewer::warningSettingID, false);
    // No button is clicked: the overlay goes with the plug-in editor, and the wait has to end
    // without an answer.
    juce::Timer::callAfterDelay (60, [&f] { f.pluginEditor.reset(); });
    f.showNetlist();
    EXPECT_EQ (f.processor->netlistWindow, nullptr);
}

TEST (NetlistViewerMenuItem, ActionOfAMenuThatOutlivedItsProcessorDoesNothing)
{
    auto processor = std::make_unique<CircuitProcessor>();
    // The item is kept by value while the processor is deleted. The empty log shows that the
    // action stops before its log line, earlier than it does for a processor without an editor.
    const auto item = netlist::createNetlistViewerPopupMenuItem (*processor);
    processor.reset();
    CapturingLogger log;
    item.action();
    EXPECT_TRUE (log.lines.isEmpty());
}
