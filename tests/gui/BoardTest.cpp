// The board and its viewport inside a real editor window of the plug-in:
// mirroring the chain, zoom, placement and the board's edits with their
// undo steps. No window is put on the screen.
#include <gtest/gtest.h>
#include <thrum/core/SharedObjects.h>
#include <thrum/plugin/ThrumPlugin.h>
#include <thrum/graph/ProcessorChainActions.h>
#include <thrum/graph/ProcessorStore.h>
#include <thrum/gui/BoardGeometry.h>
#include <thrum/gui/ThrumPluginEditor.h>

#include <support/CapturingLogger.h>

#include <limits>

namespace
{
// Builds an event as if the mouse stood at position on component, without moving the real mouse.
// Both points are relative to component, which is also the originator, so a handler can be called
// with it directly. downPosition is where the press began; it has to stay the same through one
// gesture while position changes. No button modifier is set, and the event counts as a single
// click that was not dragged.
juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<int> position, juce::Point<int> downPosition = {})
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position.toFloat(), {},
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, now, downPosition.toFloat(), now, 1, false);
}

// Gives each test its own plug-in with an open window, an input without cables and a cleared undo
// history. Tests edit through the chain, the undo manager or the board and then check that the
// other side followed. The board belongs to the window, so references to it or to its editors end
// when open() or editor.reset() replaces that window.
class BoardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The plug-in starts on its default preset, which wires the input straight to the output.
        auto& input = chain().getInputProcessor();
        // Removing a connection shortens the list, so the first one is fetched anew each time
        // until output 0 has none left.
        while (input.getNumOutputConnections (0) > 0)
            chain().removeConnection (input.getOutputConnections (0).front());
        // Steps recorded up to here would stay undoable, and tests that undo back to an empty
        // history would run into them.
        undo().clearUndoHistory();
        open();
    }

    void TearDown() override
    {
        // The window goes first because an open one follows a change of the default zoom and would
        // react to the reset below.
        editor.reset();
        // The settings are shared by the whole process.
        settings->setProperty<double> ("default_zoom", 1.0);
        // The tooltip test expects a tooltip window as soon as the editor is open; a leftover
        // false would prevent that.
        settings->setProperty<bool> ("port_tooltips", true);
    }

    /** A window 1000 wide whose board is 1000 by boardHeight (bars of 35 up to a window of 709). */
    void open (int boardHeight = 530)
    {
        // The argument is evaluated first, so the new editor is created before reset() deletes an
        // old one and for a moment both exist. A test that needs the old window gone beforehand
        // resets it itself.
        editor.reset (dynamic_cast<ThrumPluginEditor*> (plugin.createEditor()));
        // A failed ASSERT leaves this function only. In SetUp() gtest then skips the test body,
        // but a test that calls open() itself runs on.
        ASSERT_NE (editor, nullptr);
        // The 70 are the two bars of 35: a board of 530 needs a window of 600.
        editor->setSize (1000, boardHeight + 70);
        ASSERT_EQ (board().getHeight(), boardHeight);
    }

    BoardViewport& viewport() { return editor->getBoardViewport(); }
    BoardComponent& board() { return viewport().getBoard(); }
    ProcessorChain& chain() { return plugin.getProcChain(); }
    juce::UndoManager& undo() { return plugin.getUndoManager(); }

    /** Adds a processor as the board's menus do: one undo transaction. */
    BaseProcessor* add (const juce::String& name, juce::Point<float> position = {})
    {
        auto processor = chain().getProcStore().createProcByName (name);
        EXPECT_NE (processor, nullptr) << name;
        // Positions are fractions of the board, not pixels: 0.5, 0.5 on 1000 by 530 puts the
        // top-left corner at 500, 265. It is set before the hand-over, so the new editor can be
        // laid out there at once.
        processor->setPosition (position);
        // Read before the move, which hands ownership on and leaves processor empty. The caller
        // gets a pointer for look-ups and must not delete it.
        auto* added = processor.get();
        chain().getProcStore().addProcessorCallback (std::move (processor));
        return added;
    }

    // Adds one cable in a transaction of its own, so that a single undo takes back this cable and
    // nothing else. The undo manager takes ownership of the action. Ports count from 0.
    void connect (BaseProcessor* from, BaseProcessor* to, int fromPort = 0, int toPort = 0)
    {
        undo().beginNewTransaction();
        undo().perform (new AddOrRemoveConnection (chain(), { from, fromPort, to, toPort }));
    }

    ProcessorEditor* editorOf (const BaseProcessor* processor) { return board().findEditorForProcessor (processor); }

    // Counts the cables that end at target, on whichever of its ports, by walking the outputs of
    // all possible sources. The input processor is counted separately because getProcessors() does
    // not contain it. The target is compared by address and not dereferenced, so a processor
    // already taken out of the chain can be asked about too.
    int numConnectionsInto (const BaseProcessor* target)
    {
        int count = 0;
        const auto countFrom = [&] (BaseProcessor& source)
        {
            for (int port = 0; port < source.getNumOutputs(); ++port)
                for (const auto& c : source.getOutputConnections (port))
                    count += c.endProc == target ? 1 : 0;
        };
        countFrom (chain().getInputProcessor());
        for (const auto& p : chain().getProcessors())
            countFrom (*p);
        return count;
    }

    /** Undoing once brings everything back and leaves nothing more to undo: the edit was one step. */
    template <typename Check>
    void expectOneUndoStep (Check&& checkRestored)
    {
        // This needs a history cleared right before the edit: a step left from the test's
        // preparation would keep canUndo() true at the end.
        ASSERT_TRUE (undo().canUndo());
        undo().undo();
        checkRestored();
        EXPECT_FALSE (undo().canUndo());
    }

    std::shared_ptr<ferrox::GlobalPluginSettings> settings = ferrox::getSharedPluginSettings();
    // Members are destroyed in reverse order, so the window declared below goes before the plug-in
    // it belongs to, and the settings go last.
    Thrum plugin;
    std::unique_ptr<ThrumPluginEditor> editor;
};
} // namespace

