// Loads every built plug-in bundle through JUCE's own VST3 hosting, as a DAW
// would: instantiate, list parameters, run audio, save and restore state.
#include <support/MessageLoop.h>
#include <support/X11Window.h>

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

    /** The indices of the parameters a host's generic controls set: those that hold a value of their own. */
    std::vector<int> parametersTheHostSets()
    {
        std::vector<int> indices;
        const auto plugin = load();
        if (plugin == nullptr)
            return indices;

        const auto& params = plugin->getParameters();
        for (int index = 0; index < params.size(); ++index)
        {
            const auto* param = params[index];
            const auto name = param->getName (64);
            if (param == plugin->getBypassParameter() || ! param->isAutomatable() || name == "Program")
                continue;
            if (GetParam().unboundParameterName != nullptr && name == GetParam().unboundParameterName)
                continue;
            indices.push_back (index);
        }
        return indices;
    }

    /**
        Eight blocks of a sine through the plug-in, after eight more from its
        state now: a change that a block hands over again (the host passes
        each value it set to the next block too) settles in the lead-in.
    */
    static juce::AudioBuffer<float> render (juce::AudioPluginInstance& plugin)
    {
        constexpr int leadIn = 8, numBlocks = 8;
        juce::AudioBuffer<float> output (2, numBlocks * 512);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int b = 0; b < leadIn + numBlocks; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (ch, i, 0.5f * std::sin (0.05f * (float) (b * 512 + i)));
            plugin.processBlock (buffer, midi);
            if (b >= leadIn)
                for (int ch = 0; ch < 2; ++ch)
                    output.copyFrom (ch, (b - leadIn) * 512, buffer, ch, 0, 512);
        }
        return output;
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

TEST_P (HostTest, AValueTheHostSetIsInAStateSavedAtOnce)
{
    // Hosts stop processing while idle: a value set through their generic
    // controls and saved before any audio block must be in the state.
    enum class Between { nothing, oneBlock, openEditor };
    for (const auto between : { Between::nothing, Between::oneBlock, Between::openEditor })
    {
        if (between == Between::openEditor && ferrox::test::screenSize().width == 0)
            continue; // no display: the editor cannot be opened

        for (const int index : parametersTheHostSets())
        {
            auto plugin = load();
            ASSERT_NE (plugin, nullptr);
            auto* param = plugin->getParameters()[index];

            // Away from the default, on one of a discrete parameter's steps.
            const auto steps = param->getNumSteps();
            auto value = param->getDefaultValue() < 0.5f ? 0.75f : 0.25f;
            if (param->isDiscrete() && steps > 1 && steps < 1000)
                value = std::round (value * (float) (steps - 1)) / (float) (steps - 1);
            const auto what = param->getName (64) + (between == Between::nothing ? "" : between == Between::oneBlock ? ", a block between" : ", editor open");

            std::unique_ptr<juce::AudioProcessorEditor> editor;
            if (between == Between::openEditor)
            {
                editor.reset (plugin->createEditorIfNeeded());
                ASSERT_NE (editor, nullptr);
                editor->addToDesktop (0);
                editor->setVisible (true);
                ferrox::test::runMessageLoopUntil ([] { return false; }, 100);
            }
            plugin->prepareToPlay (48000.0, 512);
            param->setValueNotifyingHost (value);
            if (between == Between::oneBlock)
                runBlocks (*plugin, 1, 0.0f);

            juce::MemoryBlock saved;
            plugin->getStateInformation (saved);
            editor.reset();

            auto restored = load();
            ASSERT_NE (restored, nullptr);
            restored->prepareToPlay (48000.0, 512);
            restored->setStateInformation (saved.getData(), (int) saved.getSize());
            EXPECT_NEAR (restored->getParameters()[index]->getValue(), value, 1.0e-4f) << what;

            // Both play alike from here: the restored instance holds what was
            // set. Some values (an oversampling factor) make an instance
            // rebuild part of itself on its own message thread, a few
            // milliseconds after the block that hands the value over.
            if (between == Between::oneBlock)
                runBlocks (*restored, 1, 0.0f);
            for (auto* instance : { plugin.get(), restored.get() })
            {
                instance->prepareToPlay (48000.0, 512);
                runBlocks (*instance, 1, 0.0f);
            }
            juce::Thread::sleep (200);
            const auto a = render (*plugin);
            const auto b = render (*restored);
            for (int ch = 0; ch < a.getNumChannels(); ++ch)
                for (int i = 0; i < a.getNumSamples(); ++i)
                    ASSERT_NEAR (a.getSample (ch, i), b.getSample (ch, i), 1.0e-5f) << what << ", channel " << ch << ", sample " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Bundles, HostTest, ::testing::ValuesIn (bundles),
                          [] (const auto& suiteInfo) { return std::string (suiteInfo.param.name); });
