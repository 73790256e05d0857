// The click, drag and wheel logic of the editor's knobs, wheel, buttons,
// switches, label lists and resize grip, run against a plain view record.
#include "support/WidgetTestSupport.h"

#include <tallow/Widgets/src/ButtonBehaviour.hpp>
#include <tallow/Widgets/src/KnobBehaviour.hpp>
#include <tallow/Widgets/src/LabelSelection.hpp>
#include <tallow/Widgets/src/ResizeHandleBehaviour.hpp>
#include <tallow/Widgets/src/SwitchBehaviour.hpp>
#include <tallow/Widgets/src/WheelBehaviour.hpp>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
using namespace TallowDISTRHO;
using namespace tallow::test;

// Records what the knob logic passes to its protected virtuals: the values in reported, the order
// of the pointer hooks in hooks. Comparing whole lists or sizes catches calls too many as well as
// calls missing.
class TestKnob : public KnobBehaviour
{
public:
    explicit TestKnob (FakeView& view) : KnobBehaviour (view) {}

    std::vector<float> reported;
    std::vector<std::string> hooks;

protected:
    void valueChanged (float value) override { reported.push_back (value); }
    void onMouseHover() override { hooks.push_back ("hover"); }
    void onMouseLeave() override { hooks.push_back ("leave"); }
    void onMouseDown() override { hooks.push_back ("down"); }
    void onMouseUp() override { hooks.push_back ("up"); }
};

struct Knobs : ::testing::Test
{
    // The view is 54 by 54 at (100, 500). It must stay declared before the knob, which is
    // constructed with a reference to it, because members are built in the order of their
    // declaration.
    FakeView view { 54, 54, 100, 500 };
    TestKnob knob { view };
};

TEST_F (Knobs, ARangeWithMinNotBelowMaxIsReportedAndStillApplied)
{
    knob.setValue (0.8f);
    // A bad range prints a report and carries on, so stderr is captured to look at the text. The
    // value 0.8 is then clamped into the collapsed range and becomes 0.5.
    testing::internal::CaptureStderr();
    knob.setRange (0.5f, 0.5f);
    const auto report = testing::internal::GetCapturedStderr();

    EXPECT_NE (report.find ("\"min < max\""), std::string::npos) << report;
    EXPECT_NE (report.find ("Widgets/src/NanoKnob, line 28"), std::string::npos) << report;
    EXPECT_EQ (knob.getMin(), 0.5f);
    EXPECT_EQ (knob.getMax(), 0.5f);
    EXPECT_EQ (knob.getValue(), 0.5f);
}

TEST_F (Knobs, SetValueShowsWithoutReportingUnlessAsked)
{
    const int repaints = view.repaints;
    knob.setValue (0.25f);
    EXPECT_EQ (knob.getValue(), 0.25f);
    EXPECT_GT (view.repaints, repaints);
    EXPECT_TRUE (knob.reported.empty());

    knob.setValue (2.0f, true);
    EXPECT_EQ (knob.getValue(), 1.0f);
    ASSERT_EQ (knob.reported.size(), 1u);

    // Within a float's epsilon is no change at all.
    const int before = view.repaints;
    knob.setValue (1.0f - 1.0e-8f, true);
    EXPECT_EQ (knob.reported.size(), 1u);
    EXPECT_EQ (view.repaints, before);
}

TEST_F (Knobs, DraggingUpThreeHundredPixelsSweepsTheRangeAndStopsAtItsEnds)
{
    knob.setRange (0.0f, 2.0f);
    knob.setValue (1.0f);

    ASSERT_TRUE (knob.mouseEvent (press (27, 27)));
    // 75 of 300 pixels are a quarter of the range, here 0.5, and a smaller y means up, so 1
    // becomes 1.5. The next motion ends 150 pixels below this one, half the range, which gives 1.5
    // - 1 = 0.5.
    EXPECT_TRUE (knob.motionEvent (motion (27, 27 - 75)));
    EXPECT_FLOAT_EQ (knob.getValue(), 1.5f);
    EXPECT_TRUE (knob.motionEvent (motion (27, 27 + 75)));
    EXPECT_FLOAT_EQ (knob.getValue(), 0.5f);

    // Beyond the end it stops, and motions that change nothing report nothing.
    knob.motionEvent (motion (27, 27 + 1000));
    EXPECT_EQ (knob.getValue(), 0.0f);
    const auto reports = knob.reported.size();
    EXPECT_TRUE (knob.motionEvent (motion (27, 27 + 1500)));
    EXPECT_EQ (knob.reported.size(), reports);

    EXPECT_TRUE (knob.mouseEvent (release (27, 1000)));
    // The pointer left the knob during the drag, yet no hover or leave was recorded: hovering is
    // not tracked while the button is held. The release counts even at y = 1000, far outside.
    EXPECT_EQ (knob.hooks, (std::vector<std::string> { "down", "up" }));

    // Released, motion only tracks hovering.
    EXPECT_FALSE (knob.motionEvent (motion (27, 0)));
    EXPECT_EQ (knob.getValue(), 0.0f);
}