//==============================================================================
TEST_F (BoardTest, LaysOutIOEditorsButtonAndInformationView)
{
    EXPECT_EQ (board().getName(), "Board");
    EXPECT_EQ (board().getBounds(), juce::Rectangle<int> (0, 0, 1000, 530));
    // Input and output editors are half as wide as the 270 of the other processors. They sit 5
    // from the side edges, centred in height: (530 - 180) / 2 = 175, and on the right 1000 - 5 -
    // 135 = 860.
    EXPECT_EQ (board().getInputEditor()->getBounds(), juce::Rectangle<int> (5, 175, 135, 180));
    EXPECT_EQ (board().getOutputEditor()->getBounds(), juce::Rectangle<int> (860, 175, 135, 180));
    EXPECT_EQ (board().getNewProcButton().getBounds(), juce::Rectangle<int> (960, 0, 40, 40));
    EXPECT_EQ (board().getNewProcButton().getButtonText(), "+");
    // Centred on the board: (1000 - 400) / 2 = 300 and (530 - 250) / 2 = 140.
    EXPECT_EQ (board().getInfoComponent().getBounds(), juce::Rectangle<int> (300, 140, 400, 250));
    EXPECT_FALSE (board().getInfoComponent().isVisible());
    EXPECT_EQ (board().getCableView().getBounds(), board().getLocalBounds());
    EXPECT_EQ (board().getIndexOfChildComponent (&board().getCableView()), 0); // behind every editor

    // The zoom controls hang on the bottom edge: 497 + 32 = 529 leaves one pixel below the
    // buttons.
    EXPECT_EQ (viewport().getZoomInButton().getBounds(), juce::Rectangle<int> (1, 497, 32, 32));
    EXPECT_EQ (viewport().getZoomOutButton().getBounds(), juce::Rectangle<int> (35, 497, 32, 32));
    EXPECT_EQ (viewport().getZoomLabel().getBounds(), juce::Rectangle<int> (68, 496, 100, 34));
    EXPECT_EQ (viewport().getZoomLabel().getText(), "100%");

    // The input and output editors keep their first place as fractions of
    // the board; a larger window keeps them at the same fractions.
    editor->setSize (2000, 1160);
    // The place doubles with the board: x 5 of 1000 becomes 10 of 2000, and y 175 of 530 becomes
    // 350 of 1060. The bars then take 100 of the 1160, no longer 70.
    EXPECT_EQ (board().getInputEditor()->getPosition(), juce::Point<int> (10, 350));
    // The size depends on the zoom alone, so a larger window leaves it as it was.
    EXPECT_EQ (board().getInputEditor()->getWidth(), 135);
}

