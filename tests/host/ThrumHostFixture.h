// The hosted Thrum bundle, loaded as a DAW loads it through JUCE's VST3
// hosting, with helpers to set parameters by text and to run blocks of audio.
#pragma once

#include "HostedState.h"

#include <support/MessageLoop.h>

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace ferrox::test
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

/** The VST3 parameter id JUCE's wrapper derives from a parameter's text id. */
inline juce::String vst3ParamID (const juce::String& paramID)
{
    return juce::String ((juce::uint32) paramID.hashCode() & 0x7fffffffu);
}

inline int referenceLatency (int order, bool linearPhase)
{
    using Filter = juce::dsp::Oversampling<float>::FilterType;
    juce::dsp::Oversampling<float> reference (2, (size_t) order, linearPhase ? Filter::filterHalfBandFIREquiripple : Filter::filterHalfBandPolyphaseIIR,
                                              true, true);
    reference.initProcessing (blockSize);
    return (int) reference.getLatencyInSamples();
}

inline float sineAt (int n, int channel) { return 0.25f * std::sin (0.03f * (float) n + 1.1f * (float) channel); }

class ThrumHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, THRUM_BUNDLE);
        ASSERT_EQ (types.size(), 1);

        juce::String error;
        plugin = format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
        ASSERT_NE (plugin, nullptr) << error;

        // The wrapper adds a bypass switch, a program switch (the presets are
        // the host's programs) and (for MIDI input) hidden, non-automatable
        // MIDI controller parameters of its own.
        for (auto* param : plugin->getParameters())
        {
            auto* hosted = dynamic_cast<juce::AudioPluginInstance::HostedParameter*> (param);
            if (hosted != nullptr && hosted->getParameterID() == wrapperProgramParameterID)
                programParameter = hosted;
            else if (param != plugin->getBypassParameter() && param->isAutomatable())
                params.push_back (hosted);
        }
    }

    juce::AudioPluginInstance::HostedParameter* param (const juce::String& id)
    {
        for (auto* p : params)
            if (p->getParameterID() == vst3ParamID (id))
                return p;
        ADD_FAILURE() << "no parameter " << id;
        return nullptr;
    }

    /** Sets a parameter from its text, as a host's text entry does. */
    void setFromText (const juce::String& id, const juce::String& text)
    {
        auto* p = param (id);
        p->setValueNotifyingHost (p->getValueForText (text));
    }

    void prepare (int numChannels)
    {
        const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        plugin->releaseResources(); // layouts change only while inactive
        ASSERT_TRUE (plugin->setBusesLayout (layout));
        plugin->prepareToPlay (sampleRate, blockSize);
    }

    /**
        The latency as the host sees it once the plug-in's report has arrived:
        the wrapper passes latency changes on from the message thread.
    */
    int hostLatency()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        return plugin->getLatencySamples();
    }

    /**
        Runs blocks of a continuing sine (or anything given) and returns the
        whole output. The first block carries the MIDI in midiForNextRun,
        which is then emptied.
    */
    juce::AudioBuffer<float> run (int numChannels, int numBlocks, bool bypassed = false)
    {
        juce::AudioBuffer<float> output (numChannels, numBlocks * blockSize);
        juce::AudioBuffer<float> block (numChannels, blockSize);
        juce::MidiBuffer midi;
        midi.swapWith (midiForNextRun);
        for (int b = 0; b < numBlocks; ++b)
        {
            for (int ch = 0; ch < numChannels; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    block.setSample (ch, i, sineAt (counter + i, ch));
            if (bypassed)
                plugin->processBlockBypassed (block, midi);
            else
                plugin->processBlock (block, midi);
            for (int ch = 0; ch < numChannels; ++ch)
                output.copyFrom (ch, b * blockSize, block, ch, 0, blockSize);
            counter += blockSize;
            midi.clear();
        }
        return output;
    }

    juce::VST3PluginFormat format;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::vector<juce::AudioPluginInstance::HostedParameter*> params;

    /** The VST3 wrapper's program-change parameter ('prst'), present when the plug-in has programs. */
    static constexpr const char* wrapperProgramParameterID = "1886548852";
    juce::AudioPluginInstance::HostedParameter* programParameter = nullptr;
    int counter = 0;

    /**
        MIDI for the first block of the next run(). JUCE's VST3 hosting hands
        controller messages to the plug-in as a VST3 host does: through the
        plug-in's MIDI mapping, as changes of its controller parameters.
    */
    juce::MidiBuffer midiForNextRun;
};
} // namespace ferrox::test
