/*
 * Checks that edits to a processor graph, made by undoable actions and by the store's callbacks,
 * can be performed, undone and redone with cables, their order and the preset's dirty flag intact.
 * The fixture builds small graphs and keeps an event list, which shows the order of changes;
 * describeGraph() shows the result. It names the processors in list order, then the cables by
 * index and port: "In:0>3:0" runs from the input to port 0 of the fourth processor. Chain, store
 * and tests work on one undo manager, so where a transaction begins decides what a single undo()
 * takes back.
 */
#include "GraphEditTestFixture.h"

#include <support/MessageLoop.h>

using ferrox::test::GraphEditTest;
using ferrox::test::TestProcessor;
using Events = std::vector<juce::String>;

namespace
{
/** The kinds of the current transaction's actions, in order: "P" for a processor, "C" for a cable. */
juce::String transactionKinds (const juce::UndoManager& undoManager)
{
    // The list comes back empty when a new transaction has begun and nothing was recorded in it,
    // so the result is then an empty string. An action of another kind shows up as "?" and fails
    // the comparison instead of being skipped.
    juce::Array<const juce::UndoableAction*> actions;
    undoManager.getActionsInCurrentTransaction (actions);
    juce::String kinds;
    for (const auto* action : actions)
        kinds << (dynamic_cast<const AddOrRemoveProcessor*> (action) != nullptr ? "P" : dynamic_cast<const AddOrRemoveConnection*> (action) != nullptr ? "C" : "?");
    return kinds;
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class ProcessorChainActionsTest : public GraphEditTest
{
};
} // namespace

TEST_F (ProcessorChainActionsTest, RemovingAProcessorRecordsItsCablesFirstAndUndoBringsThemBackInOrder)
{
    auto* source = addTest ("Source");
    auto* a = addTest ("A");
    auto* b = addTest ("B");
    auto* c = addTest ("C");
    // Three cables leave one port in the order A, B, C; that order is part of what undo has to
    // restore.
    connect (source, 0, a, 0);
    connect (source, 0, b, 0);
    connect (source, 0, c, 0);

    ferrox::test::CapturingLogger logger;
    events.clear();
    undoManager.beginNewTransaction();
    // A raw pointer asks for the removal of a processor in the chain, while a unique_ptr hands
    // over a new one to add. The undo manager owns the action and the action then holds the
    // processor, which is why source may still be used below.
    ASSERT_TRUE (undoManager.perform (new AddOrRemoveProcessor (chain, source)));

    // The removal performs one action per cable from inside its own perform(), and the undo
    // manager appends an action only after its perform() has returned. The nested cable actions
    // therefore stand before the processor: three C, then P.
    EXPECT_EQ (transactionKinds (undoManager), "CCCP");
    EXPECT_EQ (events, (Events { "-C Source:0>C:0", "-C Source:0>B:0", "-C Source:0>A:0", "-P Source" }));
    EXPECT_EQ (logger.count ("Removing processor: Source"), 1);
    EXPECT_EQ (describeGraph(), "A,B,C | ");
    EXPECT_EQ (source->getInputBuffer (0).getNumSamples(), 0); // its memory goes while the action holds it
    EXPECT_TRUE (a->getInputsConnected().empty());

    events.clear();
    ASSERT_TRUE (undoManager.undo());
    // Undo walks the transaction backwards, so the processor is in the chain before its cables are
    // connected. They were taken off as C, B, A, and the reverse puts them back as A, B, C.
    EXPECT_EQ (events, (Events { "+P Source", "+C Source:0>A:0", "+C Source:0>B:0", "+C Source:0>C:0" }));
    EXPECT_EQ (cableEnds (source, 0), (juce::StringArray { "A:0", "B:0", "C:0" }));
    EXPECT_EQ (source->getInputBuffer (0).getNumSamples(), blockSize); // prepared again on its return

    events.clear();
    ASSERT_TRUE (undoManager.redo());
    // Redo replays the recorded cable actions first; when the processor's turn comes it has no
    // cables left, so no event appears twice.
    EXPECT_EQ (events, (Events { "-C Source:0>C:0", "-C Source:0>B:0", "-C Source:0>A:0", "-P Source" }));
    EXPECT_EQ (describeGraph(), "A,B,C | ");
}

TEST_F (ProcessorChainActionsTest, TheDirtyFlagFollowsTheActionsOfACleanPresetOnly)
{
    // The values count from 0 in this order and the trace below prints them as numbers: "edit 2"
    // is addCable.
    enum class Edit
    {
        addProcessor,
        removeProcessor,
        addCable,
        removeCable
    };

    for (const auto edit : { Edit::addProcessor, Edit::removeProcessor, Edit::addCable, Edit::removeCable })
    {
        for (const auto startDirty : { false, true })
        {
            SCOPED_TRACE ("edit " + std::to_string ((int) edit) + (startDirty ? ", dirty preset" : ", clean preset"));
            // Each round starts with an empty history and an empty chain, so nothing from the
            // round before can be undone or found in the graph.
            undoManager.clearUndoHistory();
            chain.getStateHelper().loadChainStateNow (juce::XmlElement ("proc_chain"), ferrox::currentPluginVersion, false, nullptr);
            auto* existing = addTest ("Existing");
            undoManager.beginNewTransaction();
            if (edit == Edit::removeCable)
                connect (input(), 0, existing, 0);

            // Set only after the set-up, because adding the processor or the cable touches the
            // flag and notifies the listener as well.
            presets->setIsDirty (startDirty);
            dirtyListener.notifications = 0;
            // Separates the edit from the set-up, so that the undo() below takes back the edit
            // alone.
            undoManager.beginNewTransaction();

            juce::UndoableAction* action = nullptr;
            switch (edit)
            {
                case Edit::addProcessor:
                    action = new AddOrRemoveProcessor (chain, make ("New"));
                    break;
                case Edit::removeProcessor:
                    action = new AddOrRemoveProcessor (chain, existing);
                    break;
                case Edit::addCable:
                    action = new AddOrRemoveConnection (chain, { input(), 0, existing, 0 });
                    break;
                case Edit::removeCable:
                    // The trailing true turns the same cable description into a removal.
                    action = new AddOrRemoveConnection (chain, { input(), 0, existing, 0 }, true);
                    break;
            }

            ASSERT_TRUE (undoManager.perform (action));
            EXPECT_TRUE (presets->getIsDirty());
            // A clean preset is marked dirty by the edit (first notification) and made clean again
            // by the undo (second). A preset that was already dirty stays so through both and its
            // listener hears nothing, since an undo must not hide changes made earlier.
            EXPECT_EQ (dirtyListener.notifications, startDirty ? 0 : 1);

            ASSERT_TRUE (undoManager.undo());
            EXPECT_EQ (presets->getIsDirty(), startDirty);
            EXPECT_EQ (dirtyListener.notifications, startDirty ? 0 : 2);
        }
    }
}

TEST_F (ProcessorChainActionsTest, WithoutAPresetManagerTheActionsLeaveNoFlagToTouch)
{
    auto* existing = addTest ("Existing");
    // From here on there is no preset manager to reach, and both perform and undo have to cope
    // with that.
    presets.reset();
    dirtyListener.notifications = 0;
    undoManager.beginNewTransaction();
    EXPECT_TRUE (undoManager.perform (new AddOrRemoveConnection (chain, { input(), 0, existing, 0 })));
    EXPECT_TRUE (undoManager.undo());
    EXPECT_EQ (dirtyListener.notifications, 0);
    presets = std::make_unique<ferrox::PresetManager> (host.vts); // the fixture removes its listener from one
}

TEST_F (ProcessorChainActionsTest, TheAddCallbackIsOneTransactionAndARemovedProcessorLivesInTheHistory)
{
    // A null processor is ignored and leaves no empty transaction behind.
    store.addProcessorCallback (nullptr);
    EXPECT_FALSE (undoManager.canUndo());

    auto processor = make ("Added");
    // Taken before the move, since the unique_ptr is empty afterwards; it turns null when the
    // processor is deleted.
    const juce::WeakReference<BaseProcessor> added (processor.get());
    store.addProcessorCallback (std::move (processor));
    EXPECT_EQ (transactionKinds (undoManager), "P");
    EXPECT_EQ (describeGraph(), "Added | ");
    // Compares addresses: the added processor must read the chain's own tempo, not a copy of it.
    EXPECT_EQ (added->getHostTempo(), &chain.hostTempo);

    ASSERT_TRUE (undoManager.undo());
    EXPECT_EQ (describeGraph(), " | ");
    EXPECT_NE (added.get(), nullptr); // held by the undone action

    // Let go of by the history, it goes at the next turn of the message loop.
    undoManager.clearUndoHistory();
    EXPECT_NE (added.get(), nullptr);
    EXPECT_TRUE (ferrox::test::runMessageLoopUntil ([&] { return added.get() == nullptr; }, 1000));
}

TEST_F (ProcessorChainActionsTest, AProcessorTheHistoryDropsFromInsideItsOwnTreesWriteGoesAfterThatWrite)
{
    // The history keeps one transaction. A removed processor lives in it;
    // the value its parameter tree then writes into the history from its own
    // timer makes the history drop the removal, and with it the processor,
    // from inside that write, which must not find its tree gone.
    auto* doomed = addTest ("Doomed");
    // The raw pointer stays usable only as long as the history holds the removal; the weak
    // reference tells when that has ended.
    const juce::WeakReference<BaseProcessor> held (doomed);
    undoManager.beginNewTransaction();
    ASSERT_TRUE (undoManager.perform (new AddOrRemoveProcessor (chain, doomed)));
    ASSERT_NE (held.get(), nullptr);

    // Changing the limits drops nothing yet. That happens when a later action is recorded and the
    // history finds itself over them.
    undoManager.setMaxNumberOfStoredUnits (1, 1);
    // Without a new transaction the parameter's write would join the removal's, and there would be
    // no older transaction to drop.
    undoManager.beginNewTransaction();
    doomed->getParameters()[0]->setValueNotifyingHost (0.0f);

    EXPECT_TRUE (ferrox::test::runMessageLoopUntil ([&] { return held.get() == nullptr; }, 5000));
}

TEST_F (ProcessorChainActionsTest, AParameterChangeOfAProcessorInTheGraphMarksThePresetDirty)
{
    auto* processor = addTest ("Effect");
    presets->setIsDirty (false);

    processor->getVTS().getParameter ("on_off")->setValueNotifyingHost (0.0f);
    EXPECT_TRUE (presets->getIsDirty());

    undoManager.beginNewTransaction();
    undoManager.perform (new AddOrRemoveProcessor (chain, processor));
    // The removal marks the preset dirty itself, so the flag is cleared after it and before the
    // write under test.
    presets->setIsDirty (false);
    // Goes from 0 back to 1, so the value really changes; writing the same value again would prove
    // nothing.
    processor->getVTS().getParameter ("on_off")->setValueNotifyingHost (1.0f);
    EXPECT_FALSE (presets->getIsDirty()); // no longer listened to out of the graph
}

TEST_F (ProcessorChainActionsTest, ReplacingKeepsThePositionAndEveryCableOnTheSamePorts)
{
    auto* old = addTest ("Old");
    auto* a = addTest ("A");
    auto* b = addTest ("B");
    auto* feeder = addTest ("Feeder");
    old->setPosition ({ 30.0f, 40.0f });
    connect (input(), 0, old, 0);
    connect (old, 0, a, 0);
    connect (old, 0, b, 0);
    connect (feeder, 0, old, 0);
    const auto before = describeGraph();

    auto replacement = make ("New");
    auto* newProc = replacement.get();
    // The callback opens its own transaction: the cables connected above do not appear in the
    // kinds below.
    store.replaceProcessorCallback (std::move (replacement), old);

    // +New, two moves per cable into Old (feeder's first: list order, then
    // the input), two per cable out of Old, then Old's removal.
    EXPECT_EQ (transactionKinds (undoManager), "PCCCCCCCCP");
    EXPECT_EQ (newProc->getPosition(), (juce::Point<float> { 30.0f, 40.0f }));
    EXPECT_EQ (cableEnds (input(), 0), juce::StringArray { "New:0" });
    EXPECT_EQ (cableEnds (feeder, 0), juce::StringArray { "New:0" });
    EXPECT_EQ (cableEnds (newProc, 0), (juce::StringArray { "B:0", "A:0" })); // reversed
    // Old has left the list and New was appended, so A is 0, B is 1, Feeder is 2 and New is 3.
    EXPECT_EQ (describeGraph(), "A,B,Feeder,New | In:0>3:0 2:0>3:0 3:0>1:0 3:0>0:0");

    ASSERT_TRUE (undoManager.undo());
    EXPECT_EQ (cableEnds (old, 0), (juce::StringArray { "A:0", "B:0" }));
    // Undo appends Old and then takes New out, so Old ends at index 3 where it began at 0. Its
    // outgoing cables are back in their first order, A (0) before B (1).
    EXPECT_EQ (describeGraph(), "A,B,Feeder,Old | In:0>3:0 2:0>3:0 3:0>0:0 3:0>1:0");
    EXPECT_NE (before, describeGraph()); // the restored processor is appended to the list

    ASSERT_TRUE (undoManager.redo());
    EXPECT_EQ (describeGraph(), "A,B,Feeder,New | In:0>3:0 2:0>3:0 3:0>1:0 3:0>0:0");
}

TEST_F (ProcessorChainActionsTest, AReplacementWithFewerPortsIsRefused)
{
    auto* old = addTest ("Old", { PortType::Audio, PortType::Audio });
    // Empties the history, so that canUndo() could only turn true through the replacement.
    undoManager.clearUndoHistory();
    store.replaceProcessorCallback (make ("Small"), old);
    EXPECT_FALSE (undoManager.canUndo());
    EXPECT_EQ (describeGraph(), "Old | ");
}

TEST_F (ProcessorChainActionsTest, ReplacingWithNothingBridgesTheFirstIncomingCable)
{
    struct Case
    {
        const char* name;
        bool fedByInput;
        bool fedByOther;
        const char* kinds;
        const char* expected;
    };

    // Processors in list order: Other, Old, A, B.
    const Case cases[] {
        { "fed by nothing", false, false, "CCP", "Other,A,B | " },
        { "fed by the input", true, false, "CCCCCP", "Other,A,B | In:0>2:0 In:0>1:0" },
        { "fed by two: the input's cable is found first", true, true, "CCCCCCP", "Other,A,B | In:0>2:0 In:0>1:0" },
        { "fed by another processor", false, true, "CCCCCP", "Other,A,B | 0:0>2:0 0:0>1:0" },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);
        chain.getStateHelper().loadChainStateNow (juce::XmlElement ("proc_chain"), ferrox::currentPluginVersion, false, nullptr);
        auto* other = addTest ("Other");
        auto* old = addTest ("Old");
        auto* a = addTest ("A");
        auto* b = addTest ("B");
        // Other is connected before the input, so in the case with both feeds the choice of the
        // input does not come from the order of connecting.
        if (testCase.fedByOther)
            connect (other, 0, old, 0);
        if (testCase.fedByInput)
            connect (input(), 0, old, 0);
        connect (old, 0, a, 0);
        connect (old, 0, b, 0);

        store.replaceProcessorCallback (nullptr, old);
        // Each outgoing cable costs one C to take off and, if there is a source to bridge from,
        // another to connect that source to its target; each incoming cable costs one more. One
        // feed gives 2 * 2 + 1 = 5, two feeds give 2 * 2 + 2 = 6, no feed gives 2, and the removal
        // adds the P.
        EXPECT_EQ (transactionKinds (undoManager), testCase.kinds);
        // With Old gone, A is 1 and B is 2. The bridges appear B first, as outgoing cables are
        // handled from last to first. With two feeds only the input is bridged and Other loses its
        // cable.
        EXPECT_EQ (describeGraph(), testCase.expected);

        ASSERT_TRUE (undoManager.undo());
        EXPECT_EQ (cableEnds (old, 0), (juce::StringArray { "A:0", "B:0" }));
        EXPECT_EQ (old->getNumInputsConnected(), (testCase.fedByInput ? 1 : 0) + (testCase.fedByOther ? 1 : 0));
    }
}

