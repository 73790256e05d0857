/*
 * Saves a plug-in state holding a Tremolo, rewrites the version stored in it and checks which
 * v1_wave value each reload gives. States marked 1.1.7 or without a version must come back with 1;
 * those marked 1.1.8 or left as saved keep their 0.
 */
#include <gtest/gtest.h>

#include <thrum/graph/ProcessorChain.h>
#include <thrum/plugin/ThrumPlugin.h>

namespace
{
float v1WaveOfTheTremolo (Thrum& plugin)
{
    for (const auto& processor : plugin.getProcChain().getProcessors())
        if (processor->getName() == "Tremolo")
            return processor->getVTS().getRawParameterValue ("v1_wave")->load();
    // Reports the failure without leaving the function; -1 matches no expected value.
    ADD_FAILURE() << "no Tremolo in the graph";
    return -1.0f;
}

/** Only states older than the wave's second version get the first wave: what this build saves reloads as it was. */
TEST (ModulationInPlugin, TheWaveGateFiresOnOldStatesOnly)
{
    juce::MemoryBlock saved;
    {
        Thrum plugin;
        plugin.prepareToPlay (48000.0, 512);
        auto& chain = plugin.getProcChain();
        chain.addProcessor (chain.getProcStore().createProcByName ("Tremolo"));
        // The saved value must be 0, so that a 1 after reloading can only come from the version
        // gate.
        ASSERT_EQ (v1WaveOfTheTremolo (plugin), 0.0f);
        plugin.getStateInformation (saved);
    }

    struct Case
    {
        const char* version; // null: the attribute removed
        float v1Wave;
    };
    for (const auto& c : { Case { "", 0.0f }, Case { "1.1.7", 1.0f }, Case { "1.1.8", 0.0f }, Case { nullptr, 1.0f } })
    {
        // The null test comes first because the next one reads the string's first character.
        SCOPED_TRACE (c.version == nullptr ? "no version" : (*c.version == 0 ? "as saved" : c.version));
        auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        ASSERT_NE (xml, nullptr);
        if (c.version == nullptr)
            xml->removeAttribute ("state_plugin_version");
        else if (*c.version != 0)
            xml->setAttribute ("state_plugin_version", c.version);
        juce::MemoryBlock state;
        juce::AudioProcessor::copyXmlToBinary (*xml, state);

        Thrum restored;
        restored.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (v1WaveOfTheTremolo (restored), c.v1Wave);
    }
}
} // namespace
