// Loads every built plug-in bundle through JUCE's own VST3 hosting, as a DAW
// would: instantiate, list parameters, run audio, save and restore state.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace
{
struct Bundle
{
    const char* name;
    const char* path;
    const char* category;
    int numInputs;
    int numOutputs;
    /** Name of host parameters that stand for nothing until the plug-in binds them; they keep no value. */
    const char* unboundParameterName = nullptr;
};

void PrintTo (const Bundle& bundle, std::ostream* os) { *os << bundle.name; }

const Bundle bundles[] = {
    { "Thrum", THRUM_BUNDLE, "Fx|Distortion", 2, 2, "Blank" },
    { "Marrow", MARROW_BUNDLE, "Fx|Distortion", 2, 2 },
    { "Tallow", TALLOW_BUNDLE, "Fx|Distortion|Stereo", 2, 2 },
};

class HostTest : public ::testing::TestWithParam<Bundle>
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> load (juce::PluginDescription* descOut = nullptr)
    {
        const auto& bundle = GetParam();
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, bundle.path);
        if (types.size() != 1)
        {
            ADD_FAILURE() << bundle.path << ": expected one plug-in class, found " << types.size();
            return nullptr;
        }

        juce::String error;
        auto instance = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
        EXPECT_NE (instance, nullptr) << error;
        if (descOut != nullptr)
            *descOut = *types[0];
        return instance;
    }

    static void runBlocks (juce::AudioPluginInstance& plugin, int blocks, float amplitude)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (ch, i, amplitude * std::sin (0.05f * (float) (b * 512 + i)));
            plugin.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
        }
    }

    juce::VST3PluginFormat format;
};
} // namespace

TEST_P (HostTest, LoadsWithItsNameCategoryAndBuses)
{
    juce::PluginDescription desc;
    auto plugin = load (&desc);
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (desc.name, GetParam().name);
    EXPECT_EQ (desc.category, GetParam().category);
    EXPECT_EQ (plugin->getTotalNumInputChannels(), GetParam().numInputs);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), GetParam().numOutputs);
}

TEST_P (HostTest, ListsParametersAndProcessesAudio)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    for (auto* param : plugin->getParameters())
    {
        EXPECT_GE (param->getValue(), 0.0f);
        EXPECT_LE (param->getValue(), 1.0f);
        EXPECT_FALSE (param->getName (64).isEmpty());
    }

    plugin->enableAllBuses();
    plugin->prepareToPlay (48000.0, 512);
    runBlocks (*plugin, 20, 0.5f);
    plugin->releaseResources();
}

TEST_P (HostTest, SavesAndRestoresState)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);

    // Move every writable parameter away from its default, save, restore into
    // a fresh instance and compare.
    // The host's bypass switch is not part of a plug-in's state.
    for (auto* param : plugin->getParameters())
        if (param->isAutomatable() && param != plugin->getBypassParameter())
            param->setValueNotifyingHost (0.25f);

    // Some wrappers hand parameter changes to the plug-in only while it
    // processes, as a host does between edits and a save.
    runBlocks (*plugin, 1, 0.0f);

    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    EXPECT_GT (saved.getSize(), 0u);

    auto restored = load();
    ASSERT_NE (restored, nullptr);
    restored->prepareToPlay (48000.0, 512);
    restored->setStateInformation (saved.getData(), (int) saved.getSize());

    juce::MemoryBlock savedAgain;
    restored->getStateInformation (savedAgain);
    EXPECT_EQ (saved, savedAgain);

    // A plug-in may refuse a value (an unbound slot, a read-only meter), while
    // the host keeps the value it sent; restoring the saved state into the
    // original too makes both report what the plug-in really holds.
    plugin->setStateInformation (saved.getData(), (int) saved.getSize());

    const auto& a = plugin->getParameters();
    const auto& b = restored->getParameters();
    ASSERT_EQ (a.size(), b.size());
    for (int i = 0; i < a.size(); ++i)
    {
        // Read-only parameters (meters, a wrapper's buffer size and rate
        // readouts) are not part of the state.
        if (a[i] == plugin->getBypassParameter() || ! a[i]->isAutomatable())
            continue;
        if (GetParam().unboundParameterName != nullptr && a[i]->getName (64) == GetParam().unboundParameterName)
            continue;
        // A discrete parameter may round the host's 0.25 to its nearest step.
        const auto steps = a[i]->getNumSteps();
        const auto tolerance = a[i]->isDiscrete() && steps > 1 ? 0.5f / (float) (steps - 1) + 1.0e-6f : 1.0e-6f;
        EXPECT_NEAR (a[i]->getValue(), b[i]->getValue(), tolerance) << a[i]->getName (64);
    }

    runBlocks (*restored, 4, 0.5f);
}

INSTANTIATE_TEST_SUITE_P (Bundles, HostTest, ::testing::ValuesIn (bundles),
                          [] (const auto& suiteInfo) { return std::string (suiteInfo.param.name); });
