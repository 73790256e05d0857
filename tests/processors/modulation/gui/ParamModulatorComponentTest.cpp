/*
 * Checks the slider that shows one of two knobs, unipolar or bipolar, according to the modulator's
 * mode. The fixture binds the two modulation parameters to forwarding slots 1 and 2, lets the
 * processor create its component through the host-context provider, and adds it to a panel still
 * hidden. The tests then show it, change the mode parameter and look at the knobs, and also set
 * style, colours and size on the slider to see them reach both knobs. Teardown has a fixed order,
 * since components, forwarding slots and editor refer to one another.
 */
#include <processors/modulation/ModulationTestSupport.h>

#include <thrum/processors/common/ControlSlider.h>
#include <thrum/processors/modulation/ParamModulator.h>

#include <core/gui/HostContextTestHelpers.h>

using namespace modulation_test;

namespace
{
/** A Param Modulator's component in an editor with the plug-in's own host-context provider, as the board builds it. */
struct ParamModulatorComponentTest : ::testing::Test
{
    ParamModulatorComponentTest()
    {
        editor.setHostContext (&host);
        // Bound before the component exists, so that the provider can match the knobs to these
        // slots.
        plugin.forwardingParameters[1]->setForwardedParameter (processor.getVTS().getParameter ("unipolar_mod"), "Param Modulator: Modulation");
        plugin.forwardingParameters[2]->setForwardedParameter (processor.getVTS().getParameter ("bipolar_mod"), "Param Modulator: Modulation +/-");

        EXPECT_FALSE (processor.getCustomComponents (components, provider));
        EXPECT_EQ (components.size(), 1);
        slider = dynamic_cast<ControlSlider*> (components.getFirst());
        // Throws because a fatal gtest assertion cannot be used in a constructor, and the tests
        // would otherwise dereference null. An empty array ends up here too, as getFirst then
        // returns null.
        if (slider == nullptr)
            throw std::runtime_error ("expected a ControlSlider");
        // addChildComponent leaves the slider invisible, which the test of its name before showing
        // relies on.
        panel.addChildComponent (slider);
    }

    ~ParamModulatorComponentTest() override
    {
        // The components go first, while the processor, provider and editor they were built on
        // still exist. The slots are unbound next, because processor is declared after plugin and
        // so is destroyed before it. The editor lets go of host last, as host too is destroyed
        // before the editor.
        components.clear();
        plugin.unbindAll();
        editor.setHostContext (nullptr);
    }

    ModulatableSlider& unipolarKnob() { return slider->getKnobWhenOff(); }
    ModulatableSlider& bipolarKnob() { return slider->getKnobWhenOn(); }

    // Declared first so that this share is released after the components and the editor are gone.
    std::shared_ptr<ferrox::LNFAllocator> lookAndFeels = ferrox::getSharedLNFAllocator();
    ferrox::test::PluginWithForwarding plugin;
    ferrox::test::OverlayEditor editor { plugin };
    ferrox::test::FakeHostContext host;
    HostContextProvider provider { plugin, editor, plugin.vts, plugin.forwardingParameters };
    // Must outlive processor, which is given its address.
    juce::UndoManager undoManager;
    ParamModulator processor { &undoManager };
    juce::Component panel;
    juce::OwnedArray<juce::Component> components;
    // Not owned: it points into components and dangles once that array is cleared.
    ControlSlider* slider = nullptr;
};
} // namespace

TEST_F (ParamModulatorComponentTest, StandsForBothParametersUntilShown)
{
    // The board leaves out the knobs of both ids, each followed by "__".
    EXPECT_EQ (slider->getName(), "unipolar_mod__bipolar_mod__");
    EXPECT_FALSE (unipolarKnob().isVisible());
    EXPECT_FALSE (bipolarKnob().isVisible());

    // Each knob leads to the host parameter of its own slot, even while hidden.
    EXPECT_EQ (provider.getParameterIndexForComponent (unipolarKnob()), plugin.forwardingParameters[1]->getParameterIndex());
    EXPECT_EQ (provider.getParameterIndexForComponent (bipolarKnob()), plugin.forwardingParameters[2]->getParameterIndex());
}

TEST_F (ParamModulatorComponentTest, ShowsTheKnobAndNameOfTheModeAfterEveryChange)
{
    slider->setVisible (true); // bipolar by default
    EXPECT_TRUE (bipolarKnob().isVisible());
    EXPECT_FALSE (unipolarKnob().isVisible());
    EXPECT_EQ (slider->getName(), "Modulation +/-");

    // The mode starts as bipolar, so every step of this sequence is a real change.
    for (const auto bipolar : { false, true, false })
    {
        SCOPED_TRACE (bipolar);
        setParameter (processor, "bipolar_mode", bipolar ? 1.0f : 0.0f);
        EXPECT_EQ (bipolarKnob().isVisible(), bipolar);
        EXPECT_EQ (unipolarKnob().isVisible(), ! bipolar);
        EXPECT_EQ (slider->getName(), bipolar ? "Modulation +/-" : "Modulation");
    }

    // Shown again later, it reads the mode afresh.
    slider->setVisible (false);
    // The loop left the mode unipolar, so this change happens while the slider is hidden.
    setParameter (processor, "bipolar_mode", 1.0f);
    slider->setVisible (true);
    EXPECT_TRUE (bipolarKnob().isVisible());
    EXPECT_EQ (slider->getName(), "Modulation +/-");
}

TEST_F (ParamModulatorComponentTest, KnobsAreAttachedAndTakeTheSliderStyleAndColours)
{
    // The slider has not been shown yet: both knobs follow their parameters whatever their
    // visibility.
    setParameter (processor, "bipolar_mod", -0.4f);
    setParameter (processor, "unipolar_mod", 0.7f);
    EXPECT_NEAR (bipolarKnob().getValue(), -0.4, 1.0e-4);
    EXPECT_NEAR (unipolarKnob().getValue(), 0.7, 1.0e-4);

    slider->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 70, 18);
    slider->setBounds (25, 40, 90, 110);
    slider->setColour (juce::Slider::thumbColourId, juce::Colour (0xffd0e0f0));
    slider->setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xff405060));
    for (auto* knob : { &unipolarKnob(), &bipolarKnob() })
    {
        // Knob bounds are relative to the slider, so its position (25, 40) drops out and the size
        // remains.
        EXPECT_EQ (knob->getBounds(), juce::Rectangle<int> (0, 0, 90, 110));
        EXPECT_EQ (knob->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (knob->getTextBoxPosition(), juce::Slider::TextBoxBelow);
        EXPECT_EQ (knob->getTextBoxWidth(), 70);
        EXPECT_TRUE (knob->isTextBoxEditable());
        EXPECT_EQ (knob->findColour (juce::Slider::thumbColourId), juce::Colour (0xffd0e0f0));
        EXPECT_EQ (knob->findColour (juce::Slider::textBoxTextColourId), juce::Colour (0xff405060));
    }

    // The second argument means read-only, so true here must make the text boxes of the knobs
    // uneditable.
    slider->setTextBoxStyle (juce::Slider::TextBoxBelow, true, 70, 18);
    slider->setSize (60, 80);
    EXPECT_FALSE (unipolarKnob().isTextBoxEditable());
    EXPECT_EQ (bipolarKnob().getBounds(), juce::Rectangle<int> (0, 0, 60, 80));
}
