/*
 * Paints an OptoSlider into an image and checks its ring, glow and pointer by sampling pixels at a
 * radius and angle. OptoKnobFixture builds the knob through OptoLNF and moves knob and parameter
 * together, so these tests do not tell which of the two drives the drawing. Tests change a value,
 * colour, size or enabled state and then paint again, since an image keeps the state it was
 * painted in. The ring and pointer sweep clockwise from 210 degrees over the top to 150.
 */
#include <thrum/processors/common/OptoLNF.h>

#include <core/gui/HostContextTestHelpers.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The knob is created from the look-and-feel and the parameter, so it must be declared after both.
// It is also destroyed before them.
struct OptoKnobFixture : ferrox::test::ProviderFixture
{
    OptoKnobFixture()
    {
        knob->setLookAndFeel (&lookAndFeel);
        knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        knob->setRange (0.0, 1.0);
        knob->setSize (100, 100);
    }

    // Runs before any member is destroyed, so the knob lets go of the look-and-feel while that
    // still exists.
    ~OptoKnobFixture() { knob->setLookAndFeel (nullptr); }

    // One number serves both because the slider's range of 0 to 1 equals the parameter's
    // normalised range.
    void setValue (float value)
    {
        param->setValueNotifyingHost (value);
        knob->setValue ((double) value, juce::dontSendNotification);
    }

    juce::Image paint() { return ferrox::test::paintIntoImage (*knob); }

    /** A pixel at a radius from the knob's centre, at an angle clockwise from 12 o'clock. */
    static juce::Colour pixelAt (const juce::Image& image, float radius, float degrees)
    {
        // The fixed centre (50, 50) holds for the 100 x 100 knob only; tests that resize it use
        // maximumAlpha instead. Radius 32 at 330 degrees gives pixel (34, 22).
        const auto radians = juce::degreesToRadians (degrees);
        return image.getPixelAt (juce::roundToInt (50.0f + radius * std::sin (radians)),
                                 juce::roundToInt (50.0f - radius * std::cos (radians)));
    }

    /** The ring of a 100 x 100 knob lies between radii 41.4 and 46. */
    static juce::Colour ringPixel (const juce::Image& image, float degrees) { return pixelAt (image, 44.0f, degrees); }

    // Returns 0 only if every pixel is fully transparent, which is how the tests recognise that
    // nothing was drawn.
    static int maximumAlpha (const juce::Image& image)
    {
        int alpha = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                alpha = juce::jmax (alpha, (int) image.getPixelAt (x, y).getAlpha());
        return alpha;
    }

    OptoLNF lookAndFeel;
    std::unique_ptr<ferrox::FloatParameter> param = ferrox::test::makeFloatParameter ("speed", 0.0f);
    std::unique_ptr<ModulatableSlider> knob = lookAndFeel.createSlider (*param, provider);
};

bool near (juce::Colour a, juce::Colour b, int tolerance = 10)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

// The fixture sets no track colour, so this is what the ring must show by default.
const juce::Colour trackGrey { 0xFF778899 };
} // namespace

TEST (OptoLNF, MakesOptoSliders)
{
    OptoKnobFixture fixture;
    EXPECT_NE (dynamic_cast<OptoSlider*> (fixture.knob.get()), nullptr);
}

TEST (OptoSlider, DrawsNothingBelowTheMinimumSize)
{
    OptoKnobFixture fixture;
    fixture.knob->setColour (juce::Slider::thumbColourId, juce::Colours::red);
    // Full value with an opaque thumb colour, so a knob that did draw would leave visible pixels.
    fixture.setValue (1.0f);
    for (const auto [w, h] : { std::pair { 15, 100 }, std::pair { 100, 15 }, std::pair { 8, 8 } })
    {
        fixture.knob->setSize (w, h);
        EXPECT_EQ (OptoKnobFixture::maximumAlpha (fixture.paint()), 0) << w << " x " << h;
    }

    // The limit is inclusive: 15 on either side draws nothing, 16 by 16 does.
    fixture.knob->setSize (16, 16);
    EXPECT_GT (OptoKnobFixture::maximumAlpha (fixture.paint()), 0);
}

