/*
 * Checks the MIDI modulator's editor by painting it to an image and by clicking its real buttons.
 * The fixture builds one modulator with one editor, and sendController drives the modulator
 * through a graph block, so a test sees a message travel from the MIDI buffer into the painted
 * gauge. The expected text and needle position are worked out here from the editor's size, apart
 * from the needle's angle, which comes from MidiComp::angleFor. Button clicks need the message
 * loop, while parameter changes are checked straight after they are made.
 */
#include <processors/modulation/ModulationTestSupport.h>

#include <thrum/processors/modulation/MidiComp.h>
#include <thrum/processors/modulation/MidiModulator.h>

#include <core/gui/GuiTestHelpers.h>
#include <support/MessageLoop.h>

using namespace modulation_test;

namespace
{
constexpr int width = 400;
constexpr int height = 200;

/** A MIDI Modulator in a graph that feeds it controller messages, with its editor component. */
class MidiCompTest : public ModulationGraphTest
{
protected:
    MidiCompTest()
    {
        connect (modulator, 0, addSink(), 0);
        comp.setBounds (0, 0, width, height);
    }

    // Runs one block with a single controller message on channel 1 at sample 0. The buffer is
    // cleared afterwards so that the next block does not play the message again.
    void sendController (int number, int value)
    {
        midi.addEvent (juce::MidiMessage::controllerEvent (1, number, value), 0);
        runBlock();
        midi.clear();
    }

    /** Where the needle passes halfway out for a scale value: the pivot is the bottom centre. */
    static juce::Point<int> needleMiddle (float scaleValue, bool bipolar)
    {
        // At 400 by 200 the inset is 10 and the radius 200 - 60 - 5 = 135, with the pivot at (200,
        // 200). The point lies 67.5 pixels from the pivot, so an angle of 0 would put it straight
        // above.
        const auto inset = juce::roundToInt (0.05 * height);
        const auto radius = (float) (height - juce::roundToInt (0.3 * height) - juce::roundToInt (0.025 * height));
        const auto angle = MidiComp::angleFor (scaleValue, bipolar);
        const juce::Point<float> pivot { (float) (inset + (width - 2 * inset) / 2), (float) height };
        return (pivot + juce::Point<float> { 0.5f * radius * std::sin (angle), -0.5f * radius * std::cos (angle) }).roundToInt();
    }

    /** A click as the user makes it, delivered through the message loop. */
    static void click (juce::Button& button)
    {
        // triggerClick posts the click instead of running it at once, so the old state is read
        // first and the loop runs until the state differs. This suits only buttons whose toggle
        // state changes with a click.
        const auto before = button.getToggleState();
        button.triggerClick();
        EXPECT_TRUE (ferrox::test::runMessageLoopUntil ([&] { return button.getToggleState() != before; }));
    }

    static bool isNeedleRed (juce::Colour c) { return c.getRed() > 180 && c.getGreen() < 130 && c.getBlue() < 130; }

    /** The band above the gauge's top label: the controller number's text alone. */
    static juce::Image textBand (const juce::Image& image) { return image.getClippedImage ({ 110, 0, 180, 30 }); }

    /** The band as the number's text alone would paint it. */
    static juce::Image expectedTextBand (const juce::String& text)
    {
        // Painted at the editor's full size and cropped afterwards, so that the centred glyphs
        // fall on the same pixels as in the editor. The font height is 0.4 * 60 = 24 and the text
        // area is 40 rows high, of which the band keeps the top 30.
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        g.setColour (juce::Colour (0xFFFFFF00));
        g.setFont (0.4f * (float) juce::roundToInt (0.3 * height));
        g.drawFittedText (text, 0, 0, width, juce::roundToInt (0.2 * height), juce::Justification::centred, 1);
        return textBand (image);
    }

    static bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        // The bounds of a serve for both images, as the callers pass two bands cut by textBand.
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }

    // Declared before comp, which is built from it and must be destroyed first.
    MidiModulator* modulator = addReal<MidiModulator>();
    MidiComp comp { *modulator };
};
} // namespace