TEST_F (Knobs, OtherButtonsAreSwallowedOnlyDuringADrag)
{
    EXPECT_FALSE (knob.mouseEvent (press (27, 27, 2)));
    EXPECT_FALSE (knob.mouseEvent (press (100, 27))); // outside
    EXPECT_FALSE (knob.mouseEvent (release (27, 27)));

    knob.mouseEvent (press (27, 27));
    EXPECT_TRUE (knob.mouseEvent (press (27, 27, 2)));
    EXPECT_TRUE (knob.mouseEvent (release (27, 27, 3)));
}

TEST_F (Knobs, HoverIsTrackedOnEnteringAndLeaving)
{
    knob.motionEvent (motion (10, 10));
    knob.motionEvent (motion (20, 20));
    EXPECT_TRUE (knob.isMouseOver());
    knob.motionEvent (motion (-5, 20));
    EXPECT_FALSE (knob.isMouseOver());
    EXPECT_EQ (knob.hooks, (std::vector<std::string> { "hover", "leave" }));
}

TEST_F (Knobs, TheWheelStepsByAFortiethOfTheRange)
{
    knob.setRange (0.0f, 2.0f);
    knob.setValue (1.0f);
    // A line is worth 2 / 40 = 0.05, so one line up gives 1.05 and four down give 1.05 - 0.2 =
    // 0.85. The last event, at x = 80, is outside and is neither handled nor reported.
    EXPECT_TRUE (knob.scrollEvent (scroll (10, 10, 1.0)));
    EXPECT_FLOAT_EQ (knob.getValue(), 1.05f);
    EXPECT_TRUE (knob.scrollEvent (scroll (10, 10, -4.0)));
    EXPECT_FLOAT_EQ (knob.getValue(), 0.85f);
    EXPECT_FALSE (knob.scrollEvent (scroll (80, 10, 1.0)));
    EXPECT_EQ (knob.reported.size(), 2u);
}

class TestWheel : public WheelBehaviour
{
public:
    explicit TestWheel (FakeView& view) : WheelBehaviour (view) {}
    std::vector<int> reported;

protected:
    void valueChanged (int value) override { reported.push_back (value); }
};

struct Wheels : ::testing::Test
{
    Wheels() { wheel.setRange (0, 4); }

    FakeView view { 47, 26, 529, 524 };
    TestWheel wheel { view };
};

TEST_F (Wheels, ScrollingAddsWholeLinesAndStopsAtTheEnds)
{
    // 2.7 is cut to 2 whole lines, not rounded to 3. At the top end a further scroll is still
    // handled but reports nothing, and setValue reports nothing either, so 2 remains the one
    // report.
    EXPECT_TRUE (wheel.scrollEvent (scroll (10, 10, 2.7)));
    EXPECT_EQ (wheel.getValue(), 2);
    wheel.setValue (4);
    EXPECT_TRUE (wheel.scrollEvent (scroll (10, 10, 1.0)));
    EXPECT_EQ (wheel.getValue(), 4);
    EXPECT_FALSE (wheel.scrollEvent (scroll (60, 10, -1.0)));
    EXPECT_EQ (wheel.reported, (std::vector<int> { 2 }));
}

TEST_F (Wheels, SlowDragsAccumulateToOneStepPerTwentyPixels)
{
    wheel.setValue (1);
    ASSERT_TRUE (wheel.mouseEvent (press (20, 13)));
    // Motions too short for a step must leave the reference point at y = 13. If each one moved it,
    // these one-pixel motions would never add up; as it is, y = -7 is 20 pixels from 13 and makes
    // the step.
    for (int y = 12; y >= -6; --y) // 19 pixels up, one at a time
        EXPECT_TRUE (wheel.motionEvent (motion (20, y)));
    EXPECT_EQ (wheel.getValue(), 1);

    wheel.motionEvent (motion (20, -7));
    EXPECT_EQ (wheel.getValue(), 2);

    // One step per motion however far it goes; down steps back.
    wheel.motionEvent (motion (20, -500));
    EXPECT_EQ (wheel.getValue(), 3);
    // A step moves the reference to the pointer, not just 20 pixels along. From -500 to -460 is 40
    // pixels down, so this steps back; measured from -27 it would still count as up.
    wheel.motionEvent (motion (20, -460));
    EXPECT_EQ (wheel.getValue(), 2);
    EXPECT_TRUE (wheel.mouseEvent (release (20, -460)));
    EXPECT_EQ (wheel.reported, (std::vector<int> { 2, 3, 2 }));
}