TEST (OptoSlider, ValueRingAndGlowFollowTheValue)
{
    OptoKnobFixture fixture;
    // Looked up instead of written out, so the ring is compared with whatever thumb colour is in
    // force.
    const auto thumb = fixture.knob->findColour (juce::Slider::thumbColourId);

    fixture.setValue (0.0f);
    auto image = fixture.paint();
    for (const auto degrees : { 220.0f, 300.0f, 30.0f, 140.0f })
        EXPECT_TRUE (near (OptoKnobFixture::ringPixel (image, degrees), trackGrey)) << "empty ring at " << degrees;
    // Beyond the pointer's tail (towards 330 degrees at the maximum) only the glow draws.
    EXPECT_EQ (OptoKnobFixture::pixelAt (image, 32.0f, 330.0f).getAlpha(), 0) << "no glow";
    EXPECT_EQ (OptoKnobFixture::ringPixel (image, 180.0f).getAlpha(), 0) << "the ring is open at the bottom";

    fixture.setValue (1.0f);
    image = fixture.paint();
    for (const auto degrees : { 220.0f, 300.0f, 30.0f, 140.0f })
        EXPECT_TRUE (near (OptoKnobFixture::ringPixel (image, degrees), thumb)) << "full ring at " << degrees;
    // The gap is fully transparent at value 0, but here the glow may reach it, so a small alpha is
    // allowed.
    EXPECT_LT (OptoKnobFixture::ringPixel (image, 180.0f).getAlpha(), 8) << "only the glow's faint edge";
    // The same pixel was transparent at value 0, so its alpha now comes from the glow.
    const auto glow = OptoKnobFixture::pixelAt (image, 32.0f, 330.0f);
    EXPECT_GT (glow.getAlpha(), 20) << "the glow covers the knob";
    // Half of 255 is 127.5, hence the bound of 128.
    EXPECT_LT (glow.getAlpha(), 128) << "at half the thumb's alpha at most";

    // Halfway, the ring ends at the top.
    fixture.setValue (0.5f);
    image = fixture.paint();
    EXPECT_TRUE (near (OptoKnobFixture::ringPixel (image, 340.0f), thumb));
    EXPECT_TRUE (near (OptoKnobFixture::ringPixel (image, 20.0f), trackGrey));
}

TEST (OptoSlider, ThumbColourRecoloursThePointer)
{
    OptoKnobFixture fixture;
    fixture.setValue (0.0f); // pointer towards 210 degrees, no glow

    // On the pointer's shaft, 10 pixels from the centre towards its tail.
    fixture.knob->setColour (juce::Slider::thumbColourId, juce::Colours::red);
    // The pointer aims at 210 degrees, so its tail lies opposite at 30; the sample is pixel (55,
    // 41).
    EXPECT_TRUE (near (OptoKnobFixture::pixelAt (fixture.paint(), 10.0f, 30.0f), juce::Colours::red));

    // A second colour on the same knob shows that the pointer is recoloured on each change, not
    // just the first time.
    fixture.knob->setColour (juce::Slider::thumbColourId, juce::Colour (0xFF00FF00));
    const auto image = fixture.paint();
    EXPECT_TRUE (near (OptoKnobFixture::pixelAt (image, 10.0f, 30.0f), juce::Colour (0xFF00FF00)));
    // At 300 degrees the sample is at a right angle to the shaft. It must be empty, or the pointer
    // checks could pass on a filled disc.
    EXPECT_EQ (OptoKnobFixture::pixelAt (image, 10.0f, 210.0f + 90.0f).getAlpha(), 0) << "beside the pointer";

    fixture.setValue (1.0f);
    EXPECT_TRUE (near (OptoKnobFixture::ringPixel (fixture.paint(), 140.0f), juce::Colour (0xFF00FF00))) << "and the value ring";
}

TEST (OptoSlider, DisabledKnobIsDrawnAtReducedAlpha)
{
    OptoKnobFixture fixture;
    fixture.knob->setColour (juce::Slider::thumbColourId, juce::Colours::red);
    // At value 0 there is neither glow nor value ring to add alpha to the pixels checked below.
    fixture.setValue (0.0f);
    EXPECT_EQ (OptoKnobFixture::maximumAlpha (fixture.paint()), 255);

    // Disabling the parent disables the knob through the hierarchy; the fixture keeps ownership
    // throughout.
    juce::Component parent;
    parent.addAndMakeVisible (*fixture.knob);
    parent.setEnabled (false);
    const auto image = fixture.paint();
    EXPECT_NEAR (OptoKnobFixture::ringPixel (image, 300.0f).getAlpha(), 102, 2) << "rings at 0.4";

    // The pointer at 0.4 over its shadow at 0.3: 1 - 0.6 * 0.7 of full alpha.
    EXPECT_NEAR (OptoKnobFixture::pixelAt (image, 10.0f, 30.0f).getAlpha(), 148, 4);
    // The pointer over its shadow, 0.58 * 255 = 148, is the densest spot allowed, with 4 for
    // rounding.
    EXPECT_LE (OptoKnobFixture::maximumAlpha (image), 152);
    parent.removeChildComponent (fixture.knob.get());
}
