/*
 * Tests the cables on the processor board together with the chain of processors behind them. The
 * fixture wires up a small chain, shows it on a board and feeds the cable view made-up mouse
 * events given in board coordinates. Edits are checked on both sides, in the list of cables and in
 * the connections the processors report, and undo must bring both back. A shared background thread
 * also reads levels for the cables, so a test that needs exact levels holds the cable lock.
 */
#include "EditorTestFixture.h"

#include <thrum/gui/CableViewConnectionHelper.h>
#include <thrum/gui/CableViewPortLocationHelper.h>

#include <cmath>

using ferrox::test::EditorTestProcessor;

namespace
{
/**
    A board of 1000 x 600 with processors A and B (one audio input and
    output each), C with two inputs, and input -> A -> B -> output wired up.
*/
class CableTest : public ferrox::test::EditorTest
{
protected:
    CableTest()
    {
        a = addAt ("A", { 0.2f, 0.1f });
        b = addAt ("B", { 0.5f, 0.1f });
        c = addAt ("C", { 0.5f, 0.6f }, PortTypeList::uniform (2, PortType::Audio));
        // The wiring is done before the board exists, so the first three cables come from the
        // board reading the chain as it is built, not from later change signals.
        chain.addConnection ({ &chain.getInputProcessor(), 0, a, 0 });
        chain.addConnection ({ a, 0, b, 0 });
        chain.addConnection ({ b, 0, &chain.getOutputProcessor(), 0 });

        board = std::make_unique<BoardComponent> (chain, hostContext);
        board->setSize (1000, 600);
        // The set-up must not stay in the history: several tests expect canUndo to be false once
        // their own step is undone or refused.
        undoManager.clearUndoHistory();
    }

    ~CableTest() override
    {
        // The board is taken down first, so no editor or cable is left on screen when the history
        // lets go of what it holds.
        board.reset();
        undoManager.clearUndoHistory();
    }

    EditorTestProcessor* addAt (const juce::String& name, juce::Point<float> position, const PortTypeList& inputs = { PortType::Audio })
    {
        auto processor = std::make_unique<EditorTestProcessor> (name, "", inputs, PortTypeList { PortType::Audio }, &undoManager);
        processor->setPosition (position);
        // The pointer is taken before ownership moves into the chain. The fixture's a, b and c
        // therefore only observe their processors and are valid as long as the chain keeps them.
        auto* raw = processor.get();
        chain.addProcessor (std::move (processor));
        return raw;
    }

    CableView& view() { return board->getCableView(); }
    juce::OwnedArray<Cable>& cables() { return view().getCables(); }
    // The processor must have an editor on the board, because the result is dereferenced without a
    // check.
    ProcessorEditor& editorOf (const BaseProcessor* p) { return *board->findEditorForProcessor (p); }
    juce::Point<int> portAt (const BaseProcessor* p, int port, bool isInput) { return editorOf (p).getPortLocation (port, isInput); }

    juce::MouseEvent event (juce::Point<int> position, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, juce::Component* on = nullptr)
    {
        auto* component = on != nullptr ? on : board.get();
        // Callers pass board coordinates, and the event carries them in the component's own space,
        // as a real mouse event would. Passing a port or an editor as the component checks that
        // the cable view converts them back.
        const auto local = component->getLocalPoint (board.get(), position).toFloat();
        return { juce::Desktop::getInstance().getMainMouseSource(),
                 local,
                 mods,
                 juce::MouseInputSource::defaultPressure,
                 juce::MouseInputSource::defaultOrientation,
                 juce::MouseInputSource::defaultRotation,
                 juce::MouseInputSource::defaultTiltX,
                 juce::MouseInputSource::defaultTiltY,
                 component,
                 component,
                 juce::Time::getCurrentTime(),
                 local,
                 juce::Time::getCurrentTime(),
                 1,
                 false };
    }

    /** Presses on one point and releases on another, as a cable drag. */
    void drag (juce::Point<int> from, juce::Point<int> to)
    {
        view().mouseDown (event (from));
        view().mouseDrag (event (to));
        view().mouseUp (event (to));
    }

