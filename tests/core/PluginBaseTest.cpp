/*
 * Checks what PluginBase gives a plugin that supplies only a name, a parameter layout, an audio
 * hook and a null editor. MinimalPlugin is that plugin, and each test that needs one builds its
 * own, so no state carries over between tests. Audio enters through processBlock, which must reach
 * the processAudioBlock hook with denormal flushing switched on and put the register back
 * afterwards. Saved state travels as a binary block from one instance into a second one. The rest
 * are direct queries about bus layouts, programs, fixed host answers and wrapper names.
 */
#include <thrum/core/PluginBase.h>

#include <gtest/gtest.h>

#include <xmmintrin.h>

namespace
{
class MinimalPlugin : public ferrox::PluginBase<MinimalPlugin>
{
public:
    static constexpr const char* pluginName = "Minimal";

    static ParameterList buildParameterLayout()
    {
        ParameterList params;
        // The range 0 to 1 makes the plain and the normalised value the same number. The default
        // 0.5 differs from the 0.25 used in the state test, so a restore that did nothing would be
        // noticed.
        params.push_back (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "gain", 1 }, "Gain", 0.0f, 1.0f, 0.5f));
        return params;
    }

    void processAudioBlock (juce::AudioBuffer<float>& buffer) override
    {
        // Records whether denormals are flushed inside the hook.
        flushedInside = _mm_getcsr() & 0x8040;
        // Halving leaves a trace in the audio: an input of 1.0 must come back as 0.5, which proves
        // the hook ran on the caller's buffer.
        buffer.applyGain (0.5f);
    }

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }

    // Starts at 0, so a hook that was never called cannot pass for one that ran with flushing on.
    unsigned int flushedInside = 0;
};

juce::AudioProcessor::BusesLayout makeLayout (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}
} // namespace

TEST (PluginBase, AcceptsMatchingMonoOrStereoLayoutsOnly)
{
    MinimalPlugin plugin;
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    EXPECT_TRUE (plugin.isBusesLayoutSupported (makeLayout (mono, mono)));
    EXPECT_TRUE (plugin.isBusesLayoutSupported (makeLayout (stereo, stereo)));
    EXPECT_FALSE (plugin.isBusesLayoutSupported (makeLayout (mono, stereo)));
    EXPECT_FALSE (plugin.isBusesLayoutSupported (makeLayout (stereo, mono)));
    // Equal input and output are not enough: 5.1 on both sides matches and is still refused.
    EXPECT_FALSE (plugin.isBusesLayoutSupported (makeLayout (juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create5point1())));

    // With no input bus at all the layout counts as a mismatch, even though its stereo output
    // alone would be acceptable.
    juce::AudioProcessor::BusesLayout noInput;
    noInput.outputBuses.add (stereo);
    EXPECT_FALSE (plugin.isBusesLayoutSupported (noInput));
}

TEST (PluginBase, WithoutAPresetManagerShowsOneUnnamedProgram)
{
    MinimalPlugin plugin;
    EXPECT_EQ (plugin.getPresetManager(), nullptr);
    EXPECT_EQ (plugin.getNumPrograms(), 1);
    EXPECT_EQ (plugin.getCurrentProgram(), 0);
    EXPECT_EQ (plugin.getProgramName (0), juce::String());
    // Without a manager the request is ignored, so the index stays at 0 and does not become 3.
    plugin.setCurrentProgram (3);
    EXPECT_EQ (plugin.getCurrentProgram(), 0);
}

TEST (PluginBase, AnswersTheFixedHostQueries)
{
    MinimalPlugin plugin;
    EXPECT_EQ (plugin.getName(), "Minimal");
    EXPECT_EQ (plugin.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (plugin.acceptsMidi());
    EXPECT_FALSE (plugin.producesMidi());
    // The answer is true although createEditor returns null here, so it does not depend on an
    // editor being created.
    EXPECT_TRUE (plugin.hasEditor());
    EXPECT_FALSE (plugin.supportsPresetLoad());
    EXPECT_EQ (plugin.getTotalNumInputChannels(), 2);
    EXPECT_EQ (plugin.getTotalNumOutputChannels(), 2);
}

TEST (PluginBase, FlushesDenormalsOnlyForTheDurationOfTheBlock)
{
    MinimalPlugin plugin;
    // Taken before the block so that the whole control register can be compared afterwards, not
    // just the two flush bits.
    const auto before = _mm_getcsr();

    juce::AudioBuffer<float> buffer (2, 4);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    juce::MidiBuffer midi;
    plugin.processBlock (buffer, midi);

    // Bit 15 (0x8000) is flush-to-zero and bit 6 (0x0040) is denormals-are-zero. Comparing with
    // the full mask demands both; one alone would give 0x8000 or 0x0040 and fail.
    EXPECT_EQ (plugin.flushedInside, 0x8040u);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 0), 0.5f);
    EXPECT_EQ (_mm_getcsr(), before);
}

TEST (PluginBase, StateIsTheParameterTreeAndOnlyAMatchingTreeIsRestored)
{
    MinimalPlugin source;
    source.paramTree.getParameter ("gain")->setValueNotifyingHost (0.25f);
    juce::MemoryBlock state;
    source.getStateInformation (state);

    // A second instance starts at the default 0.5, so 0.25 can only have come out of the state
    // block.
    MinimalPlugin restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FLOAT_EQ (restored.paramTree.getParameter ("gain")->getValue(), 0.25f);

    juce::MemoryBlock otherState;
    // This block is well-formed and decodes to XML, but its root tag is not the parameter tree's.
    // The refusal therefore has to come from comparing the tag, not from a decoding error.
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("Other"), otherState);
    restored.setStateInformation (otherState.getData(), (int) otherState.getSize());
    EXPECT_FLOAT_EQ (restored.paramTree.getParameter ("gain")->getValue(), 0.25f);
}

TEST (PluginBase, NamesItsWrapperType)
{
    using Processor = juce::AudioProcessor;
    EXPECT_EQ (ferrox::getWrapperTypeName (Processor::wrapperType_VST3, false), "VST3");
    EXPECT_EQ (ferrox::getWrapperTypeName (Processor::wrapperType_Undefined, false), "Undefined");
    // The flag matters only when the wrapper type is undefined: it turns "Undefined" into "CLAP",
    // while VST3 with the flag set stays "VST3".
    EXPECT_EQ (ferrox::getWrapperTypeName (Processor::wrapperType_Undefined, true), "CLAP");
    EXPECT_EQ (ferrox::getWrapperTypeName (Processor::wrapperType_VST3, true), "VST3");
    EXPECT_EQ (ferrox::getWrapperTypeName (Processor::wrapperType_AudioUnitv3, false), "AUv3");
    EXPECT_EQ (ferrox::getWrapperTypeName (Processor::wrapperType_LV2, false), "LV2");
    EXPECT_EQ (ferrox::getWrapperTypeName (static_cast<Processor::WrapperType> (42), false), juce::String());

    MinimalPlugin plugin;
    EXPECT_EQ (plugin.getWrapperTypeName(), "Undefined");
    // Set after construction and after a first query, so the name has to be worked out at each
    // call and not stored.
    plugin.is_clap = true;
    EXPECT_EQ (plugin.getWrapperTypeName(), "CLAP");
}