// The board is not told about these edits directly; it has to follow the chain, whether a
// processor comes or goes by a new action, an undo or a redo.
TEST_F (BoardTest, MirrorsChainAdditionsRemovalsUndoAndRedo)
{
    auto* gain = add ("Clean Gain", { 0.5f, 0.5f });
    ASSERT_EQ (board().getProcessorEditors().size(), 1);
    auto* gainEditor = editorOf (gain);
    ASSERT_NE (gainEditor, nullptr);
    EXPECT_EQ (gainEditor->getBounds(), juce::Rectangle<int> (500, 265, 270, 180));
    EXPECT_TRUE (gainEditor->isVisible());

    // Removal by the chain drops the editor; undo recreates it at the same place.
    undo().beginNewTransaction();
    // In a transaction of its own, so that the first undo takes back the removal and leaves the
    // addition alone.
    undo().perform (new AddOrRemoveProcessor (chain(), gain));
    EXPECT_TRUE (board().getProcessorEditors().isEmpty());
    EXPECT_EQ (editorOf (gain), nullptr);

    undo().undo();
    ASSERT_EQ (board().getProcessorEditors().size(), 1);
    // The look-up uses the old pointer, so undo must put the same processor object back into the
    // chain, not an equal one. Its editor is a new object.
    EXPECT_EQ (editorOf (gain)->getBounds(), juce::Rectangle<int> (500, 265, 270, 180));

    undo().redo();
    EXPECT_TRUE (board().getProcessorEditors().isEmpty());

    // Undoing the addition removes it again, redo brings it back.
    undo().undo();
    // The redone removal is on top of the history again: the undo before this one restored the
    // processor, and this one takes back its addition.
    undo().undo();
    EXPECT_TRUE (board().getProcessorEditors().isEmpty());
    undo().redo();
    EXPECT_EQ (board().getProcessorEditors().size(), 1);
}

// A window opened late has seen none of the additions, so it has to build its editors from what
// the chain holds, in the chain's order.
TEST_F (BoardTest, ReopenedEditorShowsEveryProcessorAtItsPlace)
{
    auto* drive = add ("Tube Screamer", { 0.2f, 0.4f });
    auto* gain = add ("Clean Gain", { 0.6f, 0.1f });
    connect (&chain().getInputProcessor(), drive);
    connect (drive, gain);

    // Closed explicitly, so that no old window is left while the new one is built.
    editor.reset();
    open();
    ASSERT_EQ (board().getProcessorEditors().size(), 2);
    EXPECT_EQ (board().getProcessorEditors()[0]->getProcPtr(), drive);
    EXPECT_EQ (board().getProcessorEditors()[1]->getProcPtr(), gain);
    // 0.2 of 1000 is 200 and 0.4 of 530 is 212; for the gain 0.6 gives 600 and 0.1 gives 53.
    EXPECT_EQ (editorOf (drive)->getPosition(), juce::Point<int> (200, 212));
    EXPECT_EQ (editorOf (gain)->getPosition(), juce::Point<int> (600, 53));
}