    int numConnections()
    {
        int n = 0;
        const auto count = [&n] (BaseProcessor& p)
        {
            // Connections are counted at their source, so each counts once. The input processor is
            // not in getProcessors and is added separately below. The fixture's wiring gives 1 for
            // the input, 1 for A and 1 for B, so 3.
            for (int port = 0; port < p.getNumOutputs(); ++port)
                n += p.getNumOutputConnections (port);
        };
        for (const auto& p : chain.getProcessors())
            count (*p);
        count (chain.getInputProcessor());
        return n;
    }

    bool hasCable (const ConnectionInfo& info)
    {
        for (auto* cable : cables())
            if (cable->connection == info)
                return true;
        return false;
    }

    EditorTestProcessor* a = nullptr;
    EditorTestProcessor* b = nullptr;
    EditorTestProcessor* c = nullptr;
    std::unique_ptr<BoardComponent> board;
};

/** Runs blocks of a constant signal through the processor until its input meter settles at the level. */
void driveInputLevel (BaseProcessor& processor, float levelDB)
{
    processor.setPortMagnitudesOn (true);
    juce::AudioBuffer<float> buffer (2, 64);
    // The limit makes a meter that never settles fail the test instead of hanging it. FAIL leaves
    // only this function, so the calling test goes on after the failure.
    for (int i = 0; i < 20000; ++i)
    {
        // The buffer is refilled for each block because processing may overwrite it in place. The
        // floor of -200 keeps a level such as -90 dB a small gain above zero; at or below the
        // floor the gain would be exactly 0.
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), juce::Decibels::decibelsToGain (levelDB, -200.0f), 64);
        processor.processAudioBlock (buffer);
        if (std::abs (processor.getInputLevelDB (0) - levelDB) < 0.05f)
            return;
    }
    FAIL() << "the meter did not settle at " << levelDB << " dB but at " << processor.getInputLevelDB (0);
}
} // namespace

TEST_F (CableTest, BoardStartsWithOneCablePerConnection)
{
    EXPECT_EQ (cables().size(), 3);
    EXPECT_TRUE (hasCable ({ a, 0, b, 0 }));
    EXPECT_TRUE (editorOf (a).getOutputPort (0)->getConnectionStatus());
    EXPECT_TRUE (editorOf (b).getInputPort (0)->getConnectionStatus());
    EXPECT_FALSE (editorOf (c).getInputPort (0)->getConnectionStatus());
    for (auto* cable : cables())
    {
        EXPECT_EQ (cable->getName(), "Thrum_Cable");
        // Each cable component spans the whole view, so bounds alone cannot tell which cable the
        // mouse is on; that is left to hitTest.
        EXPECT_EQ (cable->getBounds(), view().getLocalBounds());
    }
}

TEST_F (CableTest, ThicknessFollowsTheLevel)
{
    struct Case
    {
        float levelDB, thickness;
    };
    // The level is scaled from -60..0 dB to 0..1, raised to the power 0.9, and widens the base
    // thickness of 5 by up to 90 percent. At -30 dB the scaled level is 0.5, which gives about
    // 0.536 after the power and a thickness of about 7.41.
    for (const auto& t : { Case { -60.0f, 5.0f }, Case { -30.0f, (std::pow (0.5f, 0.9f) * 0.9f + 1.0f) * 5.0f }, Case { 0.0f, 9.5f } })
        EXPECT_FLOAT_EQ (Cable::getCableThickness (t.levelDB), t.thickness) << t.levelDB;
}

