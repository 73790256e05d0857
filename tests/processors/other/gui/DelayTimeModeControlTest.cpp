/*
 * Checks the single control that stands for two Delay parameters in the knob panel: a note-value
 * box for time_tempo_sync and a knob for time_ms. The fixture takes the control from a real
 * DelayModule, finds both children inside it and adds it, still hidden, to a parent. The first
 * test switches tempo_sync and watches which child shows and what the control is called. The
 * second moves both children, then restyles the outer slider and expects the children to follow.
 */
#include <thrum/processors/other/DelayModule.h>

#include <core/gui/HostContextTestHelpers.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/** The Delay's time control, as the knob panel gets it, inside a parent that shows it. */
struct DelayTimeModeControlTest : ::testing::Test, ferrox::test::ProviderFixture
{
    DelayTimeModeControlTest()
    {
        EXPECT_TRUE (delay.getCustomComponents (components, provider)); // placed before the knobs
        EXPECT_EQ (components.size(), 1);
        control = dynamic_cast<juce::Slider*> (components.getFirst());
        // The EXPECT macros above don't stop the constructor, so the throw keeps a null pointer
        // from reaching the tests.
        if (control == nullptr)
            throw std::runtime_error ("expected the Delay's time control to be a slider");

        for (auto* child : control->getChildren())
        {
            if (auto* box = dynamic_cast<juce::ComboBox*> (child))
                rhythmBox = box;
            else if (auto* slider = dynamic_cast<juce::Slider*> (child))
                timeKnob = slider;
        }
        if (rhythmBox == nullptr || timeKnob == nullptr)
            throw std::runtime_error ("expected a note-value box and a time knob inside the control");

        parent.setBounds (0, 0, 400, 400);
        // Hidden at first, so that each test decides when the control is shown; the first one
        // reads its name before that.
        control->setVisible (false);
        parent.addChildComponent (*control);
    }

    ~DelayTimeModeControlTest() override
    {
        // The parent only detaches the control. The OwnedArray deletes it, while the delay and the
        // provider still exist.
        parent.removeAllChildren();
        components.clear();
    }

    void setTempoSync (bool on)
    {
        // Takes a normalised value, 0 or 1 for a switch. The tests look at the children straight
        // afterwards without running a message loop, so the change has to arrive within this call.
        delay.getVTS().getParameter ("tempo_sync")->setValueNotifyingHost (on ? 1.0f : 0.0f);
    }

    DelayModule delay;
    juce::OwnedArray<juce::Component> components;
    juce::Component parent;
    juce::Slider* control = nullptr;
    juce::ComboBox* rhythmBox = nullptr;
    juce::Slider* timeKnob = nullptr;
};
} // namespace

TEST_F (DelayTimeModeControlTest, ShowsTheNoteBoxOnlyWhileTempoSyncIsOnAndTheKnobOtherwise)
{
    // The panel leaves out the knobs of both parameters the control stands for.
    EXPECT_EQ (control->getName(), "time_tempo_sync__time_ms__");

    control->setVisible (true); // the mode follows the tree's value once shown
    EXPECT_FALSE (rhythmBox->isVisible());
    EXPECT_TRUE (timeKnob->isVisible());
    EXPECT_EQ (control->getName(), "Delay Time");

    setTempoSync (true);
    EXPECT_TRUE (rhythmBox->isVisible());
    EXPECT_FALSE (timeKnob->isVisible());
    EXPECT_EQ (control->getName(), "Delay Rhythm");

    setTempoSync (false);
    EXPECT_FALSE (rhythmBox->isVisible());
    EXPECT_TRUE (timeKnob->isVisible());
    EXPECT_EQ (control->getName(), "Delay Time");

    // Shown again after the value changed while hidden: the tree's value decides.
    control->setVisible (false);
    delay.getVTS().getParameter ("tempo_sync")->setValueNotifyingHost (1.0f);
    control->setVisible (true);
    EXPECT_TRUE (rhythmBox->isVisible());
    EXPECT_FALSE (timeKnob->isVisible());
}

TEST_F (DelayTimeModeControlTest, TheBoxAndKnobMoveTheirParametersAndFollowTheOuterSlidersLayout)
{
    auto* rhythm = delay.getVTS().getParameter ("time_tempo_sync");
    EXPECT_EQ (rhythmBox->getNumItems(), rhythm->getAllValueStrings().size());
    rhythmBox->setSelectedItemIndex (3, juce::sendNotificationSync);
    // Converts the normalised value back to the choice's index; rounding absorbs the float error
    // before the comparison with item 3.
    EXPECT_EQ ((int) std::round (rhythm->convertFrom0to1 (rhythm->getValue())), 3);

    timeKnob->setValue (250.0, juce::sendNotificationSync);
    EXPECT_NEAR (delay.getVTS().getRawParameterValue ("time_ms")->load(), 250.0f, 0.5f);

    control->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    control->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 77, 21);
    control->setBounds (0, 0, 200, 101);
    // The box sits centred across the width, 30 + 140 + 30 = 200, while the knob fills the whole
    // control.
    EXPECT_EQ (rhythmBox->getBounds(), juce::Rectangle<int> (30, 10, 140, 25));
    EXPECT_EQ (timeKnob->getBounds(), juce::Rectangle<int> (0, 0, 200, 101));
    EXPECT_EQ (timeKnob->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (timeKnob->getTextBoxWidth(), 77);
    EXPECT_EQ (timeKnob->getTextBoxHeight(), 21);
    EXPECT_TRUE (timeKnob->isTextBoxEditable());

    control->setColour (juce::Slider::textBoxTextColourId, juce::Colours::orange);
    control->setColour (juce::Slider::thumbColourId, juce::Colours::teal);
    // findColour doesn't search the parents unless asked to, so setting a colour on the outer
    // slider alone would not satisfy these lines.
    EXPECT_EQ (timeKnob->findColour (juce::Slider::thumbColourId), juce::Colours::teal);
    EXPECT_EQ (rhythmBox->findColour (juce::ComboBox::arrowColourId), juce::Colours::orange);
    EXPECT_EQ (rhythmBox->findColour (juce::ComboBox::textColourId), juce::Colours::orange);
}
