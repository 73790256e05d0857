/*
 * Paints ModulatableSlider knobs into images without a window and reads single pixels back, so
 * ring, pointer and linear track are checked by colour and position. The knob's own value and the
 * parameter's current value are set apart on purpose: the pointer follows the first, the value
 * ring and value line follow the second. Layout and angle arithmetic is checked directly on
 * KnobDrawing. The repaint tests count invalidations while the message loop runs, since the knob's
 * timer needs that loop. The last test needs a display, because it opens a real menu over a
 * desktop editor.
 */
#include "HostContextTestHelpers.h"

#include <gtest/gtest.h>
#include <thrum/core/gui/KnobDrawing.h>
#include <thrum/core/gui/ModulatableSlider.h>
#include <thrum/core/gui/ProcessorLNF.h>

#include <cmath>

using ferrox::KnobDrawing;

namespace
{
/** A knob that counts its paints and shows its shared assets. */
struct InspectableKnob : ModulatableSlider
{
    using ModulatableSlider::ModulatableSlider;

    void paint (juce::Graphics& g) override
    {
        ++numPaints;
        ModulatableSlider::paint (g);
    }

    // Handed out as a weak pointer so that a test can look at the assets without keeping them
    // alive; the sharing test depends on that.
    std::weak_ptr<KnobAssets> getAssets() const { return knobAssets; }

    int numPaints = 0;
};

// A 100 by 100 rotary knob on a parameter at 0.5, with no text box to take space from the drawing.
// Red marks the value part and blue the rest of the ring, so one pixel tells on which side of the
// value an angle lies.
struct KnobFixture : ferrox::test::ProviderFixture
{
    KnobFixture()
    {
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        knob.setRange (0.0, 1.0);
        knob.setColour (juce::Slider::trackColourId, juce::Colours::blue);
        knob.setColour (juce::Slider::thumbColourId, juce::Colours::red);
        knob.setSize (100, 100);
    }

    /** The pixel on the ring (radius 44 around the centre of a 100 x 100 knob) at an angle clockwise from 12 o'clock. */
    static juce::Colour ringPixel (const juce::Image& image, float degrees)
    {
        // Image y grows downwards, hence the minus before the cosine: 0 degrees reads (50, 6), 90
        // degrees (94, 50) and 270 degrees (6, 50).
        const auto radians = juce::degreesToRadians (degrees);
        return image.getPixelAt (juce::roundToInt (50.0f + 44.0f * std::sin (radians)),
                                 juce::roundToInt (50.0f - 44.0f * std::cos (radians)));
    }

    /** Brightness inside the knob body, 25 pixels from the centre at an angle. */
    static float bodyBrightness (const juce::Image& image, float degrees)
    {
        // At this size the ring diameter is 92 and the body three quarters of it, 69, so a radius
        // of 25 stays inside the body's 34.5 and well away from the ring. The pointer is white, so
        // a high brightness means that it passes through this pixel.
        const auto radians = juce::degreesToRadians (degrees);
        return image.getPixelAt (juce::roundToInt (50.0f + 25.0f * std::sin (radians)),
                                 juce::roundToInt (50.0f - 25.0f * std::cos (radians)))
            .getBrightness();
    }

    // The order of these members matters: the knob is built from a reference to the parameter, so
    // the parameter must come first, and it is then destroyed after the knob. The provider lives
    // in the base class and outlives both.
    std::unique_ptr<ferrox::FloatParameter> param = ferrox::test::makeFloatParameter ("drive", 0.5f);
    InspectableKnob knob { *param, provider };
};

// Allows a difference of up to 7 per channel for antialiasing and rounding. Alpha is compared too,
// so a translucent pixel does not match an opaque colour of the same hue.
bool sameColour (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) < 8 && std::abs (a.getGreen() - b.getGreen()) < 8
        && std::abs (a.getBlue() - b.getBlue()) < 8 && std::abs (a.getAlpha() - b.getAlpha()) < 8;
}
} // namespace

