/*
 * Builds a rotary knob through CanuckLNF, paints it into an image and checks single pixels,
 * alongside checks on the shared drawables and the shared look-and-feel. CanuckKnobFixture holds
 * look-and-feel, parameter and knob; a test sets values or size, paints, then samples the image by
 * radius and angle. The knob's value and the parameter's value are set apart, because the leaf
 * must follow the first and the arc the second. An image is a snapshot, so each change needs a new
 * paint before it can be checked.
 */
#include <thrum/processors/common/CanuckLNF.h>

#include <core/gui/HostContextTestHelpers.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Members initialise in declaration order: the knob is made from the look-and-feel and the
// parameter, so it must stay last. Destruction runs the other way and removes the knob first.
struct CanuckKnobFixture : ferrox::test::ProviderFixture
{
    CanuckKnobFixture()
    {
        prepare (*knob);
    }

    // Detaches the look-and-feel while it is still alive. The knob pointer is dereferenced here,
    // so a test that resets it must put another knob back before it ends.
    ~CanuckKnobFixture() { knob->setLookAndFeel (nullptr); }

    // Kept apart from the constructor so that a replacement knob can get the same setup. The 100 x
    // 100 size matters: pixelAt takes (50, 50) as the centre.
    void prepare (ModulatableSlider& slider)
    {
        slider.setLookAndFeel (&lookAndFeel);
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setRange (0.0, 1.0);
        slider.setSize (100, 100);
        slider.setColour (juce::Slider::trackColourId, trackColour);
        slider.setColour (juce::Slider::thumbColourId, thumbColour);
    }

    /** The knob's own value turns the leaf; the parameter's value is what the arc shows. */
    void setValues (double knobValue, float parameterValue)
    {
        // The knob's listeners are not told, so the two values can be set to different positions.
        knob->setValue (knobValue, juce::dontSendNotification);
        param->setValueNotifyingHost (parameterValue);
    }

    juce::Image paint() { return ferrox::test::paintIntoImage (*knob); }

    // The reference cast throws std::bad_cast if the look-and-feel made some other slider type.
    CanuckSlider& canuck() { return dynamic_cast<CanuckSlider&> (*knob); }

    /** A pixel at a radius from the 100 x 100 knob's centre, at an angle clockwise from 12 o'clock. */
    static juce::Colour pixelAt (const juce::Image& image, float radius, float degrees)
    {
        // Image y grows downwards, hence the minus before the cosine. Radius 44 at 90 degrees
        // gives pixel (94, 50).
        const auto radians = juce::degreesToRadians (degrees);
        return image.getPixelAt (juce::roundToInt (50.0f + radius * std::sin (radians)),
                                 juce::roundToInt (50.0f - radius * std::cos (radians)));
    }

    /** The arcs of a 100 x 100 knob (diameter 92) lie between radii 41.4 and 46. */
    static juce::Colour arcPixel (const juce::Image& image, float degrees) { return pixelAt (image, 44.0f, degrees); }

    /** Well inside the leaf's top lobe, 22 pixels out from the centre along the leaf's axis. */
    static juce::Colour leafPixel (const juce::Image& image, float degrees) { return pixelAt (image, 22.0f, degrees); }

    // The rectangle is the area to skip, so the result is the highest alpha outside it. The
    // default empty rectangle contains no pixel, and the whole image is scanned. A result of 0
    // means nothing was drawn there.
    static int maximumAlpha (const juce::Image& image, juce::Rectangle<int> outside = {})
    {
        int alpha = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (! outside.contains (x, y))
                    alpha = juce::jmax (alpha, (int) image.getPixelAt (x, y).getAlpha());
        return alpha;
    }

    static inline const juce::Colour trackColour { 0xff2040ff };
    static inline const juce::Colour thumbColour { 0xff20c020 };