TEST_F (Wheels, AtSixteenTimesFurtherStepsUpAreIgnored)
{
    wheel.setValue (4);
    wheel.mouseEvent (press (20, 13));
    EXPECT_TRUE (wheel.motionEvent (motion (20, -40)));
    EXPECT_EQ (wheel.getValue(), 4);
    EXPECT_TRUE (wheel.reported.empty());
}

TEST_F (Wheels, ADragPushedAgainstTheWindowEdgeKeepsStepping)
{
    // At the window's top edge the reference jumps to the bottom, so the
    // next small move up still counts as a long way up.
    wheel.mouseEvent (press (20, 13));
    // The third argument is the height within the window: the view sits at y = 524, so -524 in its
    // own coordinates is 0, the top edge. The second motion is at the same point and would cover
    // no distance at all without the jump.
    wheel.motionEvent (motion (20, -524, 0.0));
    EXPECT_EQ (wheel.getValue(), 1);
    wheel.motionEvent (motion (20, -524, 0.0));
    EXPECT_EQ (wheel.getValue(), 2);

    // And at the bottom edge towards the top.
    wheel.mouseEvent (release (20, -524));
    wheel.mouseEvent (press (20, 13));
    // 524 + 137 = 661 is the window's bottom edge. The release and the new press before this give
    // the drag a fresh reference at y = 13.
    wheel.motionEvent (motion (20, 137, 661.0));
    EXPECT_EQ (wheel.getValue(), 1);
    wheel.motionEvent (motion (20, 137, 661.0));
    EXPECT_EQ (wheel.getValue(), 0);
}

TEST_F (Wheels, WithoutADragMotionIsHandledOnlyInside)
{
    EXPECT_TRUE (wheel.motionEvent (motion (10, 10)));
    EXPECT_FALSE (wheel.motionEvent (motion (50, 10)));
    EXPECT_FALSE (wheel.mouseEvent (release (10, 10)));
    EXPECT_FALSE (wheel.mouseEvent (press (10, 10, 2)));
}

class TestButton : public ButtonBehaviour
{
public:
    explicit TestButton (FakeView& view) : ButtonBehaviour (view) {}
    int clicks = 0;

protected:
    void buttonClicked() override { ++clicks; }
};

TEST (Buttons, FireOnceOnAClickInsideAndFollowThePointer)
{
    FakeView view (21, 21);
    TestButton button (view);

    EXPECT_TRUE (button.motionEvent (motion (5, 5)));
    EXPECT_EQ (button.getButtonState(), ButtonState::Hover);
    EXPECT_TRUE (button.mouseEvent (press (5, 5)));
    EXPECT_EQ (button.getButtonState(), ButtonState::Down);
    EXPECT_TRUE (button.mouseEvent (press (5, 5, 2))); // swallowed while held
    // The click fires on the release, not on the press. The pointer is still inside, so the state
    // goes back to Hover and not to Normal.
    EXPECT_TRUE (button.mouseEvent (release (5, 5)));
    EXPECT_EQ (button.clicks, 1);
    EXPECT_EQ (button.getButtonState(), ButtonState::Hover);

    // A motion outside returns false but still has to clear the hover state.
    EXPECT_FALSE (button.motionEvent (motion (40, 5)));
    EXPECT_EQ (button.getButtonState(), ButtonState::Normal);
    EXPECT_FALSE (button.mouseEvent (press (5, 5, 2)));
    EXPECT_FALSE (button.mouseEvent (press (5, 5, 4)));
}

TEST (Buttons, PressedAndReleasedOutsideFireNothing)
{
    FakeView view (21, 21);
    TestButton button (view);

    button.mouseEvent (press (5, 5));
    // While the button is held, motion and release are handled outside its area too; otherwise it
    // would miss the end of the press and stay down.
    EXPECT_TRUE (button.motionEvent (motion (50, 5)));
    EXPECT_TRUE (button.mouseEvent (release (50, 5)));
    EXPECT_EQ (button.clicks, 0);
    EXPECT_EQ (button.getButtonState(), ButtonState::Normal);
    EXPECT_FALSE (button.mouseEvent (release (5, 5)));
    EXPECT_FALSE (button.mouseEvent (press (50, 5)));
}

// Two counters keep the hook for a change of state apart from the report of a toggle by the user:
// setDown() raises the first alone, a click raises both.
class TestSwitch : public SwitchBehaviour
{
public:
    explicit TestSwitch (FakeView& view) : SwitchBehaviour (view) {}
    int toggles = 0;
    int stateChanges = 0;

protected:
    void onStateChanged() override { ++stateChanges; }
    void switchToggled() override { ++toggles; }
};