TEST (KnobDrawing, RotaryLayoutFromTheSliderBounds)
{
    // The rule behind the expected numbers: take the shorter side, clear its lowest bit and
    // subtract 8 for the ring diameter; the knob side is 0.75 of that. For 100 by 60 this gives 60
    // - 8 = 52 and 39. The centre is that of the bounds with halves rounded up, so 41 gives 21,
    // and the ring starts half a diameter before it, 21 - 16 = 5.
    struct Case
    {
        juce::Rectangle<int> bounds;
        int diameter;
        juce::Point<int> centre;
        juce::Rectangle<int> ring;
        float knobSide;
    };
    const Case cases[] = {
        { { 0, 0, 16, 16 }, 8, { 8, 8 }, { 4, 4, 8, 8 }, 6.0f },
        { { 0, 0, 41, 41 }, 32, { 21, 21 }, { 5, 5, 32, 32 }, 24.0f }, // odd side: lowest bit cleared first
        { { 10, 20, 100, 60 }, 52, { 60, 50 }, { 34, 24, 52, 52 }, 39.0f },
        { { 0, 0, 80, 17 }, 8, { 40, 9 }, { 36, 5, 8, 8 }, 6.0f },
    };

    for (const auto& c : cases)
    {
        const auto layout = KnobDrawing::getRotaryLayout (c.bounds);
        ASSERT_TRUE (layout.has_value());
        EXPECT_EQ (layout->diameter, c.diameter);
        EXPECT_EQ (layout->centre, c.centre);
        EXPECT_EQ (layout->ringSquare, c.ring);
        EXPECT_FLOAT_EQ (layout->knobSquare.getWidth(), c.knobSide);
        EXPECT_EQ (layout->knobSquare.getCentre(), c.centre.toFloat());
    }

    // 16 is the smallest side that gets a layout. One short side is enough to get none, however
    // long the other is, so callers have to test the optional before using it.
    EXPECT_FALSE (KnobDrawing::getRotaryLayout ({ 0, 0, 15, 100 }).has_value());
    EXPECT_FALSE (KnobDrawing::getRotaryLayout ({ 0, 0, 100, 15 }).has_value());
}

TEST (KnobDrawing, PointerSweeps300Degrees)
{
    // The pointer angle is -150 + 300 * proportion, with 0 straight up. The ring has its own,
    // slightly smaller sweep of 288 degrees from 216 to 504, so pointer and ring ends do not line
    // up exactly.
    EXPECT_NEAR (juce::radiansToDegrees (KnobDrawing::getPointerAngle (0.0)), -150.0f, 1.0e-4f);
    EXPECT_NEAR (juce::radiansToDegrees (KnobDrawing::getPointerAngle (0.5)), 0.0f, 1.0e-4f);
    EXPECT_NEAR (juce::radiansToDegrees (KnobDrawing::getPointerAngle (1.0)), 150.0f, 1.0e-4f);
    EXPECT_NEAR (juce::radiansToDegrees (KnobDrawing::ringStartAngle), 216.0f, 1.0e-3f);
    EXPECT_NEAR (juce::radiansToDegrees (KnobDrawing::ringEndAngle - KnobDrawing::ringStartAngle), 288.0f, 1.0e-3f);
}