// One click multiplies or divides the zoom by 1.1. The label cuts the percentage off instead of
// rounding it: 1 / 1.1 = 0.909 shows as 90%, and 1.1 to the sixth, 1.771561, as 177%.
TEST_F (BoardTest, ZoomButtonsStepAndStopAtTheLimits)
{
    auto& zoomIn = viewport().getZoomInButton();
    auto& zoomOut = viewport().getZoomOutButton();
    const juce::Identifier zoomLevel { "zoom_level" };

    const char* upLabels[] = { "110%", "121%", "133%", "146%", "161%", "177%" };
    for (const auto* label : upLabels)
    {
        zoomIn.onClick();
        EXPECT_EQ (viewport().getZoomLabel().getText(), label);
    }
    EXPECT_NEAR ((double) plugin.paramTree.state[zoomLevel], 1.771561, 1.0e-5);
    EXPECT_NEAR (board().scaleFactor, 1.771561f, 1.0e-5f);

    zoomIn.onClick(); // 1.9487 is refused
    EXPECT_NEAR ((double) plugin.paramTree.state[zoomLevel], 1.771561, 1.0e-5);
    EXPECT_EQ (viewport().getZoomLabel().getText(), "177%");

    // Back to exactly 1, so that the way down starts there and not from 1.771561.
    viewport().setScale (1.0f);
    const char* downLabels[] = { "90%", "82%", "75%", "68%", "62%", "56%", "51%", "46%" };
    for (const auto* label : downLabels)
    {
        zoomOut.onClick();
        EXPECT_EQ (viewport().getZoomLabel().getText(), label);
    }
    zoomOut.onClick(); // 0.424 is refused
    EXPECT_NEAR ((double) plugin.paramTree.state[zoomLevel], 0.46650738, 1.0e-6);
    EXPECT_EQ (viewport().getZoomLabel().getText(), "46%");

    // setScale() ignores a value outside the limits; it does not move it to the nearest one. NaN
    // needs its own case, since comparing it with either limit yields false.
    for (const auto refused : { 0.44f, 1.81f, 0.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        viewport().setScale (refused);
        EXPECT_NEAR ((double) plugin.paramTree.state[zoomLevel], 0.46650738, 1.0e-6);
        EXPECT_EQ (viewport().getZoomLabel().getText(), "46%");
    }

    // Zooming changes the editors' size, not the board's.
    viewport().setScale (1.1f);
    // Runs the layout again at the new zoom, which must not let the scale leak into the board's
    // own bounds.
    viewport().resized();
    EXPECT_EQ (board().getBounds(), juce::Rectangle<int> (0, 0, 1000, 530));
    // 1.1 * 180 = 198 in height. The width, 1.1 * 135 = 148.5, is cut to 148, and a full editor
    // gets 1.1 * 270 = 297.
    EXPECT_EQ (board().getInputEditor()->getBounds().getHeight(), 198);
    EXPECT_EQ (board().getInputEditor()->getBounds().getWidth(), 148);
    auto* gain = add ("Clean Gain", { 0.5f, 0.5f });
    EXPECT_EQ (editorOf (gain)->getBounds().getWidth(), 297);
}

TEST_F (BoardTest, StoredZoomIsPerProjectAndDamagedValuesAreRepaired)
{
    const juce::Identifier zoomLevel { "zoom_level" };

    // A project saved at 1.21 reopens at 1.21 whatever the default is.
    settings->setProperty<double> ("default_zoom", 0.8);
    // Stored after the default was changed, because the window still open takes a new default over
    // into this same property and would overwrite the 1.21.
    plugin.paramTree.state.setProperty (zoomLevel, 1.21, nullptr);
    open();
    EXPECT_EQ (viewport().getZoomLabel().getText(), "121%");
    EXPECT_FLOAT_EQ (board().scaleFactor, 1.21f);

    struct Case
    {
        juce::var stored;
        double expected;
    };
    // Values that are not finite, not a number or zero become 1.0, while numbers beyond a limit
    // are moved to that limit. The default zoom is still 0.8 here, so 1.0 shows that damage does
    // not fall back to the setting. The last case is not a power of 1.1 and is kept as it is.
    const Case cases[] = {
        { std::numeric_limits<double>::quiet_NaN(), 1.0 },
        { std::numeric_limits<double>::infinity(), 1.0 },
        { "damaged", 1.0 },
        { 0.0, 1.0 },
        { 7.5, (double) board_geometry::maximumZoom },
        { 0.2, (double) board_geometry::minimumZoom },
        { 1.5, 1.5 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored.toString());
        Thrum project;
        // The property has to be in place before the editor is created, as that is when the stored
        // zoom is read and repaired.
        project.paramTree.state.setProperty (zoomLevel, c.stored, nullptr);
        std::unique_ptr<ThrumPluginEditor> window (dynamic_cast<ThrumPluginEditor*> (project.createEditor()));
        auto& projectViewport = window->getBoardViewport();
        // The repaired value is written back to the project, so the tree, the label and the board
        // agree.
        EXPECT_NEAR ((double) project.paramTree.state[zoomLevel], c.expected, 1.0e-6);
        EXPECT_EQ (projectViewport.getZoomLabel().getText(), board_geometry::zoomLabelText ((float) c.expected));
        EXPECT_NEAR (projectViewport.getBoard().scaleFactor, (float) c.expected, 1.0e-6f);
        // A scale of zero or NaN that got through would leave the editors without a height.
        EXPECT_GT (projectViewport.getBoard().getInputEditor()->getHeight(), 0);
    }
}

TEST_F (BoardTest, NewProjectsStartAtTheDefaultZoom)
{
    struct Case
    {
        double defaultZoom, expected;
    };
    // The setting is repaired like a stored zoom: 0.0 gives 1.0, and 3.0 is brought down to the
    // maximum of 1.8.
    for (const auto& c : { Case { 0.8, 0.8 }, Case { 1.331, 1.331 }, Case { 0.0, 1.0 }, Case { 3.0, 1.8 } })
    {
        SCOPED_TRACE (c.defaultZoom);
        settings->setProperty<double> ("default_zoom", c.defaultZoom);
        // A new plug-in has no zoom of its own yet, so its first window takes the default and
        // stores it in the project.
        Thrum project;
        std::unique_ptr<ThrumPluginEditor> window (dynamic_cast<ThrumPluginEditor*> (project.createEditor()));
        EXPECT_NEAR ((double) project.paramTree.state["zoom_level"], c.expected, 1.0e-6);
    }
}

TEST_F (BoardTest, FollowsTheDefaultZoomAndTooltipSettings)
{
    ferrox::test::CapturingLogger log;

    // The open window reacts within setProperty() itself; no message loop runs before the checks.
    settings->setProperty<double> ("default_zoom", 1.21);
    EXPECT_EQ (viewport().getZoomLabel().getText(), "121%");
    EXPECT_NEAR ((double) plugin.paramTree.state["zoom_level"], 1.21, 1.0e-6);
    // 1.21 * 180 = 217.8, cut to 217.
    EXPECT_EQ (board().getInputEditor()->getHeight(), (int) (1.21f * 180.0f));
    EXPECT_EQ (log.count ("Default zoom level set to: 121%"), 1);

    EXPECT_TRUE (viewport().hasTooltipWindow());
    // The window that shows the tooltips is taken away and made again with the setting, and one
    // line is logged per change.
    settings->setProperty<bool> ("port_tooltips", false);
    EXPECT_FALSE (viewport().hasTooltipWindow());
    EXPECT_EQ (log.count ("Showing port tooltips: FALSE"), 1);
    settings->setProperty<bool> ("port_tooltips", true);
    EXPECT_TRUE (viewport().hasTooltipWindow());
    EXPECT_EQ (log.count ("Showing port tooltips: TRUE"), 1);
}

//==============================================================================
TEST_F (BoardTest, NewProcessorMenuFromARightClick)
{
    juce::PopupMenu menu;
    juce::PopupMenu::Options options;
    board().fillBoardMenu (menu, options, { 0, 0 });

    // The editor of the new processor lies fully on the board.
    EXPECT_EQ (board().getNextEditorPosition(), juce::Point<int> (135, 90));
    EXPECT_EQ (options.getParentComponent(), &board());
    EXPECT_EQ (options.getMinimumWidth(), 125);
    EXPECT_EQ (options.getStandardItemHeight(), 27);
    EXPECT_EQ (options.getPreferredPopupDirection(), juce::PopupMenu::Options::PopupDirection::downwards);

    juce::StringArray items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.add (it.getItem().text + (it.getItem().isSectionHeader ? ":header" : "") + (it.getItem().isSeparator ? "separator" : ""));
    // The items are read by index below, so a shorter list has to end the test here.
    ASSERT_GE (items.size(), 3);
    EXPECT_EQ (items[0], "Add Processor::header");
    EXPECT_EQ (items[1], "separator");
    EXPECT_TRUE (items.contains ("Drive"));
    EXPECT_TRUE (items.contains ("Utility"));

    // Picking an item adds the processor at the remembered place, in one undo step.
    undo().clearUndoHistory();
    // Points into the menu's own items, so the menu must not be filled again before the action has
    // run. The search goes down into the submenus, where the types are listed.
    const juce::PopupMenu::Item* cleanGain = nullptr;
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().text == "Clean Gain")
            cleanGain = &it.getItem();
    ASSERT_NE (cleanGain, nullptr);
    EXPECT_EQ (cleanGain->colour, juce::Colours::white);
    // Called directly, as choosing the item would do, because no menu is put on the screen.
    cleanGain->action();
    ASSERT_EQ (board().getProcessorEditors().size(), 1);
    // Centre 135, 90 less half the size gives the top-left corner 0, 0.
    EXPECT_EQ (board().getProcessorEditors()[0]->getBounds(), juce::Rectangle<int> (0, 0, 270, 180));
    expectOneUndoStep ([this] { EXPECT_TRUE (board().getProcessorEditors().isEmpty()); });

    // A point inside the board is kept.
    board().fillBoardMenu (menu, options, { 400, 300 });
    EXPECT_EQ (board().getNextEditorPosition(), juce::Point<int> (400, 300));
}