    CanuckLNF lookAndFeel;
    std::unique_ptr<ferrox::FloatParameter> param = ferrox::test::makeFloatParameter ("drive", 0.0f);
    std::unique_ptr<ModulatableSlider> knob = lookAndFeel.createSlider (*param, provider);
};

// Alpha is compared as well, so a transparent pixel never matches an opaque colour. The channels
// promote to int before the subtraction, so a negative difference cannot wrap.
bool near (juce::Colour a, juce::Colour b, int tolerance = 12)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

const juce::Colour leafRed { CanuckSlider::leafColour };
} // namespace

TEST (CanuckLNF, MakesCanuckSlidersAndExistsOncePerProcess)
{
    CanuckKnobFixture fixture;
    EXPECT_NE (dynamic_cast<CanuckSlider*> (fixture.knob.get()), nullptr);

    const auto allocator = ferrox::getSharedLNFAllocator();
    auto* shared = CanuckLNF::getShared();
    ASSERT_NE (shared, nullptr);
    EXPECT_EQ (CanuckLNF::getShared(), shared);
    EXPECT_EQ (allocator->getLookAndFeel<CanuckLNF>(), shared);
    EXPECT_NE (dynamic_cast<ProcessorLNF*> (shared), nullptr);
}

TEST (CanuckSlider, KnobsShareOnePairOfDrawablesWhileAnyLives)
{
    CanuckKnobFixture fixture;
    auto second = fixture.lookAndFeel.createSlider (*fixture.param, fixture.provider);

    // Bound by reference on purpose: a copied shared_ptr would be one more owner, and the pair
    // could not expire with the last knob. It is not read again once the first knob is gone.
    const auto& assets = fixture.canuck().getAssets();
    ASSERT_NE (assets, nullptr);
    ASSERT_NE (assets->leaf, nullptr);
    ASSERT_NE (assets->shadow, nullptr);
    EXPECT_NE (assets->leaf.get(), assets->shadow.get());
    EXPECT_EQ (dynamic_cast<CanuckSlider&> (*second).getAssets(), assets);

    // Watches the pair without owning it, so expired() reports on the knobs alone.
    std::weak_ptr<CanuckSlider::CanuckKnobAssets> firstPair = assets;
    fixture.knob.reset();
    EXPECT_FALSE (firstPair.expired()) << "the second knob still holds them";
    second.reset();
    EXPECT_TRUE (firstPair.expired()) << "gone with the last knob";

    // Made after the first pair has expired, so this knob shows that the drawables are built again
    // and not handed out as null.
    auto third = fixture.lookAndFeel.createSlider (*fixture.param, fixture.provider);
    const auto& fresh = dynamic_cast<CanuckSlider&> (*third).getAssets();
    ASSERT_NE (fresh, nullptr);
    EXPECT_NE (fresh->leaf, nullptr);
    EXPECT_NE (fresh->shadow, nullptr);
    // Refills the fixture, whose destructor needs a knob to detach.
    fixture.knob = std::move (third);
    fixture.prepare (*fixture.knob);
}

TEST (CanuckSlider, LeafIsRedOverABlackShadow)
{
    CanuckKnobFixture fixture;
    fixture.setValues (0.5, 0.0f);
    const auto image = fixture.paint();

    EXPECT_TRUE (near (CanuckKnobFixture::leafPixel (image, 0.0f), leafRed)) << "upright in the middle";

    // The unpainted background also has black's RGB values but alpha 0, so only almost opaque
    // black pixels are counted.
    int shadowPixels = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (near (image.getPixelAt (x, y), juce::Colours::black, 8))
                ++shadowPixels;
    EXPECT_GT (shadowPixels, 0) << "the shadow shows below the leaf's lower edges";
}

