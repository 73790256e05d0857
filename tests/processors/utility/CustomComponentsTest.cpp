#include <support/ProcessorBench.h>

#include <thrum/core/gui/ModulatableSlider.h>
#include <thrum/processors/utility/CleanGain.h>
#include <thrum/processors/utility/Oscilloscope.h>
#include <thrum/processors/utility/ScopeComp.h>
#include <thrum/processors/utility/Tuner.h>
#include <thrum/processors/utility/TunerComp.h>

#include <core/gui/HostContextTestHelpers.h>

#include <gtest/gtest.h>

using namespace ferrox::test;

namespace
{
using ferrox::test::PluginWithForwarding;

/** An editor with the plug-in's own host-context provider, as a processor box gets it. */
struct EditorFixture
{
    EditorFixture() { editor.setHostContext (&host); }

    ~EditorFixture()
    {
        components.clear();
        plugin.unbindAll();
        editor.setHostContext (nullptr);
    }

    std::shared_ptr<ferrox::LNFAllocator> lookAndFeels = ferrox::getSharedLNFAllocator();
    PluginWithForwarding plugin;
    ferrox::test::OverlayEditor editor { plugin };
    ferrox::test::FakeHostContext host;
    HostContextProvider provider { plugin, editor, plugin.vts, plugin.forwardingParameters };
    juce::OwnedArray<juce::Component> components;
};

struct CleanGainComponentTest : ::testing::Test, EditorFixture
{
    CleanGainComponentTest()
    {
        // Bound the way the board binds a processor's knobs to host slots.
        plugin.forwardingParameters[1]->setForwardedParameter (gainParam(), "Clean Gain: Gain");
        plugin.forwardingParameters[2]->setForwardedParameter (extendedGainParam(), "Clean Gain: Extended Gain");
    }

    // The components hold attachments to the processor's parameters, and the
    // host slots are bound to them: both go before the processor does.
    ~CleanGainComponentTest() override
    {
        components.clear();
        plugin.unbindAll();
    }

    juce::RangedAudioParameter* gainParam() { return processor.getVTS().getParameter ("gain"); }
    juce::RangedAudioParameter* extendedGainParam() { return processor.getVTS().getParameter ("gain_extended"); }

    /** Creates the processor's components; returns its one gain slider with its two knobs. */
    juce::Slider& makeGainSlider()
    {
        EXPECT_FALSE (processor.getCustomComponents (components, provider));
        EXPECT_EQ (components.size(), 1);
        auto* slider = dynamic_cast<juce::Slider*> (components.getFirst());
        if (slider == nullptr)
            throw std::runtime_error ("expected a slider");
        // Besides its own (unused) text box the slider holds the two knobs, "gain" first.
        std::vector<ModulatableSlider*> knobs;
        for (auto* child : slider->getChildren())
            if (auto* knob = dynamic_cast<ModulatableSlider*> (child))
                knobs.push_back (knob);
        EXPECT_EQ (knobs.size(), 2u);
        if (knobs.size() != 2)
            throw std::runtime_error ("expected two knobs");
        gainKnob = knobs[0];
        extendedKnob = knobs[1];
        return *slider;
    }

    juce::UndoManager undoManager;
    CleanGain processor { &undoManager };
    ModulatableSlider* gainKnob = nullptr;
    ModulatableSlider* extendedKnob = nullptr;
};
} // namespace

TEST_F (CleanGainComponentTest, OneSliderNamedForBothGainsWithHiddenKnobsRegisteredWithTheHost)
{
    auto& slider = makeGainSlider();

    // The board leaves out the knobs of both ids, each followed by "__".
    EXPECT_EQ (slider.getName(), "gain__gain_extended__");
    EXPECT_FALSE (gainKnob->isVisible());
    EXPECT_FALSE (extendedKnob->isVisible());

    // Each knob stands, for the host, for the forwarding parameter bound to its parameter.
    EXPECT_EQ (provider.getParameterIndexForComponent (*gainKnob), plugin.forwardingParameters[1]->getParameterIndex());
    EXPECT_EQ (provider.getParameterIndexForComponent (*extendedKnob), plugin.forwardingParameters[2]->getParameterIndex());
    EXPECT_EQ (provider.getParameterIndexForComponent (slider), -1);
}

