/*
 * Checks the Opto Detector's editor, which puts a level display above three columns of labels and
 * knobs for attack, release and skew. The fixture asks a real detector for its component and keeps
 * it in an owning array. The tests cover colours, knob type and the skew parameter, then the
 * layout and a paint with a filled display, and finally that the display, which belongs to the
 * detector, is released when the editor is deleted.
 */
#include <thrum/processors/other/OptoDetectorEditor.h>

#include <core/gui/GuiTestHelpers.h>
#include <core/gui/HostContextTestHelpers.h>

#include <gtest/gtest.h>

namespace
{
/** An Opto Detector's editor component, as the knob panel gets it. */
struct OptoDetectorEditorTest : ::testing::Test, ferrox::test::ProviderFixture
{
    OptoDetectorEditorTest()
    {
        EXPECT_FALSE (detector.getCustomComponents (components, provider));
        EXPECT_EQ (components.size(), 1);
        // This editor type is nested in Opto_Detector and is distinct from the one of the same
        // name in LevelDetective, so the cast must name this one.
        editorComponent = dynamic_cast<Opto_Detector::LevelDetectiveEditor*> (components.getFirst());
        if (editorComponent == nullptr)
            throw std::runtime_error ("expected the Opto Detector's LevelDetectiveEditor");
    }

    // The editor goes first, while the detector that owns its child display still exists.
    ~OptoDetectorEditorTest() override { components.clear(); }

    Opto_Detector detector;
    juce::OwnedArray<juce::Component> components;
    Opto_Detector::LevelDetectiveEditor* editorComponent = nullptr;
};
} // namespace

TEST_F (OptoDetectorEditorTest, StandsForItsThreeParametersWithOpticalKnobs)
{
    EXPECT_EQ (editorComponent->getName(), "attack__release__skew__");
    EXPECT_EQ (detector.getDisplay().getParentComponent(), editorComponent);
    // Black with alpha 0x54, 84 of 255, so about a third opaque: what lies behind the display
    // shows through.
    EXPECT_EQ (detector.getDisplay().backgroundColour.getARGB(), 0x54000000u);
    EXPECT_EQ (detector.getDisplay().traceColours[0].getARGB(), 0xFFDB7093u);
    EXPECT_EQ (detector.getDisplay().traceColours[1].getARGB(), 0xFFFFD700u);

    const char* texts[] = { "Attack", "Release", "Skew" };
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (texts[i]);
        EXPECT_EQ (editorComponent->getLabel (i).getText(), texts[i]);
        auto& knob = editorComponent->getKnob (i);
        // Casting a pointer gives null for another slider type, which fails the check instead of
        // throwing.
        EXPECT_NE (dynamic_cast<OptoSlider*> (&knob), nullptr);
        EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_FALSE (knob.isTextBoxEditable());
        EXPECT_EQ (knob.findColour (juce::Slider::thumbColourId).getARGB(), 0xFFDB7093u);
        EXPECT_EQ (knob.findColour (juce::Slider::textBoxHighlightColourId).getARGB(), 0x8CDB7093u);
    }

    // The knobs move the parameters.
    editorComponent->getKnob (2).setValue (-0.25, juce::sendNotificationSync);
    EXPECT_NEAR (detector.getVTS().getRawParameterValue ("skew")->load(), -0.25f, 1.0e-4f);
}

TEST_F (OptoDetectorEditorTest, LaysOutDisplayLabelsAndKnobsInThreeColumnsAndPaints)
{
    editorComponent->setBounds (0, 0, 300, 400);
    EXPECT_EQ (detector.getDisplay().getBounds(), juce::Rectangle<int> (0, 0, 300, 132));

    // Columns of 100, 100 and the rest; labels at 132 + 12, 46 high.
    const int columnX[] = { 0, 100, 200 };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (editorComponent->getLabel (i).getBounds(), juce::Rectangle<int> (columnX[i], 144, 100, 46));
        EXPECT_EQ (editorComponent->getKnob (i).getBounds(), juce::Rectangle<int> (columnX[i], 190, 100, 210));
        // This is the width asked for, not the width drawn: 120 is more than the knob's own 100.
        EXPECT_EQ (editorComponent->getKnob (i).getTextBoxWidth(), 120);
        EXPECT_EQ (editorComponent->getKnob (i).getTextBoxHeight(), 55);
        EXPECT_TRUE (editorComponent->getLabel (i).getFont().isBold());
        EXPECT_FLOAT_EQ (editorComponent->getLabel (i).getFont().getHeight(), 44.0f);
    }

    // Prepared first, then fed one second of samples at 48 kHz on both channels, so that the paint
    // below has traces to draw.
    detector.prepare (48000.0, 512);
    for (int n = 0; n < 48000; ++n)
    {
        detector.getDisplay().pushSample (0, std::sin (0.01f * (float) n));
        detector.getDisplay().pushSample (1, 0.5f);
    }
    const auto image = ferrox::test::paintIntoImage (*editorComponent);
    EXPECT_EQ (image.getWidth(), 300);
}

TEST_F (OptoDetectorEditorTest, TheDisplayOutlivesItsEditor)
{
    // Deleting the editor must detach the display without deleting it, as the next line still uses
    // it.
    components.clear();
    EXPECT_EQ (detector.getDisplay().getParentComponent(), nullptr);
}