TEST (ModulatableSlider, RingShowsTheModulatedValueAndThePointerTheOwnValue)
{
    KnobFixture f;
    // Set without notification, so that only the slider's own value changes. The parameter stays
    // at 0.5, and the two values can be told apart in one image.
    f.knob.setValue (0.0, juce::dontSendNotification); // pointer at its minimum
    const auto image = ferrox::test::paintIntoImage (f.knob);
    ferrox::test::writeScreenshot (image, "knob");

    // The parameter sits at 0.5: the value ring runs from 216 to 360 degrees.
    EXPECT_TRUE (sameColour (KnobFixture::ringPixel (image, 270.0f), juce::Colours::red));
    EXPECT_TRUE (sameColour (KnobFixture::ringPixel (image, 350.0f), juce::Colours::red));
    // 20 degrees is 380 on the ring's scale, past the value end at 216 + 0.5 * 288 = 360, so the
    // plain ring colour shows here.
    EXPECT_TRUE (sameColour (KnobFixture::ringPixel (image, 20.0f), juce::Colours::blue));
    EXPECT_TRUE (sameColour (KnobFixture::ringPixel (image, 90.0f), juce::Colours::blue));
    EXPECT_EQ (KnobFixture::ringPixel (image, 180.0f).getAlpha(), 0); // the ring opens at the bottom

    // The white pointer points 150 degrees left of straight up.
    EXPECT_GT (KnobFixture::bodyBrightness (image, -150.0f), 0.95f);
    EXPECT_LT (KnobFixture::bodyBrightness (image, 150.0f), 0.8f);
    EXPECT_LT (KnobFixture::bodyBrightness (image, 0.0f), 0.8f);

    // The same two pixels swap roles at the other end: -150 + 300 * 1.0 = 150.
    f.knob.setValue (1.0, juce::dontSendNotification);
    const auto atMaximum = ferrox::test::paintIntoImage (f.knob);
    EXPECT_GT (KnobFixture::bodyBrightness (atMaximum, 150.0f), 0.95f);
    EXPECT_LT (KnobFixture::bodyBrightness (atMaximum, -150.0f), 0.8f);
}

TEST (ModulatableSlider, ModulationRingIsClampedToTheRange)
{
    KnobFixture f;
    f.knob.setValue (0.5, juce::dontSendNotification);

    // 0.5 + 0.9 would be 1.4, which is limited to 1.0. At 140 degrees, or 500 on the ring's scale,
    // the pixel is red only if the value ring runs nearly to its end at 504.
    f.param->applyMonophonicModulation (0.9);
    const auto above = ferrox::test::paintIntoImage (f.knob);
    EXPECT_DOUBLE_EQ (f.knob.getModulatedValue(), 1.0);
    EXPECT_TRUE (sameColour (KnobFixture::ringPixel (above, 140.0f), juce::Colours::red));
    EXPECT_GT (KnobFixture::bodyBrightness (above, 0.0f), 0.95f); // the pointer keeps the own value

    // A new offset replaces the one before it: 0.5 - 0.9 is limited to 0.0, whereas adding it to
    // the earlier 0.9 would lead back to 0.5. The pixel at 222 degrees lies just 6 degrees after
    // the ring's start, so even a short leftover of the value ring would show.
    f.param->applyMonophonicModulation (-0.9);
    const auto below = ferrox::test::paintIntoImage (f.knob);
    EXPECT_DOUBLE_EQ (f.knob.getModulatedValue(), 0.0);
    EXPECT_TRUE (sameColour (KnobFixture::ringPixel (below, 222.0f), juce::Colours::blue));
}

TEST (ModulatableSlider, SmallKnobsDrawNothing)
{
    KnobFixture f;
    // The width of 15 is below the minimum of 16, so there is no layout although the height would
    // do. The whole image must then stay transparent.
    f.knob.setSize (15, 40);
    const auto image = ferrox::test::paintIntoImage (f.knob);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0);
}

TEST (ModulatableSlider, DisabledKnobsAreDrawnAtReducedOpacity)
{
    KnobFixture f;
    f.knob.setEnabled (false);
    const auto rotary = ferrox::test::paintIntoImage (f.knob);
    EXPECT_NEAR (KnobFixture::ringPixel (rotary, 90.0f).getAlpha(), 102, 3); // alpha multiplied by 0.4

    // The linear form sets the alpha of its lines to 0.4.
    f.knob.setSliderStyle (juce::Slider::LinearHorizontal);
    // The half transparent track colour separates setting the alpha from multiplying it: setting
    // gives 0.4 * 255 = 102, multiplying would give about 51.
    f.knob.setColour (juce::Slider::backgroundColourId, juce::Colours::green.withAlpha (0.5f));
    f.knob.setSize (200, 40);
    f.knob.setValue (0.0, juce::dontSendNotification);
    const auto linear = ferrox::test::paintIntoImage (f.knob);
    // x = 150 lies to the right of the value line, which ends near the middle for a parameter at
    // 0.5, so this pixel shows the background colour.
    const auto trackPixel = linear.getPixelAt (150, 20);
    EXPECT_NEAR (trackPixel.getAlpha(), 102, 3);
    // Alpha is put back to opaque because sameColour compares it as well. The cast selects the
    // integer overload of withAlpha instead of the one that takes a float from 0 to 1.
    EXPECT_TRUE (sameColour (trackPixel.withAlpha ((juce::uint8) 255), juce::Colours::green));
}

