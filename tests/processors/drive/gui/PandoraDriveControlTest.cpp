/*
 * Exercises a custom knob bound to a processor's parameters, without the board that normally hosts
 * it. The fixture lets the processor create the knob into an owning array and keeps a raw pointer
 * beside it. Each test lends the knob to a local panel, shows it, which gives it its display name
 * and enabled state, and removes it again before the panel goes.
 */
#include <thrum/processors/common/OptoLNF.h>
#include <thrum/processors/drive/PandoraDrive.h>

#include <core/gui/HostContextTestHelpers.h>

#include <gtest/gtest.h>

namespace
{
/** Dedozid Ozore's drive knob, as the knob panel gets it. */
struct PandoraDriveControlTest : ::testing::Test, ferrox::test::ProviderFixture
{
    PandoraDriveControlTest()
    {
        EXPECT_FALSE (drive.getCustomComponents (components, provider)) << "placed after the standard controls";
        EXPECT_EQ (components.size(), 1);
        knob = dynamic_cast<OptoSlider*> (components.getFirst());
        // An EXPECT in a constructor doesn't stop the test; the throw does, so no test body meets
        // a null knob.
        if (knob == nullptr)
            throw std::runtime_error ("expected an optical knob");
    }

    ~PandoraDriveControlTest() override { components.clear(); }

    void setPlain (const juce::String& id, float value)
    {
        auto* param = drive.getVTS().getParameter (id);
        // The host-facing setter takes 0..1, so the plain value is converted first.
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    Pandora_Drive drive;
    juce::OwnedArray<juce::Component> components;
    OptoSlider* knob = nullptr;
};
} // namespace

TEST_F (PandoraDriveControlTest, StandsInForTheDriveKnobAndIsRenamedWhenShown)
{
    EXPECT_EQ (knob->getName(), "drive__") << "the board makes no knob of its own for \"drive\"";

    juce::Component panel;
    panel.setSize (200, 200);
    // Added without being shown, so that the later setVisible is a real change and triggers the
    // renaming.
    panel.addChildComponent (knob);
    knob->setBounds (0, 0, 120, 150);
    knob->setVisible (true);
    EXPECT_EQ (knob->getName(), "Drive");
    EXPECT_TRUE (knob->isEnabled());

    // The knob moves the parameter, and the parameter the knob.
    knob->setValue (0.2, juce::sendNotificationSync);
    EXPECT_NEAR (drive.getVTS().getRawParameterValue ("drive")->load(), 0.2f, 1.0e-4f);
    setPlain ("drive", 0.9f);
    EXPECT_NEAR (knob->getValue(), 0.9, 1.0e-4);

    // Styled as the board styles every knob.
    knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 100, 20);
    knob->setLookAndFeel (drive.getCustomLookAndFeel());
    const auto image = ferrox::test::paintIntoImage (*knob);
    EXPECT_EQ (image.getWidth(), 120);
    EXPECT_EQ (image.getHeight(), 150);
    // Of 120 x 150 = 18000 pixels, more than a ninth must be non-transparent, which an empty image
    // can't reach.
    int painted = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            painted += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    EXPECT_GT (painted, 2000) << "the knob draws itself";
    // The knob lives on in the fixture after this test body, so it lets go of the look and feel
    // and the panel here.
    knob->setLookAndFeel (nullptr);
    panel.removeChildComponent (knob);
}

TEST_F (PandoraDriveControlTest, IsDisabledWhileForbiddenModeIsOn)
{
    juce::Component panel;
    panel.addChildComponent (knob);
    knob->setVisible (true);
    ASSERT_TRUE (knob->isEnabled());

    setPlain ("forbidden", 1.0f);
    EXPECT_FALSE (knob->isEnabled());
    setPlain ("forbidden", 0.0f);
    EXPECT_TRUE (knob->isEnabled());

    // Shown again while the mode is on, it comes up disabled.
    setPlain ("forbidden", 1.0f);
    // Hidden first, because showing a component that is already visible changes nothing.
    knob->setVisible (false);
    knob->setVisible (true);
    EXPECT_FALSE (knob->isEnabled());
    EXPECT_EQ (knob->getName(), "Drive");
    panel.removeChildComponent (knob);
}
