/*
 * Sums up to four audio inputs into one output, each scaled by its own smoothed decibel gain. The
 * constructor caches the parameter pointers, prepare sizes the gains and accumulators, and
 * processAudio adds the connected inputs into a mono or stereo accumulator. Output slot 0 receives
 * a pointer to the accumulator, the caller's buffer or, when bypassed, an input. Inputs are scaled
 * in place, so processing changes their buffers.
 */
#include "Mixer.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>

namespace
{
// The layout and the constructor's lookup both build IDs here. IDs count from 0 and shown names
// from 1: port 0 is "gain0" and "Channel 1".
juce::String getGainParamID (int port) { return "gain" + juce::String (port); }

ParameterList createMixerLayout()
{
    ParameterList params;
    createOnOffParameter (params, true);
    for (int port = 0; port < Mixer::numMixerInputs; ++port)
        ferrox::ParamUtils::createGainDBParameter (params, { getGainParamID (port), 0 }, "Channel " + juce::String (port + 1), -18.0f, 18.0f, 0.0f, -1000.0f);
    return params;
}
} // namespace

Mixer::Mixer (juce::UndoManager* undoManager)
    : UtilityProcessor ("Mixer", createMixerLayout(), PortTypeList::uniform (numMixerInputs, PortType::Audio), PortTypeList { PortType::Audio }, undoManager)
{
    for (int port = 0; port < numMixerInputs; ++port)
    {
        gainDBParams[(size_t) port] = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter (getGainParamID (port)));
        // processAudio reads through these pointers unchecked, so each ID must name a
        // FloatParameter; a failed cast gives null.
        jassert (gainDBParams[(size_t) port] != nullptr);
    }

    uiOptions.backgroundColour = juce::Colour { 0xFF717171 };
    uiOptions.powerColour = juce::Colour { 0xFFFFFF00 };
    uiOptions.description = "Mixes together four input channels.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
}

juce::String Mixer::getPortName (int portIndex, bool isInput) const
{
    if (isInput && portIndex >= 0 && portIndex < numMixerInputs)
        return "Channel " + juce::String (portIndex + 1) + " Input";
    return BaseProcessor::getPortName (portIndex, isInput);
}

void Mixer::prepare (double sampleRate, int samplesPerBlock)
{
    for (auto& gain : gains)
    {
        gain.prepare ({ sampleRate, (juce::uint32) samplesPerBlock, 2 });
        gain.setRampDurationSeconds (0.01);
    }
    // Reserving a full block here lets the resizing in processAudio reuse the memory for blocks up
    // to samplesPerBlock.
    monoAccumulator.setSize (1, samplesPerBlock);
    stereoAccumulator.setSize (2, samplesPerBlock);
}

void Mixer::processAudio (juce::AudioBuffer<float>& buffer)
{
    juce::AudioBuffer<float>* accumulator = nullptr;
    int numTaken = 0;

    for (int port = 0; port < numMixerInputs; ++port)
    {
        auto& gain = gains[(size_t) port];
        // Set before the connection check, so an unplugged port's target still follows its
        // parameter; the ramp itself moves only in process. 0 dB gives 1, +18 dB about 7.94.
        gain.setGainLinear (juce::Decibels::decibelsToGain (gainDBParams[(size_t) port]->getCurrentValue(), -100.0f));

        if (! isInputConnected (port))
            continue;

        auto& input = getInputBuffer (port);
        const auto numChannels = input.getNumChannels();
        const auto numSamples = input.getNumSamples();
        if (accumulator == nullptr)
        {
            accumulator = numChannels == 2 ? &stereoAccumulator : &monoAccumulator;
            accumulator->setSize (numChannels, numSamples, false, false, true);
            accumulator->clear();
        }
        else if (accumulator == &monoAccumulator && numChannels == 2)
        {
            // A stereo input joins a mono sum: the sum so far goes to both sides.
            stereoAccumulator.setSize (2, numSamples, false, false, true);
            stereoAccumulator.copyFrom (0, 0, monoAccumulator, 0, 0, numSamples);
            stereoAccumulator.copyFrom (1, 0, monoAccumulator, 0, 0, numSamples);
            accumulator = &stereoAccumulator;
        }

        // addFrom skips a source flagged as clear, so the flag is dropped before the samples are
        // used.
        input.setNotClear();
        juce::dsp::AudioBlock<float> block { input };
        gain.process (juce::dsp::ProcessContextReplacing<float> { block });

        // A mono input feeds each accumulator channel: mono 0.2 plus stereo (0.1, 0.3) at 0 dB
        // gives (0.3, 0.5).
        for (int ch = 0; ch < accumulator->getNumChannels(); ++ch)
            accumulator->addFrom (ch, 0, input, numChannels == 1 ? 0 : ch, 0, numSamples);
        ++numTaken;
    }

    if (numTaken == 0)
    {
        buffer.clear();
        outputBufferSlot (0) = &buffer;
    }
    else if (numTaken == 1)
    {
        buffer.makeCopyOf (*accumulator, true);
        outputBufferSlot (0) = &buffer;
    }
    else
    {
        outputBufferSlot (0) = accumulator;
    }
}

void Mixer::processAudioBypassed (juce::AudioBuffer<float>& buffer)
{
    // Bypass forwards the lowest connected port alone, without gain or copy: with ports 1 and 3
    // connected, port 3 is dropped.
    for (int port = 0; port < numMixerInputs; ++port)
    {
        if (isInputConnected (port))
        {
            outputBufferSlot (0) = &getInputBuffer (port);
            return;
        }
    }

    buffer.clear();
    outputBufferSlot (0) = &buffer;
}

FERROX_PROCESSOR_FACTORY (Mixer);
