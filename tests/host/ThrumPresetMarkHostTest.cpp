// The current preset's modified mark as a host finds it in the saved state:
// a fresh instance is unmodified, with or without its editor; a parameter
// change from the host marks it; a program change clears it.
#include "ThrumHostFixture.h"

namespace
{
using ferrox::test::ThrumHostTest;

class ThrumPresetMarkHostTest : public ThrumHostTest
{
protected:
    /** The saved state's "preset_dirty" ("" without a current preset) and the current preset's name. */
    std::pair<juce::String, juce::String> presetMark()
    {
        juce::MemoryBlock saved;
        plugin->getStateInformation (saved);
        const auto state = ferrox::test::thrumStateOf (saved);
        const auto* presetState = state != nullptr ? state->getChildByName ("Preset_State") : nullptr;
        if (presetState == nullptr)
            return {};
        const auto* preset = presetState->getChildByName ("Preset");
        return { presetState->getStringAttribute ("preset_dirty"), preset != nullptr ? preset->getStringAttribute ("name") : "" };
    }

    /** Lets the plug-in's message thread (its own, in this host) catch up. */
    std::pair<juce::String, juce::String> presetMarkOnceSettled (const juce::String& expectedDirty)
    {
        ferrox::test::runMessageLoopUntil ([&] { return presetMark().first == expectedDirty; }, 3000);
        return presetMark();
    }

    using Mark = std::pair<juce::String, juce::String>;
};
} // namespace

TEST_F (ThrumPresetMarkHostTest, AFreshInstanceIsUnmodifiedWithOrWithoutItsEditor)
{
    EXPECT_EQ (presetMark(), (Mark { "0", "Default" }));

    plugin->prepareToPlay (ferrox::test::sampleRate, ferrox::test::blockSize);
    run (2, 4);
    EXPECT_EQ (presetMarkOnceSettled ("1"), (Mark { "0", "Default" }));

    ASSERT_TRUE (plugin->hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    run (2, 4);
    EXPECT_EQ (presetMarkOnceSettled ("1"), (Mark { "0", "Default" }));
    editor.reset();
}

TEST_F (ThrumPresetMarkHostTest, AHostParameterChangeMarksThePresetAndAProgramChangeClearsIt)
{
    plugin->prepareToPlay (ferrox::test::sampleRate, ferrox::test::blockSize);

    // A project with a Clean Gain whose gain is the host's first forwarding parameter.
    juce::MemoryBlock fresh;
    plugin->getStateInformation (fresh);
    const auto project = ferrox::test::withGraph (fresh, "<proc_chain>"
                                                         "<Clean_Gain><Parameters x_pos=\"0.5\" y_pos=\"0.5\" forwarding_params_slot_index=\"0\"/>"
                                                         "<port_0 connection_0=\"-1\" connection_end_0=\"0\"/></Clean_Gain>"
                                                         "<Input><Parameters/><port_0 connection_0=\"0\" connection_end_0=\"0\"/></Input>"
                                                         "<Output><Parameters/></Output></proc_chain>");
    ASSERT_GT (project.getSize(), 0u);
    plugin->setStateInformation (project.getData(), (int) project.getSize());
    EXPECT_EQ (presetMarkOnceSettled ("1"), (Mark { "0", "Default" }));

    auto* forwarded = param ("forward_param_0");
    ASSERT_NE (forwarded, nullptr);
    forwarded->setValueNotifyingHost (0.8f);
    run (2, 2);
    EXPECT_EQ (presetMarkOnceSettled ("1"), (Mark { "1", "Default" }));

    plugin->setCurrentProgram (1);
    EXPECT_EQ (plugin->getCurrentProgram(), 1);
    EXPECT_EQ (presetMarkOnceSettled ("0"), (Mark { "0", plugin->getProgramName (1) }));
}