TEST (CanuckSlider, LeafTurnsWithTheKnobsOwnValue)
{
    CanuckKnobFixture fixture;
    const auto& assets = fixture.canuck().getAssets();
    // Both drawables are expected to turn about the leaf's centre, so the shadow must not pivot on
    // a centre of its own.
    const auto centre = assets->leaf->getDrawableBounds().getCentre();

    struct Case
    {
        double value;
        float degrees;
    };
    for (const auto [value, degrees] : { Case { 0.0, -150.0f }, Case { 0.5, 0.0f }, Case { 1.0, 150.0f } })
    {
        EXPECT_NEAR (CanuckSlider::getLeafAngle (value), juce::degreesToRadians (degrees), 1.0e-6f);

        // The parameter stays at 0: the leaf follows the knob, not the modulated value.
        fixture.setValues (value, 0.0f);
        // Painted before the transforms are read, so they are checked as this frame left them.
        const auto image = fixture.paint();
        const auto expected = juce::AffineTransform::rotation (juce::degreesToRadians (degrees), centre.x, centre.y);
        for (const auto* drawable : { assets->leaf.get(), assets->shadow.get() })
        {
            const auto t = drawable->getTransform();
            // The entries mat02 and mat12 carry the translation, so they check the pivot; the
            // other four would match for a rotation about any point.
            for (const auto [actual, wanted] : { std::pair { t.mat00, expected.mat00 }, std::pair { t.mat01, expected.mat01 },
                                                 std::pair { t.mat02, expected.mat02 }, std::pair { t.mat10, expected.mat10 },
                                                 std::pair { t.mat11, expected.mat11 }, std::pair { t.mat12, expected.mat12 } })
                EXPECT_NEAR (actual, wanted, 1.0e-3f) << "value " << value;
        }

        // The top lobe points where the pointer would.
        const auto pointing = degrees < 0.0f ? degrees + 360.0f : degrees;
        // At value 0, -150 degrees becomes 210 and the sample is pixel (39, 69).
        EXPECT_TRUE (near (CanuckKnobFixture::leafPixel (image, pointing), leafRed)) << "value " << value;
    }

    // The counter-check: 210 degrees was red at value 0, and only because the leaf had turned
    // there.
    fixture.setValues (0.5, 0.0f);
    EXPECT_FALSE (near (CanuckKnobFixture::leafPixel (fixture.paint(), 210.0f), leafRed)) << "upright, nothing points to 210 degrees";
}

TEST (CanuckSlider, ValueArcFollowsTheModulatedValueClampedToTheTrack)
{
    CanuckKnobFixture fixture;
    const auto thumb = CanuckKnobFixture::thumbColour;
    const auto track = CanuckKnobFixture::trackColour;

    struct Case
    {
        float parameter;
        std::vector<float> thumbAt, trackAt;
    };
    // The sweep runs clockwise from 210 degrees over the top to 150, so 220 lies just after its
    // start and 140 just before its end. At 0.5 it stops at 12 o'clock: 340 is still filled, 20 is
    // not.
    const Case cases[] {
        { 0.0f, {}, { 220.0f, 300.0f, 30.0f, 140.0f } },
        { 0.5f, { 220.0f, 340.0f }, { 20.0f, 140.0f } },
        { 1.0f, { 220.0f, 300.0f, 30.0f, 140.0f }, {} },
    };
    // Only the rows for 0 and 1 set the two values apart; at 0.5 both are equal, and that row
    // checks the arc's length alone.
    for (const auto& c : cases)
    {
        // The knob's own value at the other end: the arc does not follow it.
        fixture.setValues (1.0 - c.parameter, c.parameter);
        const auto image = fixture.paint();
        for (const auto degrees : c.thumbAt)
            EXPECT_TRUE (near (CanuckKnobFixture::arcPixel (image, degrees), thumb)) << c.parameter << " at " << degrees;
        for (const auto degrees : c.trackAt)
            EXPECT_TRUE (near (CanuckKnobFixture::arcPixel (image, degrees), track)) << c.parameter << " at " << degrees;
        EXPECT_EQ (CanuckKnobFixture::arcPixel (image, 180.0f).getAlpha(), 0) << "the track is open at the bottom";
        EXPECT_FLOAT_EQ ((float) fixture.knob->getModulatedValue(), c.parameter) << "stored for the repaint timer";
    }

    // A slider range narrower than the parameter's puts the modulated value outside it.
    fixture.knob->setRange (0.25, 0.75);
    // Parameter 1.0 is (1.0 - 0.25) / 0.5 = 1.5 of the slider's range. Without the clamp the arc
    // would run on into the gap at 165 and 180 degrees.
    fixture.setValues (0.5, 1.0f);
    auto image = fixture.paint();
    EXPECT_TRUE (near (CanuckKnobFixture::arcPixel (image, 140.0f), thumb)) << "full arc, no further";
    EXPECT_EQ (CanuckKnobFixture::arcPixel (image, 180.0f).getAlpha(), 0);
    EXPECT_EQ (CanuckKnobFixture::arcPixel (image, 165.0f).getAlpha(), 0);

    // Parameter 0 is now -0.5 of the range, which unclamped would draw back from the start across
    // 195 degrees.
    fixture.setValues (0.5, 0.0f);
    image = fixture.paint();
    EXPECT_TRUE (near (CanuckKnobFixture::arcPixel (image, 220.0f), track)) << "empty arc";
    EXPECT_EQ (CanuckKnobFixture::arcPixel (image, 195.0f).getAlpha(), 0) << "nothing drawn backwards";
}