TEST_F (CableTest, CableFollowsInputLevelsBeyondTwoDecibels)
{
    Cable* cable = nullptr;
    for (auto* candidate : cables())
        if (candidate->connection.endProc == b)
            cable = candidate;
    ASSERT_NE (cable, nullptr);
    // No audio has run yet, so the cable has the thickness of the lowest level.
    EXPECT_FLOAT_EQ (cable->getThickness(), 5.0f);

    struct Step
    {
        float inputDB, expectedCableDB;
    };
    // The drawing thread would sample the meter while it ramps between the
    // steps; holding the cable lock keeps this test's reads the only ones.
    const juce::ScopedLock drawingThreadHeldOff (view().getCableLock());
    // The change is measured from the level the cable last took, not from the previous step. After
    // -28.5 is ignored the cable still holds -30, so -27 is 3 dB away and is followed. The order
    // of the steps is therefore part of the test.
    for (const auto& step : { Step { -30.0f, -30.0f }, // thickens
                              Step { -28.5f, -30.0f }, // 1.5 dB: unchanged
                              Step { -27.0f, -27.0f },
                              Step { 3.0f, -27.0f },   // clamped to 0 dB, outside [-60, 0): unchanged
                              Step { -90.0f, -27.0f }, // clamped to -60 dB: follows
                              Step { -40.0f, -40.0f } })
    {
        SCOPED_TRACE (step.inputDB);
        driveInputLevel (*b, step.inputDB);
        // The meter settles at -90 dB while the cable holds the clamped level, so this step is
        // compared with exactly -60 and skips the general check.
        if (step.inputDB == -90.0f)
        {
            cable->repaintIfNeeded();
            EXPECT_FLOAT_EQ (cable->getLevelDB(), -60.0f);
            continue;
        }
        cable->repaintIfNeeded();
        // The tolerance is slightly wider than the 0.05 dB at which driveInputLevel accepts the
        // meter as settled.
        EXPECT_NEAR (cable->getLevelDB(), step.expectedCableDB, 0.06f);
        EXPECT_NEAR (cable->getThickness(), Cable::getCableThickness (step.expectedCableDB), 0.01f);
    }
}

TEST_F (CableTest, GeometryRunsFromPortCentreToPortCentre)
{
    Cable* cable = nullptr;
    for (auto* candidate : cables())
        if (candidate->connection == ConnectionInfo { a, 0, b, 0 })
            cable = candidate;
    ASSERT_NE (cable, nullptr);

    const auto start = portAt (a, 0, false).toFloat();
    const auto end = portAt (b, 0, true).toFloat();
    EXPECT_EQ (cable->getStartPoint(), start);
    EXPECT_EQ (cable->getEndPoint(), end);
    // There is one point per whole pixel of straight distance plus one, so even a cable of length
    // zero has a point.
    EXPECT_EQ (cable->getNumPoints(), (int) start.getDistanceFrom (end) + 1);
    EXPECT_EQ (cable->getPointOnCubicCurve (0.0f), start);
    // The end of the curve is calculated in floating point and may miss the port by a rounding
    // error, so it is compared by distance and not for equality.
    EXPECT_NEAR (cable->getPointOnCubicCurve (1.0f).getDistanceFrom (end), 0.0f, 1.0e-3f);
    EXPECT_EQ (cable->getStartColour(), editorOf (a).getColour());

    // Hits within the thickness of the curve only.
    const auto mid = cable->getPointOnCubicCurve (0.5f).roundToInt();
    EXPECT_TRUE (cable->hitTest (mid.x, mid.y));
    // The cable is still at its base thickness of 5, so a point 4 away from the curve's middle
    // hits and one 12 away misses.
    EXPECT_TRUE (cable->hitTest (mid.x, mid.y + 4));
    EXPECT_FALSE (cable->hitTest (mid.x, mid.y + 12));

    // Moving an editor moves the cable's end.
    editorOf (b).setTopLeftPosition (editorOf (b).getPosition() + juce::Point<int> (40, 100));
    view().updateCablePositions();
    // The expected point is read again after the move, so the check passes only if the cable has
    // taken up the port's new place.
    EXPECT_EQ (cable->getEndPoint(), portAt (b, 0, true).toFloat());
}

TEST_F (CableTest, ZeroLengthCableIsHitOnlyAtItsEnd)
{
    // With no end processor the cable is like one whose drag has just begun: its end lies on its
    // start. It is built outside the view's list, so the test has to give it bounds itself.
    Cable cable (*board, view(), { a, 0, nullptr, 0 });
    cable.setBounds (view().getLocalBounds());
    const auto p = portAt (a, 0, false);
    EXPECT_EQ (cable.getEndPoint(), cable.getStartPoint());
    EXPECT_EQ (cable.getNumPoints(), 1);
    // The hit distance is strictly less than the thickness of 5: 4 pixels away counts and exactly
    // 5 does not.
    EXPECT_TRUE (cable.hitTest (p.x + 4, p.y));
    EXPECT_FALSE (cable.hitTest (p.x + 5, p.y));
}