TEST_F (BoardTest, CableMenuListsOnlyOneInOneOutTypes)
{
    auto* gain = add ("Clean Gain");
    connect (&chain().getInputProcessor(), gain);
    // Describes the cable just made, from the input's port 0 to the gain's port 0. Passing it to
    // the menu is what narrows the list to types with one input and one output.
    ConnectionInfo cable { &chain().getInputProcessor(), 0, gain, 0 };

    juce::PopupMenu menu;
    juce::PopupMenu::Options options;
    board().showNewProcMenu (menu, options, { 300, 200 }, &cable);
    EXPECT_EQ (board().getNextEditorPosition(), juce::Point<int> (300, 200));

    // Entries that open a submenu are categories and are left out. Headers and separators do get
    // in, but match none of the names checked.
    juce::StringArray types;
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().subMenu == nullptr)
            types.add (it.getItem().text);
    EXPECT_TRUE (types.contains ("Tube Screamer"));
    EXPECT_FALSE (types.contains ("Mixer"));        // four inputs
    EXPECT_FALSE (types.contains ("Oscilloscope")); // no output
}

TEST_F (BoardTest, DuplicateIsOffsetCopiesStateAndTakesAFreshForwardingSlot)
{
    // A height of 500 gives round numbers: the corner is at 365, 210, and adding half of 270 by
    // 180 puts the centre at 500, 300.
    open (500);
    auto* source = add ("Clean Gain", { 0.365f, 0.42f });
    auto* sourceEditor = editorOf (source);
    ASSERT_EQ (sourceEditor->getBounds().getCentre(), juce::Point<int> (500, 300));
    source->getVTS().getParameter ("gain")->setValueNotifyingHost (0.8f);
    source->setForwardingParamsSlotIndex (5);
    source->getVTS().copyState(); // writes the change into the tree (an undoable step of its own)

    // Adding the source and copyState() above left steps of their own, which would spoil the
    // one-step check.
    undo().clearUndoHistory();
    board().duplicateProcessor (*sourceEditor);

    ASSERT_EQ (board().getProcessorEditors().size(), 2);
    auto* copyEditor = board().getProcessorEditors()[1];
    auto* copy = copyEditor->getProcPtr();
    EXPECT_NE (copy, source);
    EXPECT_EQ (copy->getName(), "Clean Gain");
    // The copy's centre lies 75 to the right of the source's and 38 below it, so the two do not
    // cover each other.
    EXPECT_EQ (copyEditor->getBounds().getCentre(), juce::Point<int> (575, 338));
    EXPECT_FLOAT_EQ (copy->getVTS().getParameter ("gain")->getValue(), source->getVTS().getParameter ("gain")->getValue());

    // The copy must not take over the source's host automation.
    EXPECT_NE (copy->getForwardingParamsSlotIndex(), 5);
    EXPECT_EQ (source->getForwardingParamsSlotIndex(), 5);

    expectOneUndoStep ([this, source]
    {
        ASSERT_EQ (board().getProcessorEditors().size(), 1);
        EXPECT_EQ (board().getProcessorEditors()[0]->getProcPtr(), source);
    });
}

