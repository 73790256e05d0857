// The editor's animations, stepped with a clock the tests move by hand.
#include "support/WidgetTestSupport.h"

#include <tallow/Widgets/src/Animation.hpp>
#include <tallow/Widgets/src/ControlAnimations.hpp>

#include <gtest/gtest.h>

#include <memory>

namespace
{
using namespace TallowDISTRHO;
using tallow::test::ManualClock;

// Each test builds its animations on this clock, so their time passes only when the test moves it
// and the value after a given number of milliseconds can be predicted.
class Animations : public ::testing::Test
{
protected:
    /** Advances the clock in steps of a millisecond, running the animation after each. */
    void runFor (Animation& animation, double seconds)
    {
        // Adding 0.001 again and again leaves t slightly off the true sum. The small margin keeps
        // a t that has fallen just short of the end from causing one step too many, so 0.05 s
        // stays at 50 steps.
        for (double t = 0.0; t < seconds - 1.0e-9; t += 0.001)
        {
            clock.advanceSeconds (0.001);
            if (animation.isPlaying())
                animation.run();
        }
    }

    /** The same for the controls' animation sets, which step themselves. */
    template <class Animated>
    void stepFor (Animated& animated, int milliseconds)
    {
        for (int i = 0; i < milliseconds; ++i)
        {
            clock.advanceSeconds (0.001);
            animated.step();
        }
    }