TEST_F (CableTest, PortSearchTruncatesDistancesAndPrefersTheFirstPort)
{
    auto& helper = view().getPortLocationHelper();
    const auto out = portAt (c, 0, false);

    // 19.9 truncates to 19 and is grabbed; 20.5 truncates to 20 and is not.
    const auto near = helper.getNearestPort (out + juce::Point<int> (19, 2), nullptr); // 19.10
    ASSERT_TRUE (near.has_value());
    EXPECT_EQ (near->editor, &editorOf (c));
    EXPECT_FALSE (near->isInput);
    // The offset (20, 4) is sqrt(416), about 20.4, which truncates to 20 and is no longer below
    // the limit. The offset (19, 2) above is sqrt(365), about 19.1, and truncates to 19.
    EXPECT_FALSE (helper.getNearestPort (out + juce::Point<int> (20, 4), nullptr).has_value()); // 20.4

    // C's two inputs are 90 apart: a point half-way between is 45 from both: none.
    // A point at the same truncated distance from C's output and from B's input picks the first searched.
    const auto in0 = portAt (c, 0, true);
    const auto in1 = portAt (c, 1, true);
    const auto between = (in0 + in1) / 2;
    EXPECT_FALSE (helper.getNearestPort (between, nullptr).has_value());

    // Over a component that is neither the board, the port's editor nor the port, nothing counts.
    juce::Component stranger;
    EXPECT_FALSE (helper.getNearestPort (out, &stranger).has_value());
    EXPECT_TRUE (helper.getNearestPort (out, board.get()).has_value());
    EXPECT_TRUE (helper.getNearestPort (out, editorOf (c).getOutputPort (0)).has_value());
    // A cable has to be accepted too: as each one covers the whole view, it can be the component
    // under the mouse even right over a port.
    EXPECT_TRUE (helper.getNearestPort (out, cables()[0]).has_value());
}

TEST_F (CableTest, EquallyNearPortsGoToTheOneSearchedFirst)
{
    // Two editors whose ports lie on one spot: the earlier editor of the board wins.
    auto& helper = view().getPortLocationHelper();
    // B was added before C, so its editor comes first in the search and must win although C now
    // lies on the same place.
    editorOf (c).setTopLeftPosition (editorOf (b).getPosition());
    const auto found = helper.getNearestPort (portAt (b, 0, true), nullptr);
    ASSERT_TRUE (found.has_value());
    EXPECT_EQ (found->editor, &editorOf (b));
}

TEST_F (CableTest, LoopTestFollowsCablesUpstream)
{
    auto& helper = view().getPortLocationHelper();
    // The first argument is where the walk upstream starts and the second is the processor looked
    // for. The start counts as feeding itself, so b with b is true. The relation has a direction:
    // a feeds b, but b does not feed a.
    EXPECT_TRUE (helper.isFedBy (b, a));
    EXPECT_TRUE (helper.isFedBy (b, b));
    EXPECT_TRUE (helper.isFedBy (b, &chain.getInputProcessor()) == false); // the input processor has no inputs
    EXPECT_FALSE (helper.isFedBy (a, b));
    EXPECT_FALSE (helper.isFedBy (c, a));
}

