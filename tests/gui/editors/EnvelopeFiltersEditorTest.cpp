#include "EditorTestFixture.h"

#include <thrum/processors/other/CryBaby.h>
#include <thrum/processors/other/EnvelopeFilter.h>

namespace
{
/** A real processor in the graph, and its editor at the default board size. */
template <typename Processor>
struct RealProcessorEditorTest : ferrox::test::EditorTest
{
    RealProcessorEditorTest()
    {
        auto owned = std::make_unique<Processor> (&undoManager);
        processor = owned.get();
        chain.addProcessor (std::move (owned));
        editor = std::make_unique<ProcessorEditor> (*processor, chain, hostContext);
        editor->setSize (270, 180);
    }

    Processor* processor = nullptr;
    std::unique_ptr<ProcessorEditor> editor;
};

using CryingChildEditorTest = RealProcessorEditorTest<CryBaby>;
using EnvelopeFilterEditorTest = RealProcessorEditorTest<EnvelopeFilter>;

juce::StringArray namesOf (const juce::OwnedArray<juce::Slider>& sliders)
{
    juce::StringArray names;
    for (auto* slider : sliders)
        names.add (slider->getName());
    return names;
}

/** The real knob a stand-in slider holds among its children. */
ModulatableSlider* innerKnob (juce::Slider* standIn)
{
    for (auto* child : standIn->getChildren())
        if (auto* knob = dynamic_cast<ModulatableSlider*> (child))
            return knob;
    return nullptr;
}

void setPlain (BaseProcessor& processor, const juce::String& id, float value)
{
    auto* param = processor.getVTS().getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}
} // namespace

/** The wah's attack, release and depth knobs are its own sliders, placed ahead of the "Freq" knob. */
TEST_F (CryingChildEditorTest, CustomSlidersReplaceTheirKnobsAndComeFirst)
{
    auto& knobs = editor->getKnobs();
    EXPECT_EQ (knobs.getBoxes().size(), 0);
    EXPECT_EQ (knobs.getButtons().size(), 0) << "\"direct_control\" lives in the popup menu";
    EXPECT_EQ (namesOf (knobs.getSliders()), juce::StringArray ({ "Attack", "Release", "Depth", "Freq" }));

    const auto& sliders = knobs.getSliders();
    for (int i = 0; i < 3; ++i)
    {
        auto* knob = innerKnob (sliders[i]);
        ASSERT_NE (knob, nullptr) << "the real knob inside";
        EXPECT_EQ (knob->getBounds(), sliders[i]->getLocalBounds());
        EXPECT_TRUE (knob->isEnabled());
    }

    // Direct control leaves the follower without effect: its knobs and the depth grey out.
    setPlain (*processor, "direct_control", 1.0f);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE (innerKnob (sliders[i])->isEnabled()) << i;
    setPlain (*processor, "direct_control", 0.0f);
    EXPECT_TRUE (innerKnob (sliders[0])->isEnabled());
}

/** One knob place shows the sensitivity, or the "Freq. Mod" knob in direct control. */
TEST_F (EnvelopeFilterEditorTest, ControlSliderSwitchesWithDirectControl)
{
    auto& knobs = editor->getKnobs();
    EXPECT_EQ (knobs.getBoxes().size(), 1) << "the filter type";
    EXPECT_EQ (namesOf (knobs.getSliders()), juce::StringArray ({ "Resonance", "Freq.", "Speed", "Sensitivity" }));

    setPlain (*processor, "direct_control", 1.0f);
    EXPECT_EQ (knobs.getSliders().getLast()->getName(), "Freq. Mod");
    setPlain (*processor, "direct_control", 0.0f);
    EXPECT_EQ (knobs.getSliders().getLast()->getName(), "Sensitivity");
}