TEST_F (ProcessorChainActionsTest, InsertingIntoACableKeepsTheCablesPorts)
{
    auto* splitter = addTest ("Splitter", { PortType::Audio }, { PortType::Audio, PortType::Audio, PortType::Audio });
    auto* mixer = addTest ("Mixer", { PortType::Audio, PortType::Audio }, { PortType::Audio });
    // Ports 2 and 1 rather than 0 and 0, so that a cable rebuilt on the first ports would show.
    connect (splitter, 2, mixer, 1);

    auto inserted = make ("Inserted");
    auto* insertedProc = inserted.get();
    store.addProcessorFromCableClickCallback (std::move (inserted), splitter->getOutputConnections (2).front());

    // The old cable is removed, the processor added, and then come its two cables: Splitter's port
    // 2 to Inserted, and Inserted to Mixer's port 1.
    EXPECT_EQ (transactionKinds (undoManager), "CPCC");
    EXPECT_EQ (cableEnds (splitter, 2), juce::StringArray { "Inserted:0" });
    EXPECT_EQ (cableEnds (insertedProc, 0), juce::StringArray { "Mixer:1" });
    EXPECT_EQ (mixer->getInputsConnected(), std::vector<int> { 1 });

    ASSERT_TRUE (undoManager.undo());
    EXPECT_EQ (describeGraph(), "Splitter,Mixer | 0:2>1:1");
    ASSERT_TRUE (undoManager.redo());
    EXPECT_EQ (describeGraph(), "Splitter,Mixer,Inserted | 0:2>2:0 2:0>1:1");
}