TEST_F (BoardTest, RemovingOneProcessorTakesItsCablesInOneUndoStep)
{
    auto& input = chain().getInputProcessor();
    auto& output = chain().getOutputProcessor();
    auto* mixer = add ("Mixer", { 0.4f, 0.3f });
    auto* gain = add ("Clean Gain", { 0.2f, 0.2f });
    connect (&input, mixer, 0, 0);
    connect (gain, mixer, 0, 1);
    connect (&input, gain);
    connect (mixer, &output);
    undo().clearUndoHistory();

    // Kept as a value, because removing the processor deletes its editor.
    const auto place = editorOf (mixer)->getBounds();
    editorOf (mixer)->getXButton().onClick();

    EXPECT_EQ (board().getProcessorEditors().size(), 1);
    EXPECT_EQ (editorOf (mixer), nullptr);
    EXPECT_EQ (numConnectionsInto (mixer), 0);
    EXPECT_EQ (numConnectionsInto (&output), 0);
    // The cable from the input to the gain does not touch the mixer and has to survive.
    EXPECT_EQ (numConnectionsInto (gain), 1);

    expectOneUndoStep ([&]
    {
        ASSERT_NE (editorOf (mixer), nullptr);
        EXPECT_EQ (editorOf (mixer)->getBounds(), place);
        EXPECT_EQ (numConnectionsInto (mixer), 2);
        EXPECT_EQ (numConnectionsInto (&output), 1);
    });
}