TEST (ModulatableSlider, LinearFormDrawsTheLineToTheModulatedValue)
{
    KnobFixture f;
    f.knob.setSliderStyle (juce::Slider::LinearHorizontal);
    f.knob.setColour (juce::Slider::backgroundColourId, juce::Colours::green);
    f.knob.setSize (200, 40);
    f.knob.setValue (0.0, juce::dontSendNotification);
    f.param->applyMonophonicModulation (0.25); // current value 0.75

    const auto image = ferrox::test::paintIntoImage (f.knob);
    // The slider is asked for the position because its track need not span the full width. The
    // pixels 20 to either side stay clear of the line's end. The own value is 0, so red at the
    // left one can only come from the modulated value.
    const auto linePosition = f.knob.getPositionOfValue (0.75);
    EXPECT_TRUE (sameColour (image.getPixelAt (juce::roundToInt (linePosition) - 20, 20), juce::Colours::red));
    EXPECT_TRUE (sameColour (image.getPixelAt (juce::roundToInt (linePosition) + 20, 20), juce::Colours::green));
}

TEST (ModulatableSlider, KnobImagesAreSharedAndParsedAgainAfterTheLastKnob)
{
    ferrox::test::ProviderFixture f;
    auto param = ferrox::test::makeFloatParameter ("p");

    std::weak_ptr<ModulatableSlider::KnobAssets> first;
    {
        InspectableKnob a (*param, f.provider), b (*param, f.provider);
        // The pointers returned by lock() are temporaries that end with this statement, so only
        // the two knobs hold the assets when the scope closes.
        EXPECT_EQ (a.getAssets().lock(), b.getAssets().lock());
        first = a.getAssets();
    }
    EXPECT_TRUE (first.expired());

    InspectableKnob c (*param, f.provider);
    EXPECT_FALSE (c.getAssets().expired());
}

TEST (ProcessorLNF, CreatesModulatableKnobs)
{
    ferrox::test::ProviderFixture f;
    auto param = ferrox::test::makeFloatParameter ("p");
    ProcessorLNF lnf;
    auto knob = lnf.createSlider (*param, f.provider);
    ASSERT_NE (knob, nullptr);
    EXPECT_EQ (knob->attachment, nullptr);
}

/** Counts a component's repaint requests (through its cached image), with no window needed. */
struct RepaintCounter : juce::CachedComponentImage
{
    // Returning false from the invalidate methods ends the repaint request here, before it is
    // passed on towards a parent or window.
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++requests; return false; }
    bool invalidate (const juce::Rectangle<int>&) override { ++requests; return false; }
    void releaseResources() override {}

    int requests = 0;
};