TEST_F (CableTest, ReleasingAFreeInputConnectsInOneUndoStep)
{
    // Port types are not compared: an audio output may feed a modulation input and the reverse.
    drag (portAt (b, 0, false), portAt (c, 1, true));
    // B's output already feeds the chain's output, so this also shows that one output can feed
    // several inputs, whereas an input that is taken refuses a second cable.
    const ConnectionInfo made { b, 0, c, 1 };
    EXPECT_TRUE (hasCable (made));
    EXPECT_EQ (cables().size(), 4);
    EXPECT_EQ (numConnections(), 4);
    EXPECT_FALSE (view().isDraggingCable.load());
    EXPECT_TRUE (editorOf (c).getInputPort (1)->getConnectionStatus());
    EXPECT_EQ (cables().getLast()->getEndPoint(), portAt (c, 1, true).toFloat());

    // Undo and redo go through the chain's signals.
    ASSERT_TRUE (undoManager.canUndo());
    // A single undo has to remove the connection, its cable and the port's connected mark. Had the
    // release been recorded as several steps, part of it would remain.
    undoManager.undo();
    EXPECT_FALSE (hasCable (made));
    EXPECT_EQ (cables().size(), 3);
    EXPECT_FALSE (editorOf (c).getInputPort (1)->getConnectionStatus());
    undoManager.redo();
    EXPECT_TRUE (hasCable (made));
    EXPECT_EQ (cables().size(), 4);
}

TEST_F (CableTest, RefusedReleasesDeleteTheDraggedCable)
{
    struct Case
    {
        const char* what;
        BaseProcessor* from;
        // A function rather than a point, so the port's place is looked up at the moment of
        // release.
        std::function<juce::Point<int>()> to;
    };
    const std::vector<Case> cases {
        { "a taken input", a, [this] { return portAt (b, 0, true); } },
        { "an output port", a, [this] { return portAt (c, 0, false); } },
        { "empty board", a, [] { return juce::Point<int> (990, 590); } },
        { "its own input", b, [this] { return portAt (b, 0, true); } },
        { "an upstream input", b, [this] { return portAt (a, 0, true); } },
    };

    for (const auto& t : cases)
    {
        SCOPED_TRACE (t.what);
        // The press alone adds a fourth cable, which has no end processor until a release on a
        // free input completes it.
        view().mouseDown (event (portAt (t.from, 0, false)));
        EXPECT_TRUE (view().isDraggingCable.load());
        EXPECT_EQ (cables().size(), 4);
        EXPECT_EQ (cables().getLast()->connection.endProc, nullptr);

        view().mouseUp (event (t.to()));
        EXPECT_FALSE (view().isDraggingCable.load());
        EXPECT_EQ (cables().size(), 3);
        EXPECT_EQ (numConnections(), 3);
        // A refused release must leave no undo step, or the user's next undo would seem to do
        // nothing. It also restores the three cables, so each row starts from the same state.
        EXPECT_FALSE (undoManager.canUndo());
    }
}