/** Menus opened for a cable or a processor can outlive them; their items then change nothing. */
TEST_F (ProcessorChainActionsTest, MenuItemsForACableOrProcessorThatIsGoneDoNothing)
{
    auto* gain = addTest ("Gain");
    // Puts the cable in a step of its own, so that the first undo below removes it and leaves Gain
    // in place.
    undoManager.beginNewTransaction();
    connect (input(), 0, gain, 0);

    juce::PopupMenu cableMenu, replaceMenu;
    int menuID = 0;
    {
        auto clicked = input()->getOutputConnections (0).front();
        store.createProcFromCableClickList (cableMenu, menuID, &clicked);
    } // the menu's own copy must be all it needs
    store.createProcReplaceList (replaceMenu, menuID, gain);

    ASSERT_TRUE (undoManager.undo()); // the cable goes
    const auto before = describeGraph();

    const auto runFirstItem = [] (const juce::PopupMenu& menu)
    {
        // The iterator also goes into sub-menus. The comma runs the item's action and then returns
        // true; false means that no usable item was found, which would make the checks after the
        // calls meaningless.
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().action != nullptr && it.getItem().isEnabled)
                return it.getItem().action(), true;
        return false;
    };

    ASSERT_TRUE (runFirstItem (cableMenu));
    EXPECT_EQ (describeGraph(), before) << "the cable is no longer there to insert into";

    ASSERT_TRUE (undoManager.undo()); // the processor goes
    // Gain is out of the graph but still alive, held by the undone action, so being alive is not
    // enough for the item to act on it.
    ASSERT_TRUE (runFirstItem (replaceMenu));
    EXPECT_EQ (describeGraph(), " | ");
    // Recording a new action discards the steps that could be redone, and canRedo() would turn
    // false.
    EXPECT_TRUE (undoManager.canRedo()) << "nothing new was recorded over the undone steps";
}