TEST (Switches, AnyButtonPressedInsideTogglesAndReports)
{
    FakeView view (30, 29);
    TestSwitch sw (view);

    EXPECT_TRUE (sw.mouseEvent (press (5, 5, 2))); // a right click as well
    EXPECT_TRUE (sw.isDown());
    EXPECT_FALSE (sw.mouseEvent (release (5, 5, 2)));
    EXPECT_TRUE (sw.mouseEvent (press (5, 5)));
    EXPECT_FALSE (sw.isDown());
    EXPECT_FALSE (sw.mouseEvent (press (40, 5)));
    EXPECT_EQ (sw.toggles, 2);
    EXPECT_EQ (sw.stateChanges, 2);

    EXPECT_TRUE (sw.motionEvent (motion (5, 5)));
    EXPECT_FALSE (sw.motionEvent (motion (5, 50)));
}

TEST (Switches, SetDownMirrorsWithoutReportingAndIgnoresTheCurrentValue)
{
    FakeView view (30, 29);
    TestSwitch sw (view);

    sw.setDown (true);
    EXPECT_TRUE (sw.isDown());
    EXPECT_EQ (sw.stateChanges, 1);
    const int repaints = view.repaints;
    sw.setDown (true);
    EXPECT_EQ (sw.stateChanges, 1);
    EXPECT_EQ (view.repaints, repaints);
    EXPECT_EQ (sw.toggles, 0);
}

TEST (LabelLists, SelectionWrapsWhenSteppingAndClampsWhenSet)
{
    LabelSelection list;
    // With no labels there is no last index to clamp to and nothing to wrap around, so the index
    // stays 0.
    list.setSelectedIndex (3);
    EXPECT_EQ (list.getSelectedIndex(), 0); // empty list
    list.selectNext();
    EXPECT_EQ (list.getSelectedIndex(), 0);

    list.setLabels ({ "a", "b", "c", "d", "e", "f", "g" });
    // Seven labels have the indices 0 to 6: setting 7 stops at 6, while stepping back from 0 goes
    // round to 6.
    list.setSelectedIndex (7);
    EXPECT_EQ (list.getSelectedIndex(), 6);
    list.setSelectedIndex (-1);
    EXPECT_EQ (list.getSelectedIndex(), 0);

    list.selectPrevious();
    EXPECT_EQ (list.getSelectedIndex(), 6);
    list.selectNext();
    EXPECT_EQ (list.getSelectedIndex(), 0);
    EXPECT_EQ (list.getLabelCount(), 7);
}

class TestResizeHandle : public ResizeHandleBehaviour
{
public:
    explicit TestResizeHandle (FakeView& view) : ResizeHandleBehaviour (view) {}
    std::vector<std::pair<int, int>> sizes;

protected:
    void handleMoved (int width, int height) override { sizes.emplace_back (width, height); }
};

TEST (ResizeHandles, TheWindowFollowsThePointerDownToTheMinimumSize)
{
    // An 18 by 18 grip at (593, 644) sits in the corner of a window of 611 by 662.
    FakeView view (18, 18, 593, 644);
    TestResizeHandle handle (view);
    handle.setMinSize (611, 438);

    EXPECT_FALSE (handle.motionEvent (motion (30, 9)));
    EXPECT_FALSE (handle.mouseEvent (press (9, 9, 2)));
    ASSERT_TRUE (handle.mouseEvent (press (9, 9)));

    // The pointer stays at the grip's centre, the grip in the corner.
    EXPECT_TRUE (handle.motionEvent (motion (109, 59)));
    ASSERT_EQ (handle.sizes.size(), 1u);
    // From the press at (9, 9) the pointer went 100 right and 50 down, which puts the grip at
    // (693, 694). Adding the grip's own 18 pixels gives the window size, 711 by 712.
    EXPECT_EQ (handle.sizes.back(), std::make_pair (711, 712));
    EXPECT_EQ (view.position, Point<int> (693, 694));

    // Towards the upper left it stops at the minimum.
    handle.motionEvent (motion (-2000, -2000));
    EXPECT_EQ (handle.sizes.back(), std::make_pair (611, 438));
    // The grip follows the clamped size, not the pointer: 611 - 18 = 593 and 438 - 18 = 420.
    EXPECT_EQ (view.position, Point<int> (593, 420));

    EXPECT_TRUE (handle.mouseEvent (press (0, 0, 3))); // held: everything is handled
    EXPECT_TRUE (handle.mouseEvent (release (0, 0)));
    EXPECT_FALSE (handle.motionEvent (motion (-2000, -2000)));
    // Two sizes for the two motions of the drag: the press of button 3, the release and the motion
    // after it asked for no other.
    EXPECT_EQ (handle.sizes.size(), 2u);
}
} // namespace