    ManualClock clock;
};

TEST_F (Animations, AForwardTransitionReachesItsDestinationExactlyAndStops)
{
    float value = 10.0f;
    FloatTransition transition (0.1f, &value, 20.0f, clock);
    transition.play (Animation::Forward);

    runFor (transition, 0.05);
    EXPECT_NEAR (value, 15.0f, 1.0e-3f);
    EXPECT_TRUE (transition.isPlaying());

    // One step more than the remaining 50 takes the clock past the end, so rounding in the summed
    // time cannot leave the transition just short. The value must then be exactly 20, not the 20.1
    // that 101 ms would give without a stop.
    runFor (transition, 0.051);
    EXPECT_EQ (value, 20.0f);
    EXPECT_FALSE (transition.isPlaying());

    // Stepping a finished transition changes nothing.
    clock.advanceSeconds (0.5);
    // run() is called directly because runFor would skip a stopped transition. The half second
    // gone by must not be added to the current time.
    transition.run();
    EXPECT_EQ (value, 20.0f);
    EXPECT_FLOAT_EQ (transition.getCurrentTime(), 0.1f);
}

TEST_F (Animations, PlayingBackwardFromTheMiddleReturnsInTheTimeSpentScaled)
{
    float value = 0.0f;
    FloatTransition transition (0.1f, &value, 1.0f, clock);
    transition.play (Animation::Forward);
    runFor (transition, 0.06);
    EXPECT_NEAR (value, 0.6f, 1.0e-3f);

    transition.setTimeScale (2.0f);
    transition.play (Animation::Backward);
    // 60 ms of progress played back at twice the speed takes 30 ms. After 29 ms, 60 - 58 = 2 ms of
    // progress remain, a value of about 0.02; two more steps cross zero and stop it there.
    runFor (transition, 0.029);
    EXPECT_TRUE (transition.isPlaying());
    EXPECT_GT (value, 0.0f);
    runFor (transition, 0.002);
    EXPECT_EQ (value, 0.0f);
    EXPECT_FALSE (transition.isPlaying());
}

TEST_F (Animations, ATimeScaleOfAFifteenthStretchesTheTransition)
{
    float value = 0.0f;
    FloatTransition transition (0.01f, &value, 1.0f, clock);
    // 0.01 s divided by a scale of 1/15 gives 0.15 s on the clock, so at 149 ms the transition is
    // still playing, at about 0.993.
    transition.setTimeScale (1.0f / 15.0f);
    transition.play (Animation::Forward);

    runFor (transition, 0.149);
    EXPECT_TRUE (transition.isPlaying());
    EXPECT_NEAR (value, 0.149f / 0.15f, 1.0e-3f);
    runFor (transition, 0.002);
    EXPECT_EQ (value, 1.0f);
    EXPECT_FALSE (transition.isPlaying());
}

TEST_F (Animations, PausingKeepsTheValueAndPlayingAgainContinuesFromIt)
{
    float value = 0.0f;
    FloatTransition transition (1.0f, &value, 1.0f, clock);
    transition.play (Animation::Forward);
    runFor (transition, 0.25);
    transition.pause();

    // Time passing while paused does not count.
    clock.advanceSeconds (10.0);
    EXPECT_NEAR (value, 0.25f, 1.0e-3f);

    transition.play (Animation::Forward);
    // If the ten paused seconds were counted, this one-second transition would jump to its end on
    // the next run. Instead 0.25 s before the pause and 0.25 s after it add up to 0.5.
    runFor (transition, 0.25);
    EXPECT_NEAR (value, 0.5f, 1.0e-3f);
}

TEST_F (Animations, SeekingAndRewindingMoveTheTimeWithinTheDuration)
{
    float value = 0.0f;
    FloatTransition transition (0.2f, &value, 1.0f, clock);
    transition.seek (5.0f);
    EXPECT_FLOAT_EQ (transition.getCurrentTime(), 0.2f);
    transition.seek (-1.0f);
    EXPECT_FLOAT_EQ (transition.getCurrentTime(), 0.0f);
    transition.seek (0.1f);
    transition.rewind();
    EXPECT_FLOAT_EQ (transition.getCurrentTime(), 0.0f);
}

/** A container whose children have durations of their own. */
class MixedContainer : public AnimationContainer
{
public:
    MixedContainer (float duration, const Clock& clock, std::initializer_list<std::shared_ptr<Animation>> children)
        : AnimationContainer (duration, clock)
    {
        // The children go in as they are, without a call to setDuration, which would overwrite
        // their own durations. The pointers are shared, so a test can look at the children it
        // passed in.
        animations = children;
    }
};

TEST_F (Animations, SeekingAContainerPutsAShorterChildAtItsOwnEnd)
{
    float shortValue = 0.0f, longValue = 0.0f;
    auto shortChild = std::make_shared<FloatTransition> (0.2f, &shortValue, 1.0f, clock);
    auto longChild = std::make_shared<FloatTransition> (1.0f, &longValue, 1.0f, clock);
    MixedContainer container (1.0f, clock, { shortChild, longChild });

    // The container hands its 0.5 s on to both children, and the 0.2 s child clamps it to its own
    // end.
    container.seek (0.5f);
    EXPECT_FLOAT_EQ (shortChild->getCurrentTime(), 0.2f);
    EXPECT_FLOAT_EQ (longChild->getCurrentTime(), 0.5f);

    // Playing, timing and scaling the container reach every child.
    container.setTimeScale (0.5f);
    container.play (Animation::Backward);
    EXPECT_TRUE (shortChild->isPlaying());
    EXPECT_EQ (longChild->getPlayDirection(), Animation::Backward);
    EXPECT_EQ (longChild->getTimeScale(), 0.5f);
    // The children's own durations are lost here: the short child goes from 0.2 s to 2 s.
    container.setDuration (2.0f);
    EXPECT_EQ (shortChild->getDuration(), 2.0f);
}

TEST_F (Animations, AColourTransitionMovesAllFourChannels)
{
    Color colour (0, 0, 0, 0.0f);
    // As floats 255, 51 and 102 are 1.0, 0.2 and 0.4, so the halfway values are 0.5, 0.1 and 0.2.
    ColorTransition transition (0.2f, &colour, Color (255, 51, 102, 1.0f), clock);
    transition.play (Animation::Forward);
    runFor (transition, 0.1);
    EXPECT_NEAR (colour.red, 0.5f, 1.0e-2f);
    EXPECT_NEAR (colour.green, 0.1f, 1.0e-2f);
    EXPECT_NEAR (colour.blue, 0.2f, 1.0e-2f);
    EXPECT_NEAR (colour.alpha, 0.5f, 1.0e-2f);

    runFor (transition, 0.11);
    EXPECT_FALSE (transition.isPlaying());
    EXPECT_FLOAT_EQ (colour.green, 0.2f);
}

TEST_F (Animations, AGradientTransitionMovesBothColoursButNotTheGeometry)
{
    NanoVG::Paint paint;
    paint.radius = 7.0f;
    paint.innerColor = Color (0, 0, 0);
    paint.outerColor = Color (255, 255, 255);
    NanoVG::Paint destination = paint;
    // A radius unlike the start's, so that a transition copying the whole destination paint would
    // fail the last check.
    destination.radius = 99.0f;
    destination.innerColor = Color (255, 255, 255);
    destination.outerColor = Color (0, 0, 0);

    GradientTransition transition (0.1f, &paint, destination, clock);
    transition.play (Animation::Forward);
    runFor (transition, 0.11);

    EXPECT_FLOAT_EQ (paint.innerColor.red, 1.0f);
    EXPECT_FLOAT_EQ (paint.outerColor.blue, 0.0f);
    EXPECT_EQ (paint.radius, 7.0f);
}

TEST_F (Animations, TheDCSwitchGlowFadesInAndReversesFromWhereItStands)
{
    NanoVG::Paint off, on;
    off.innerColor = Color (113, 113, 113);
    on.innerColor = Color (254, 224, 191);
    SwitchGlowAnimation glow (off, on, clock);
    const float darkRed = glow.mainRectColor.red;

    glow.setOn (true);
    stepFor (glow, 75);
    // The frame colour (0.15 s) is halfway; the inner glow (0.01 s) is fully on.
    const float halfway = glow.mainRectColor.red;
    EXPECT_NEAR (halfway, (darkRed + 234.0f / 255.0f) / 2.0f, 1.0e-2f);
    EXPECT_FLOAT_EQ (glow.socketGlowPaint.innerColor.green, 224.0f / 255.0f);

    // Off again: back from halfway in half the time; the inner glow fades
    // fifteen times slower than it came, over 0.15 s.
    glow.setOn (false);
    // The frame colour used 75 of its 150 ms and needs 75 ms to return, so at 74 ms both colours
    // must still be short of their ends. The next 80 steps reach 154 ms, past the inner glow's 150
    // ms as well.
    stepFor (glow, 74);
    EXPECT_GT (glow.mainRectColor.red, darkRed);
    EXPECT_GT (glow.socketGlowPaint.innerColor.green, 113.0f / 255.0f);
    stepFor (glow, 80);
    EXPECT_FLOAT_EQ (glow.mainRectColor.red, darkRed);
    EXPECT_FLOAT_EQ (glow.socketGlowPaint.innerColor.green, 113.0f / 255.0f);
    EXPECT_FALSE (glow.step()); // all done: no more repaints
}

TEST_F (Animations, AKnobFaceShrinksWhilePressedAndLightensWhileHovered)
{
    KnobFaceAnimation face (54.0f, 1.0, clock);
    EXPECT_FLOAT_EQ (face.knobDiameter, 43.0f); // (27 - 3.5) * 2 - 4

    face.press();
    stepFor (face, 110);
    EXPECT_FLOAT_EQ (face.knobDiameter, 36.0f);

    // Released, it grows back more slowly than it shrank.
    face.release();
    stepFor (face, 100);
    EXPECT_GT (face.knobDiameter, 36.0f);
    EXPECT_LT (face.knobDiameter, 43.0f);
    stepFor (face, 150);
    EXPECT_FLOAT_EQ (face.knobDiameter, 43.0f);

    face.hover();
    // 250 ms are enough for the red channel to go all the way from 39 to 59, and again for the way
    // back after leave().
    stepFor (face, 250);
    EXPECT_FLOAT_EQ (face.gradientEndColor.red, 59.0f / 255.0f);
    face.leave();
    stepFor (face, 250);
    EXPECT_FLOAT_EQ (face.gradientEndColor.red, 39.0f / 255.0f);
}
} // namespace