TEST_F (CleanGainComponentTest, KnobsAreAttachedToTheirParameters)
{
    makeGainSlider();
    EXPECT_DOUBLE_EQ (gainKnob->getMinimum(), -18.0);
    EXPECT_DOUBLE_EQ (gainKnob->getMaximum(), 18.0);
    EXPECT_DOUBLE_EQ (extendedKnob->getMinimum(), -60.0);
    EXPECT_DOUBLE_EQ (extendedKnob->getMaximum(), 30.0);

    setParameter (processor, "gain", 6.0f);
    setParameter (processor, "gain_extended", -24.0f);
    EXPECT_NEAR (gainKnob->getValue(), 6.0, 1.0e-4);
    EXPECT_NEAR (extendedKnob->getValue(), -24.0, 1.0e-4);

    // Turning a knob sets its parameter, as one undoable edit.
    extendedKnob->setValue (12.0, juce::sendNotificationSync);
    EXPECT_NEAR (extendedGainParam()->convertFrom0to1 (extendedGainParam()->getValue()), 12.0f, 1.0e-3f);
    EXPECT_NEAR (gainParam()->convertFrom0to1 (gainParam()->getValue()), 6.0f, 1.0e-3f);
}

TEST_F (CleanGainComponentTest, ShowsTheKnobThatExtendSelects)
{
    auto& slider = makeGainSlider();

    slider.setVisible (true);
    EXPECT_TRUE (gainKnob->isVisible());
    EXPECT_FALSE (extendedKnob->isVisible());
    EXPECT_EQ (slider.getName(), "Gain");

    setParameter (processor, "extend", 1.0f);
    EXPECT_FALSE (gainKnob->isVisible());
    EXPECT_TRUE (extendedKnob->isVisible());

    setParameter (processor, "extend", 0.0f);
    EXPECT_TRUE (gainKnob->isVisible());
    EXPECT_FALSE (extendedKnob->isVisible());
}

TEST_F (CleanGainComponentTest, ShownWithExtendOnStartsOnTheExtendedKnob)
{
    setParameter (processor, "extend", 1.0f);
    auto& slider = makeGainSlider();
    slider.setVisible (true);
    EXPECT_FALSE (gainKnob->isVisible());
    EXPECT_TRUE (extendedKnob->isVisible());
    EXPECT_EQ (slider.getName(), "Gain");
}

TEST_F (CleanGainComponentTest, KnobsTakeTheSliderAreaStyleAndEditableTextBox)
{
    auto& slider = makeGainSlider();
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, true, 70, 18);
    slider.setBounds (25, 40, 90, 110);

    for (auto* knob : { gainKnob, extendedKnob })
    {
        EXPECT_EQ (knob->getBounds(), juce::Rectangle<int> (0, 0, 90, 110));
        EXPECT_EQ (knob->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (knob->getTextBoxPosition(), juce::Slider::TextBoxBelow);
        EXPECT_EQ (knob->getTextBoxWidth(), 70);
        EXPECT_EQ (knob->getTextBoxHeight(), 18);
        EXPECT_TRUE (knob->isTextBoxEditable());
    }

    // A new size alone moves the knobs along.
    slider.setSize (60, 80);
    EXPECT_EQ (gainKnob->getBounds(), juce::Rectangle<int> (0, 0, 60, 80));
    EXPECT_EQ (extendedKnob->getBounds(), juce::Rectangle<int> (0, 0, 60, 80));
}