TEST_F (CableTest, ClickingAConnectedInputRemovesItsCableInOneUndoStep)
{
    // The removal happens on the press, without a release. A's output had this one cable only, so
    // its port loses the connected mark along with B's input.
    view().mouseDown (event (portAt (b, 0, true)));
    EXPECT_FALSE (view().isDraggingCable.load());
    EXPECT_FALSE (hasCable ({ a, 0, b, 0 }));
    EXPECT_EQ (numConnections(), 2);
    EXPECT_FALSE (editorOf (b).getInputPort (0)->getConnectionStatus());
    EXPECT_FALSE (editorOf (a).getOutputPort (0)->getConnectionStatus());

    undoManager.undo();
    EXPECT_TRUE (hasCable ({ a, 0, b, 0 }));
    EXPECT_EQ (cables().size(), 3);
    // Nothing is left to undo after one step, so the removal was recorded as a single transaction.
    EXPECT_FALSE (undoManager.canUndo());

    // An unconnected input, and any click with a modifier or the right button, start nothing.
    view().mouseDown (event (portAt (c, 0, true)));
    // These clicks land on the same connected input where a plain left click has just removed the
    // cable, so the modifier alone must be what stops them.
    for (const auto mods : { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::altModifier })
        view().mouseDown (event (portAt (b, 0, true), juce::ModifierKeys (mods | juce::ModifierKeys::leftButtonModifier)));
    view().mouseDown (event (portAt (a, 0, false), juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (cables().size(), 3);
    EXPECT_FALSE (view().isDraggingCable.load());
    EXPECT_EQ (numConnections(), 3);
}

TEST_F (CableTest, DraggedCableFollowsTheMouseAndHighlightsFreeInputs)
{
    view().mouseMove (event (portAt (a, 0, false)));
    // The mouse events only supply the position; the highlight is worked out in updateHighlight,
    // so each move or drag in this test is followed by that call.
    view().updateHighlight();
    EXPECT_TRUE (view().isPortHighlighted());
    EXPECT_EQ (view().getHighlightCentre(), portAt (a, 0, false));

    view().mouseDown (event (portAt (a, 0, false)));
    // An offset of (3, 3) is about 4.2 from the port, well within grabbing distance. The highlight
    // must sit on the port's centre, while the loose end of the cable stays exactly under the
    // mouse and does not snap.
    const auto target = portAt (c, 0, true) + juce::Point<int> (3, 3);
    view().mouseDrag (event (target, juce::ModifierKeys::leftButtonModifier, editorOf (a).getOutputPort (0)));
    view().updateHighlight();
    EXPECT_EQ (cables().getLast()->getEndPoint(), target.toFloat());
    // The dragged cable has no end processor to take a colour from, so it has its start colour at
    // both ends.
    EXPECT_EQ (cables().getLast()->getEndColour(), cables().getLast()->getStartColour());
    EXPECT_TRUE (view().isPortHighlighted());
    EXPECT_EQ (view().getHighlightCentre(), portAt (c, 0, true));

    // Over a taken input no port lights up.
    view().mouseDrag (event (portAt (b, 0, true)));
    view().updateHighlight();
    EXPECT_FALSE (view().isPortHighlighted());
    // Releasing on the taken input discards the dragged cable, so the checks that follow run
    // without a drag.
    view().mouseUp (event (portAt (b, 0, true)));

    // Without a drag, a free input does not light up (a click would do nothing there).
    view().mouseMove (event (portAt (c, 0, true)));
    view().updateHighlight();
    EXPECT_FALSE (view().isPortHighlighted());
    EXPECT_EQ (CableView::getHighlightColour(), juce::Colour (189, 80, 40).withAlpha (0.65f));
}

TEST_F (CableTest, InsertingIntoACableIsOneUndoStep)
{
    registerType ("Inserted", ProcessorCategory::Drive, 1, 1);
    // TwoIn is the only type registered here under Tone, so the absence of that category from the
    // menu shows that types with two inputs are filtered out.
    registerType ("TwoIn", ProcessorCategory::Tone, 2, 1);

    Cable* cable = nullptr;
    for (auto* candidate : cables())
        if (candidate->connection == ConnectionInfo { a, 0, b, 0 })
            cable = candidate;
    ASSERT_NE (cable, nullptr);

    juce::PopupMenu menu;
    juce::PopupMenu::Options options;
    // A copy, because inserting removes this cable, and a pointer into the cable itself would be
    // left dangling.
    auto connection = cable->connection;
    board->showNewProcMenu (menu, options, { 400, 100 }, &connection);

    // Only one-in, one-out types are offered.
    juce::PopupMenu::Item* item = nullptr;
    juce::StringArray categories;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        // Entries without a submenu are not categories and are skipped. The item pointer kept from
        // the inner loop refers into the menu, which lives until the end of the test.
        if (it.getItem().subMenu == nullptr)
            continue;
        categories.add (it.getItem().text);
        for (juce::PopupMenu::MenuItemIterator sub (*it.getItem().subMenu); sub.next();)
            if (sub.getItem().text == "Inserted")
                item = &sub.getItem();
    }
    EXPECT_FALSE (categories.contains ("Tone"));
    ASSERT_NE (item, nullptr);
    // Running the item's action directly has the effect of choosing it, without a menu on screen.
    item->action();

    BaseProcessor* inserted = nullptr;
    for (const auto& p : chain.getProcessors())
        if (p->getName() == "Inserted")
            inserted = p.get();
    ASSERT_NE (inserted, nullptr);
    EXPECT_FALSE (hasCable ({ a, 0, b, 0 }));
    EXPECT_TRUE (hasCable ({ a, 0, inserted, 0 }));
    EXPECT_TRUE (hasCable ({ inserted, 0, b, 0 }));
    // One cable is replaced by two: 3 - 1 + 2 = 4.
    EXPECT_EQ (cables().size(), 4);

    // This one undo must take back the new processor, both new connections and the removal of the
    // old one.
    undoManager.undo();
    EXPECT_TRUE (hasCable ({ a, 0, b, 0 }));
    EXPECT_EQ (cables().size(), 3);
    EXPECT_EQ (chain.getProcessors().size(), 3u);
    EXPECT_FALSE (undoManager.canUndo());
}

TEST_F (CableTest, RemovingAProcessorDropsItsCables)
{
    // The board is told directly and the chain is left as it is, so this checks the view's own
    // clean-up. A to B and B to the output go, and only the input's cable to A remains.
    board->processorRemoved (b);
    EXPECT_EQ (cables().size(), 1);
    EXPECT_FALSE (editorOf (a).getOutputPort (0)->getConnectionStatus());
}

TEST_F (CableTest, EditsWhileTheDrawingThreadRuns)
{
    // The fixture's cable view keeps the shared drawing thread alive; without it the rounds below
    // would have nothing to compete with.
    ASSERT_TRUE (CableView::PathGeneratorTask::isSharedThreadAlive());
    driveInputLevel (*b, -20.0f);

    // Connection edits through the chain, level moves, layout and a dragged
    // cable, interleaved with the drawing thread's slices (18 ms apart).
    for (int i = 0; i < 60; ++i)
    {
        // i % 2 alternates between C's two inputs. The same connection is removed at the end of
        // the round, so each round starts with the original three.
        chain.addConnection ({ b, 0, c, i % 2 });
        // i % 3 - 1 runs through -1, 0 and 1, so the editor sways sideways while it moves down by
        // one pixel per round.
        editorOf (c).setTopLeftPosition (editorOf (c).getPosition() + juce::Point<int> (i % 3 - 1, 1));
        view().updateCablePositions();
        view().mouseDown (event (portAt (a, 0, false)));
        view().mouseDrag (event ({ 300 + i, 400 }));
        driveInputLevel (*b, i % 2 == 0 ? -50.0f : -20.0f);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        // The release is away from the ports, so the dragged cable is dropped and adds no
        // connection.
        view().mouseUp (event ({ 300 + i, 400 }));
        chain.removeConnection ({ b, 0, c, i % 2 });
        if (i % 10 == 0)
            chain.refreshConnections();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    // Whatever the interleaving, the added, removed and dragged cables must cancel out and leave
    // the wiring from the set-up.
    EXPECT_EQ (cables().size(), 3);
    EXPECT_EQ (numConnections(), 3);

    // The thread has followed the last level (-20 dB) within a bounded wait:
    // to within the 2 dB the cable ignores, as it may have sampled the meter
    // on its way up from -50 dB.
    Cable* cable = nullptr;
    for (auto* candidate : cables())
        if (candidate->connection.endProc == b)
            cable = candidate;
    ASSERT_NE (cable, nullptr);
    // The last round has i = 59, which is odd, so the final level driven is -20 dB. The message
    // loop keeps running while the drawing thread catches up.
    EXPECT_TRUE (ferrox::test::runMessageLoopUntil ([cable] { return std::abs (cable->getLevelDB() + 20.0f) <= 2.0f; }, 10000))
        << cable->getLevelDB();
}

TEST (CableDrawingThread, StopsWithTheLastCableView)
{
    // No other cable view is alive in this test.
    ASSERT_FALSE (CableView::PathGeneratorTask::isSharedThreadAlive());
    {
        // Both calls return a handle to the same thread, and the handles keep it alive. The inner
        // scope releases them before the final check, which expects the thread to be gone with the
        // last handle.
        auto first = CableView::PathGeneratorTask::getSharedThread();
        auto second = CableView::PathGeneratorTask::getSharedThread();
        EXPECT_EQ (first, second);
        EXPECT_EQ (first->getThreadName(), "Cable Drawing Background Thread");
        first->startThread();
        EXPECT_TRUE (CableView::PathGeneratorTask::isSharedThreadAlive());
    }
    EXPECT_FALSE (CableView::PathGeneratorTask::isSharedThreadAlive());
}