TEST_F (ProcessorChainActionsTest, RemovalDuringAnUndoStillTakesTheCablesAndEnds)
{
    // A cable that was never recorded: undoing the addition finds it while
    // the undo manager refuses new actions.
    auto* processor = addTest ("Effect");
    chain.addConnection ({ processor, 0, output(), 0 });

    ferrox::test::CapturingLogger logger;
    // Undoing the addition removes the processor, and with it the cable. An undo manager refuses
    // perform() while it is undoing, so the cable has to be taken off without a recorded action;
    // otherwise the output would keep an input from a processor that is gone.
    ASSERT_TRUE (undoManager.undo());

    EXPECT_EQ (describeGraph(), " | ");
    EXPECT_EQ (chain.getOutputProcessor().getNumInputsConnected(), 0);
    EXPECT_EQ (logger.count ("Undo manager refused to remove the connection from Effect, port #0 to Output port #0"), 1);
}

TEST_F (ProcessorChainActionsTest, AnActionWithoutItsProcessorChangesNothingAndIsNotRecorded)
{
    addTest ("Effect");
    undoManager.clearUndoHistory();

    undoManager.beginNewTransaction();
    // The empty unique_ptr makes the adding form of the action, the null pointer the removing
    // form. On failure perform() deletes the action it was given, so nothing is left to clean up
    // here.
    EXPECT_FALSE (undoManager.perform (new AddOrRemoveProcessor (chain, std::unique_ptr<BaseProcessor> {})));
    EXPECT_FALSE (undoManager.perform (new AddOrRemoveProcessor (chain, static_cast<BaseProcessor*> (nullptr))));
    EXPECT_FALSE (transactionKinds (undoManager).contains ("P"));
    EXPECT_EQ (describeGraph(), "Effect | ");
}