TEST_F (BoardTest, RemovingASelectionKeepsInputAndOutputInOneUndoStep)
{
    auto& input = chain().getInputProcessor();
    auto& output = chain().getOutputProcessor();
    auto* first = add ("Tube Screamer", { 0.2f, 0.2f });
    auto* second = add ("Mixer", { 0.5f, 0.2f });
    auto* kept = add ("DC Blocker", { 0.5f, 0.7f });
    connect (&input, first);
    connect (first, second, 0, 0);
    connect (kept, second, 0, 1);
    connect (second, &output);
    undo().clearUndoHistory();

    auto& selection = board().getSelection();
    selection.addToSelection (board().getInputEditor());
    selection.addToSelection (editorOf (first));
    selection.addToSelection (editorOf (second));
    selection.addToSelection (board().getOutputEditor());

    // The button belongs to one editor, but as that editor is selected the removal covers the
    // selection, except for the input and output editors.
    editorOf (second)->getXButton().onClick();
    ASSERT_EQ (board().getProcessorEditors().size(), 1);
    EXPECT_EQ (board().getProcessorEditors()[0]->getProcPtr(), kept);
    EXPECT_NE (board().getInputEditor(), nullptr);
    EXPECT_NE (board().getOutputEditor(), nullptr);
    EXPECT_EQ (chain().getProcessors().size(), 1u);
    // The cable from the kept processor went into a removed one, so it has to go as well.
    EXPECT_EQ (kept->getNumOutputConnections (0), 0);
    EXPECT_EQ (input.getNumOutputConnections (0), 0);
    EXPECT_EQ (selection.getNumSelected(), 2); // the input and output editors stay selected

    expectOneUndoStep ([&]
    {
        EXPECT_EQ (board().getProcessorEditors().size(), 3);
        EXPECT_EQ (numConnectionsInto (first), 1);
        // Its two cables come from the first processor, itself restored, and from the one that was
        // kept; both must be back.
        EXPECT_EQ (numConnectionsInto (second), 2);
        EXPECT_EQ (numConnectionsInto (&output), 1);
    });
}

TEST_F (BoardTest, DragMovesOneEditorOrTheSelectedGroupWithinLimits)
{
    auto* a = add ("Clean Gain", { 0.1f, 0.1f });
    auto* b = add ("DC Blocker", { 0.3f, 0.3f });
    auto* aEditor = editorOf (a);
    auto* bEditor = editorOf (b);
    undo().clearUndoHistory();
    // Where the mouse holds the editor, measured from the editor's corner. The new corner is the
    // mouse point less this offset: 260, 110 gives 250, 100.
    const juce::Point<int> offset { 10, 10 };
    const auto drag = [&] (ProcessorEditor& editor, juce::Point<int> boardPoint, bool ended = false)
    { board().editorDragged (editor, mouseEventAt (board(), boardPoint), offset, ended); };

    drag (*aEditor, { 260, 110 });
    EXPECT_TRUE (board().isDraggingEditor);
    EXPECT_EQ (aEditor->getPosition(), juce::Point<int> (250, 100));
    EXPECT_FLOAT_EQ (a->getPosition().x, 0.25f);
    // The release reports the same point once more with ended set, which clears the dragging flag.
    drag (*aEditor, { 260, 110 }, true);
    EXPECT_FALSE (board().isDraggingEditor);

    // Beyond the right and bottom edges the top-left stops at 90 %.
    drag (*aEditor, { 5000, 5000 });
    // 0.9 * 1000 = 900 and 0.9 * 530 = 477, so part of the editor stays in reach.
    EXPECT_EQ (aEditor->getPosition(), juce::Point<int> (900, 477));
    // At x = -60 nothing is stored and the editor goes back.
    drag (*aEditor, { -50, 110 });
    EXPECT_EQ (aEditor->getPosition(), juce::Point<int> (900, 477));

    // A selected editor takes the whole selection, the input editor included.
    drag (*aEditor, { 260, 110 });
    board().getSelection().addToSelection (aEditor);
    board().getSelection().addToSelection (bEditor);
    board().getSelection().addToSelection (board().getInputEditor());
    // Read after the drag back to 250, 100. The next drag leads to 300, 150, so the whole group
    // has to move by 50 each way.
    const auto bBefore = bEditor->getPosition();
    const auto inputBefore = board().getInputEditor()->getPosition();
    drag (*aEditor, { 310, 160 });
    EXPECT_EQ (aEditor->getPosition(), juce::Point<int> (300, 150));
    // (stored as fractions, so the others may land a pixel off)
    EXPECT_NEAR (bEditor->getX(), bBefore.x + 50, 1);
    EXPECT_NEAR (bEditor->getY(), bBefore.y + 50, 1);
    EXPECT_NEAR (board().getInputEditor()->getX(), inputBefore.x + 50, 1);
    EXPECT_NEAR (board().getInputEditor()->getY(), inputBefore.y + 50, 1);

    // Positions are not part of the undo history.
    EXPECT_FALSE (undo().canUndo());
}