TEST (CanuckSlider, SmallKnobs)
{
    CanuckKnobFixture fixture;
    fixture.setValues (1.0, 1.0f);
    // One side of 15 is enough to suppress drawing, however long the other is.
    for (const auto [w, h] : { std::pair { 100, 15 }, std::pair { 15, 100 }, std::pair { 15, 15 } })
    {
        fixture.knob->setSize (w, h);
        EXPECT_EQ (CanuckKnobFixture::maximumAlpha (fixture.paint()), 0) << w << " x " << h;
    }

    // 16 x 16: arcs of diameter 8 around (8, 8), a leaf of side 6 inside them.
    fixture.knob->setSize (16, 16);
    const auto image = fixture.paint();
    // Needed first, since a blank image would also pass the next check. The skipped box covers
    // pixels 4 to 11 on both axes.
    EXPECT_GT (CanuckKnobFixture::maximumAlpha (image), 0);
    EXPECT_EQ (CanuckKnobFixture::maximumAlpha (image, { 4, 4, 8, 8 }), 0) << "nothing outside the arc box";
}

TEST (CanuckSlider, DisabledKnobIsDrawnAtFortyPercent)
{
    CanuckKnobFixture fixture;
    fixture.setValues (0.5, 0.5f);
    auto image = fixture.paint();
    EXPECT_EQ (CanuckKnobFixture::maximumAlpha (image), 255);

    juce::Component parent;
    // The parent does not own the knob; the fixture still does.
    parent.addAndMakeVisible (*fixture.knob);
    // A component counts as disabled when its parent is, so the knob's own flag is left untouched.
    parent.setEnabled (false);
    image = fixture.paint();
    // The value arc ends at 12 o'clock, so 60 degrees shows the track alone: 0.4 * 255 = 102.
    EXPECT_NEAR (CanuckKnobFixture::arcPixel (image, 60.0f).getAlpha(), 102, 2) << "track arc";
    EXPECT_NEAR (CanuckKnobFixture::arcPixel (image, 300.0f).getAlpha(), 163, 4) << "value arc at 0.4 over the track at 0.4";
    // The leaf at 0.4 over its shadow at 0.4: 1 - 0.6 * 0.6 of full alpha at most.
    EXPECT_NEAR (CanuckKnobFixture::leafPixel (image, 0.0f).getAlpha(), 163, 4);
    // Two layers give 0.64 * 255 = 163, plus rounding. A third layer at 0.4 would reach about 200
    // and fail.
    EXPECT_LE (CanuckKnobFixture::maximumAlpha (image), 167);
    parent.removeChildComponent (fixture.knob.get());
}