TEST_F (ProcessorChainActionsTest, AProcessorNotInTheGraphIsNotTakenOut)
{
    auto stranger = make ("Stranger");
    std::unique_ptr<BaseProcessor> slot;
    // slot is where a processor that was taken out would be handed over. The test still owns
    // stranger, so filling slot would give it two owners.
    chain.removeProcessor (stranger.get(), slot);
    EXPECT_EQ (slot, nullptr);
    EXPECT_EQ (stranger->getInputBuffer (0).getNumChannels(), 0); // never prepared, and left alone
}

TEST_F (ProcessorChainActionsTest, ARefusedCableIsNotRecorded)
{
    auto* a = addTest ("A");
    auto* b = addTest ("B");
    connect (a, 0, b, 0);
    undoManager.beginNewTransaction();
    // Cleared after the first cable, which marked the preset dirty.
    presets->setIsDirty (false);

    EXPECT_FALSE (undoManager.perform (new AddOrRemoveConnection (chain, { b, 0, a, 0 }))); // a loop
    EXPECT_FALSE (undoManager.perform (new AddOrRemoveConnection (chain, { a, 0, b, 3 })));
    // Counts only the transaction begun above, so the accepted cable from a to b does not enter
    // it.
    EXPECT_EQ (undoManager.getNumActionsInCurrentTransaction(), 0);
    EXPECT_FALSE (presets->getIsDirty());
}