TEST_F (BoardTest, LassoSelectsTheEditorsItTouches)
{
    auto* gain = add ("Clean Gain", { 0.5f, 0.5f });
    // Selected beforehand, so that the mouse-down has something to clear.
    board().getSelection().addToSelection (editorOf (gain));

    // A mouse-down on empty board clears the selection and starts the lasso.
    board().mouseDown (mouseEventAt (board(), { 100, 20 }, { 100, 20 }));
    EXPECT_EQ (board().getSelection().getNumSelected(), 0);
    EXPECT_EQ (board().getLasso().getParentComponent(), &board());

    // A band over the input editor's top edge selects it, and only it.
    board().mouseDrag (mouseEventAt (board(), { 0, 200 }, { 100, 20 }));
    EXPECT_TRUE (board().getLasso().isVisible());
    // The band spans x 0 to 100 and y 20 to 200. The input editor begins at 5, 175 and is touched;
    // the gain begins at 500, 265 and is not.
    ASSERT_EQ (board().getSelection().getNumSelected(), 1);
    EXPECT_EQ (board().getSelection().getSelectedItem (0), board().getInputEditor());

    // Widened over the gain editor it takes that one too.
    board().mouseDrag (mouseEventAt (board(), { 600, 300 }, { 100, 20 }));
    // The band now spans 100, 20 to 600, 300. It still meets the input editor, which reaches to x
    // 140, and stops short of the output editor at 860.
    EXPECT_EQ (board().getSelection().getNumSelected(), 2);
    EXPECT_TRUE (board().getSelection().isSelected (editorOf (gain)));

    board().mouseUp (mouseEventAt (board(), { 600, 300 }, { 100, 20 }));
    // Releasing the mouse takes the lasso off the board but keeps the selection.
    EXPECT_EQ (board().getLasso().getParentComponent(), nullptr);
    EXPECT_EQ (board().getSelection().getNumSelected(), 2);

    // Selected editors are shaded with the lasso's fill colour.
    juce::Image image (juce::Image::ARGB, 1000, 530, true);
    juce::Graphics g (image);
    board().paintOverChildren (g);
    // The image starts out transparent, so the alpha found is the shade's own: 0x59 is 89 of 255,
    // about 35 %. The point 600, 300 lies within the gain editor, while 200, 100 lies in no
    // selected one.
    EXPECT_NEAR (image.getPixelAt (600, 300).getAlpha(), 0x59, 2);
    EXPECT_GT (image.getPixelAt (600, 300).getRed(), 200);
    EXPECT_EQ (image.getPixelAt (200, 100).getAlpha(), 0);
}

TEST_F (BoardTest, InformationViewShowsTheProcessor)
{
    auto* drive = add ("Tube Screamer");
    board().showInfoComp (*drive);
    auto& view = board().getInfoComponent();
    EXPECT_TRUE (view.isVisible());
    EXPECT_EQ (view.name, "Tube Screamer");
    EXPECT_EQ (view.description, drive->getUIOptions().description);
    const auto& authors = drive->getUIOptions().authors;
    // The label is singular for exactly one author, and several names are joined by commas.
    EXPECT_EQ (view.authorsText, (authors.size() == 1 ? "Author: " : "Authors: ") + authors.joinIntoString (", "));
    EXPECT_EQ (view.linkButton.isVisible(), drive->getUIOptions().infoLink.isNotEmpty());

    auto* gain = add ("Clean Gain");
    // The same view is filled again, so nothing of the previous processor may remain in it.
    board().showInfoComp (*gain);
    EXPECT_EQ (view.name, "Clean Gain");
    EXPECT_TRUE (view.authorsText.startsWith ("Author"));
}