TEST (ModulatableSlider, TimerRepaintsOnlyWhenTheModulatedValueMoves)
{
    ferrox::test::ProviderFixture f;
    f.provider.supportsParameterModulation = true;
    auto param = ferrox::test::makeFloatParameter ("p", 0.5f);

    InspectableKnob knob (*param, f.provider);
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setRange (0.0, 1.0);
    knob.setBounds (0, 0, 80, 80);
    // JUCE drops repaint requests of invisible components before they reach the cached image, so
    // without this the counter would stay at 0 whatever the timer did.
    knob.setVisible (true);
    // The knob takes ownership of the counter. Setting the cached image to null at the end deletes
    // it, so the pointer must not be used after that.
    auto* counter = new RepaintCounter();
    knob.setCachedComponentImage (counter);
    counter->requests = 0; // installing it asks for one repaint

    // The condition is never true, so the loop runs for the full n timer periods and dispatches
    // the timer callbacks that fall due.
    const auto ticks = [] (int n) { ferrox::test::runMessageLoopUntil ([] { return false; }, n * ModulatableSlider::modulationTimerPeriodMs); };

    ticks (4);
    EXPECT_EQ (counter->requests, 0);

    // The repaint threshold lies between the two offsets used here: a move of 0.009 is ignored and
    // one of 0.0101 is not. Offsets replace each other, so the final value is 0.5101 and not
    // 0.5191.
    param->applyMonophonicModulation (0.009);
    ticks (4);
    EXPECT_EQ (counter->requests, 0);

    param->applyMonophonicModulation (0.0101);
    EXPECT_TRUE (ferrox::test::runMessageLoopUntil ([counter] { return counter->requests > 0; }, 2000));

    // The next paint takes the new value; after it the timer is quiet again.
    ferrox::test::paintIntoImage (knob);
    EXPECT_NEAR (knob.getModulatedValue(), 0.5101, 1.0e-6);
    // Only the difference from here on counts, as several requests may have arrived before the
    // paint.
    const auto afterPaint = counter->requests;
    ticks (4);
    EXPECT_EQ (counter->requests, afterPaint);
    knob.setCachedComponentImage (nullptr);
}

TEST (ModulatableSlider, NoTimerWithoutHostModulation)
{
    ferrox::test::ProviderFixture f;
    auto param = ferrox::test::makeFloatParameter ("p", 0.5f);
    InspectableKnob knob (*param, f.provider);
    knob.setBounds (0, 0, 80, 80);
    knob.setVisible (true);
    auto* counter = new RepaintCounter();
    knob.setCachedComponentImage (counter);
    counter->requests = 0; // installing it asks for one repaint

    // A move of 0.3 is far above the threshold of the timer test, so the lack of requests shows
    // that nothing polls when the provider has not been set to support modulation.
    param->applyMonophonicModulation (0.3);
    ferrox::test::runMessageLoopUntil ([] { return false; }, 5 * ModulatableSlider::modulationTimerPeriodMs);
    EXPECT_EQ (counter->requests, 0);
    knob.setCachedComponentImage (nullptr);
}

// Window tests below need a display (Xvfb under test.sh).

TEST (ModulatableSliderWindow, RightClickOpensTheHostMenuAndKeepsTheValue)
{
    ferrox::test::ProviderFixture f;
    f.editor.addToDesktop (0);
    f.editor.setVisible (true);

    auto param = ferrox::test::makeFloatParameter ("p", 0.5f);
    InspectableKnob knob (*param, f.provider);
    knob.setSliderStyle (juce::Slider::LinearHorizontal);
    knob.setRange (0.0, 1.0);
    knob.setValue (0.5);
    knob.setBounds (0, 0, 200, 40);
    f.editor.addAndMakeVisible (knob);

    // The click is placed near the right end, where a left click would set a value above 0.9. A
    // value still at 0.5 therefore shows that the right click never reached the slider.
    knob.mouseDown (ferrox::test::makeMouseEvent (knob, { 190.0f, 20.0f }, juce::ModifierKeys::rightButtonModifier));
    knob.mouseUp (ferrox::test::makeMouseEvent (knob, { 190.0f, 20.0f }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_DOUBLE_EQ (knob.getValue(), 0.5);
    // Asserted rather than expected, because front() on an empty container is undefined.
    ASSERT_EQ (f.host.askedFor.size(), 1u);
    EXPECT_EQ (f.host.askedFor.front(), param.get());

    EXPECT_TRUE (ferrox::test::dismissOpenMenus()); // shown at once, asynchronously modal

    // A left click goes to the slider, which moves to the click on a linear slider.
    knob.mouseDown (ferrox::test::makeMouseEvent (knob, { 190.0f, 20.0f }, juce::ModifierKeys::leftButtonModifier));
    knob.mouseUp (ferrox::test::makeMouseEvent (knob, { 190.0f, 20.0f }, juce::ModifierKeys::leftButtonModifier));
    EXPECT_GT (knob.getValue(), 0.9);
    EXPECT_EQ (f.host.askedFor.size(), 1u);

    f.editor.removeChildComponent (&knob);
    f.editor.removeFromDesktop();
}