TEST_F (CleanGainComponentTest, KnobsTakeTheSliderTextAndThumbColours)
{
    auto& slider = makeGainSlider();
    const std::pair<int, juce::uint32> colours[] = {
        { juce::Slider::textBoxOutlineColourId, 0xff102030 },
        { juce::Slider::textBoxTextColourId, 0xff405060 },
        { juce::Slider::textBoxBackgroundColourId, 0xff708090 },
        { juce::Slider::textBoxHighlightColourId, 0x80a0b0c0 },
        { juce::Slider::thumbColourId, 0xffd0e0f0 },
    };

    for (const auto& [colourID, argb] : colours)
    {
        slider.setColour (colourID, juce::Colour (argb));
        EXPECT_EQ (gainKnob->findColour (colourID), juce::Colour (argb)) << colourID;
        EXPECT_EQ (extendedKnob->findColour (colourID), juce::Colour (argb)) << colourID;
    }

    // Colours other than these five stay the knobs' own.
    slider.setColour (juce::Slider::trackColourId, juce::Colours::orange);
    EXPECT_FALSE (gainKnob->isColourSpecified (juce::Slider::trackColourId));
}

TEST_F (CleanGainComponentTest, ComponentsOutliveNothingTheyRegistered)
{
    makeGainSlider();
    auto* knob = gainKnob;
    components.clear();

    // The provider forgets deleted knobs instead of keeping dangling entries.
    EXPECT_EQ (provider.getParameterIndexForComponent (*knob), -1);

    // A second editor gets a fresh pair.
    makeGainSlider();
    EXPECT_EQ (provider.getParameterIndexForComponent (*gainKnob), plugin.forwardingParameters[1]->getParameterIndex());
}

namespace
{
struct AnalyserComponentTest : ::testing::Test, EditorFixture
{
    /**
        Adds the processor's components and checks they are one view of the
        given type, after the knobs, standing for no parameter and running the
        task while it exists.
    */
    template <typename View, typename Task>
    View* addRunningView (BaseProcessor& processor, Task& task, juce::OwnedArray<juce::Component>& views)
    {
        EXPECT_FALSE (task.getShouldBeRunning());
        const auto numBefore = views.size();
        EXPECT_FALSE (processor.getCustomComponents (views, provider));
        EXPECT_EQ (views.size(), numBefore + 1);
        auto* view = dynamic_cast<View*> (views.getLast());
        if (view == nullptr)
            throw std::runtime_error ("unexpected view type");
        EXPECT_TRUE (view->getName().isEmpty()); // so the board leaves every knob in place
        EXPECT_EQ (provider.getParameterIndexForComponent (*view), -1);
        EXPECT_TRUE (task.getShouldBeRunning());
        return view;
    }
};
} // namespace

TEST_F (AnalyserComponentTest, OscilloscopeAddsOneViewThatRunsItsTaskAndSizesItsTrace)
{
    Oscilloscope scope (nullptr);
    juce::OwnedArray<juce::Component> views; // views go before the processor they show
    scope.prepare (48000.0, 512);
    auto& task = scope.getScopeTask();
    auto* view = addRunningView<ScopeComp> (scope, task, views);

    // The view's size becomes the trace's area: a reset draws the flat line across its middle.
    view->setBounds (10, 20, 200, 80);
    scope.inputConnectionChanged (0, true);
    EXPECT_EQ (task.getPath().getBounds(), juce::Rectangle<float> (0.0f, 40.0f, 200.0f, 0.0f));

    views.clear();
    EXPECT_FALSE (task.getShouldBeRunning());
}

TEST_F (AnalyserComponentTest, TunerAddsOneViewThatRunsItsTask)
{
    Tuner tuner (nullptr);
    juce::OwnedArray<juce::Component> views; // views go before the processor they show
    tuner.prepare (48000.0, 512);
    auto& task = tuner.getTunerTask();
    addRunningView<TunerComp> (tuner, task, views);

    views.clear();
    EXPECT_FALSE (task.getShouldBeRunning());
}