TEST_F (MidiCompTest, PaintsTheLearnedControllerNumber)
{
    EXPECT_TRUE (samePixels (textBand (ferrox::test::paintIntoImage (comp)), expectedTextBand ("CC 1")));

    click (comp.getLearnButton());
    ASSERT_TRUE (modulator->isLearning());
    // While learning, the first controller to arrive gives the modulator its number; the value 10
    // plays no part in that.
    sendController (74, 10);
    EXPECT_EQ (modulator->getControllerNumber(), 74);

    const auto band = textBand (ferrox::test::paintIntoImage (comp));
    EXPECT_TRUE (samePixels (band, expectedTextBand ("CC 74")));
    // Shows that the pixel comparison can tell two numbers apart, without which the match above
    // would prove little.
    EXPECT_FALSE (samePixels (band, expectedTextBand ("CC 1")));
}

TEST_F (MidiCompTest, TheNeedleShowsTheControllerValueOnEitherScale)
{
    struct Case
    {
        bool bipolar;
        int value;
        float scaleValue; // -1..1 when bipolar, else 0..1
    };
    // No case puts the needle upright, where its mirror image would be the needle itself. Bipolar
    // 95 gives 95 / 63.5 - 1, about 0.496, and unipolar 32 gives about 0.252.
    for (const auto& c : { Case { true, 127, 1.0f }, Case { true, 0, -1.0f }, Case { true, 95, 95.0f / 63.5f - 1.0f },
                           Case { false, 0, 0.0f }, Case { false, 127, 1.0f }, Case { false, 32, 32.0f / 127.0f } })
    {
        SCOPED_TRACE (testing::Message() << (c.bipolar ? "bipolar " : "unipolar ") << c.value);
        setParameter (*modulator, "bipolar", c.bipolar ? 1.0f : 0.0f);
        sendController (1, c.value);

        const auto image = ferrox::test::paintIntoImage (comp);
        const auto at = needleMiddle (c.scaleValue, c.bipolar);
        EXPECT_TRUE (isNeedleRed (image.getPixelAt (at.x, at.y))) << at.toString();

        // Mirrored about the vertical, the gauge holds no needle.
        const auto mirrored = juce::Point<int> { width - at.x, at.y };
        EXPECT_FALSE (isNeedleRed (image.getPixelAt (mirrored.x, mirrored.y))) << mirrored.toString();
    }
}

TEST_F (MidiCompTest, ButtonsLearnAndFollowTheBipolarSwitch)
{
    EXPECT_EQ (comp.getLearnButton().getBounds(), juce::Rectangle<int> (12, 12, 90, 30));
    EXPECT_EQ (comp.getBipolarButton().getBounds(), juce::Rectangle<int> (298, 12, 90, 30));

    EXPECT_TRUE (comp.getBipolarButton().getToggleState()); // bipolar by default
    // The button follows a change made from outside with no message loop in between; the click
    // below tests the other direction, from button to parameter.
    setParameter (*modulator, "bipolar", 0.0f);
    EXPECT_FALSE (comp.getBipolarButton().getToggleState());
    click (comp.getBipolarButton());
    EXPECT_EQ (modulator->getVTS().getRawParameterValue ("bipolar")->load(), 1.0f);

    click (comp.getLearnButton());
    EXPECT_TRUE (modulator->isLearning());
    click (comp.getLearnButton());
    EXPECT_FALSE (modulator->isLearning());
}

TEST_F (MidiCompTest, ClosingTheEditorEndsLearning)
{
    // A second editor on the same modulator, so that it can be destroyed while the fixture's own
    // stays open.
    auto second = std::make_unique<MidiComp> (*modulator);
    click (second->getLearnButton());
    ASSERT_TRUE (modulator->isLearning());
    second.reset();
    EXPECT_FALSE (modulator->isLearning());

    // With learning over, a foreign controller leaves the number at its default of 1.
    sendController (9, 100);
    EXPECT_EQ (modulator->getControllerNumber(), 1);
}
