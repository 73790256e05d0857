/*
 * Takes each audio block from the host's channels through gain and oversampling to the graph and
 * back. The steps share hostRateBuffer and change it in place, so they depend on their order:
 * selectOversampler, routeInput, applyInputGain, keepDryCopy, upsample, then after the graph
 * downsample, mixDryWet, applyOutputGain and copyToHost. Other state passes between steps in
 * members: keepDryCopy stores the samples and mix value that mixDryWet uses, and upsample stores
 * the block that the graph's result goes into. prepare has to run first, as it sizes the buffers
 * and sets the starting points of the ramps.
 */
#include "GraphIOStage.h"

namespace
{
constexpr int globalParameterVersionHint = 100;
} // namespace

void GraphIOStage::addParameters (ParameterList& params)
{
    ferrox::VariableOversampling<float>::addParameters (params,
                                                        oversamplingPrefix,
                                                        ferrox::OversamplingFactor::x2,
                                                        ferrox::OversamplingMode::MinPhase,
                                                        true);

    // The order of these names must match the ChannelMode values, because getChannelMode turns the
    // index straight into the enum.
    params.push_back (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { channelModeID, globalParameterVersionHint },
                                                                    "Mode",
                                                                    juce::StringArray { "Mono", "Stereo", "Left", "Right" },
                                                                    static_cast<int> (ChannelMode::Mono)));

    // Gains from -72 dB to +18 dB with 0 dB at the middle of the knob's travel.
    ferrox::ParamUtils::createGainDBParameter (params, { inputGainID, globalParameterVersionHint }, "In Gain", -72.0f, 18.0f, 0.0f, 0.0f);
    ferrox::ParamUtils::createGainDBParameter (params, { outputGainID, globalParameterVersionHint }, "Out Gain", -72.0f, 18.0f, 0.0f, 0.0f);
    ferrox::ParamUtils::createPercentParameter (params, { dryWetID, globalParameterVersionHint }, "Dry/Wet", 1.0f);
}

// The tree must already hold the parameters that addParameters creates. A lookup that fails, or
// finds a parameter of another type, leaves a null pointer.
GraphIOStage::GraphIOStage (juce::AudioProcessorValueTreeState& vts, LatencyCallback callback)
    : latencyCallback (std::move (callback)),
      oversampling (vts, oversamplingPrefix, true),
      channelModeValue (vts.getRawParameterValue (channelModeID)),
      inputGainParam (dynamic_cast<ferrox::FloatParameter*> (vts.getParameter (inputGainID))),
      outputGainParam (dynamic_cast<ferrox::FloatParameter*> (vts.getParameter (outputGainID))),
      mixParam (dynamic_cast<ferrox::FloatParameter*> (vts.getParameter (dryWetID)))
{
    jassert (channelModeValue != nullptr && inputGainParam != nullptr && outputGainParam != nullptr && mixParam != nullptr);
}

GraphIOStage::~GraphIOStage() = default;

float GraphIOStage::currentValueOf (const ferrox::FloatParameter* param) noexcept
{
    // Without a parameter, 0 means unity for a gain in decibels and a fully dry signal for the
    // mix.
    return param != nullptr ? param->getCurrentValue() : 0.0f;
}

void GraphIOStage::prepare (double sampleRate, int samplesPerBlock)
{
    // A negative size would wrap to a huge value in the unsigned cast below.
    samplesPerBlock = juce::jmax (samplesPerBlock, 0);
    oversampling.prepareToPlay (sampleRate, samplesPerBlock);

    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) samplesPerBlock, 2 };
    // The targets are set before prepare, which resets the smoothing onto them, so the first block
    // starts at the parameter's gain instead of ramping to it.
    inputGainStage.setGainDecibels (currentValueOf (inputGainParam));
    outputGainStage.setGainDecibels (currentValueOf (outputGainParam));
    inputGainStage.prepare (spec);
    outputGainStage.prepare (spec);
    inputGainStage.setRampDurationSeconds (gainRampSeconds);
    outputGainStage.setRampDurationSeconds (gainRampSeconds);

    if (hostRateBuffer.getNumChannels() != 2 || hostRateBuffer.getNumSamples() != samplesPerBlock)
        hostRateBuffer.setSize (2, samplesPerBlock);
    if (dryCopy.getNumChannels() != 2 || dryCopy.getNumSamples() != samplesPerBlock)
        dryCopy.setSize (2, samplesPerBlock);
    dryLatencyDelay.prepare (spec);

    // The mix starts at the current value: no ramp from whatever an earlier run ended on.
    mixValue = currentValueOf (mixParam);
    previousMixValue = mixValue;
    preparedBlockSize = samplesPerBlock;

    latencyCallback (oversampling.currentLatencySamples());
    // Set last: during the first prepare the callback above still sees isPrepared as false and a
    // processing factor of 1.
    prepared = true;
}

bool GraphIOStage::selectOversampler() noexcept
{
    if (! oversampling.selectOversampler())
        return false;

    // The report runs later on the message thread, so it asks for the
    // latency of whatever oversampler is current by then.
    latencyAction.call ([this] { latencyCallback (oversampling.currentLatencySamples()); }, true);
    return true;
}

GraphIOStage::ChannelMode GraphIOStage::getChannelMode() const noexcept
{
    // Rounding covers an index stored just below a whole number: 1.9999 gives Left, where
    // truncation would give Stereo.
    return static_cast<ChannelMode> (juce::jlimit (0, 3, juce::roundToInt (channelModeValue->load())));
}

void GraphIOStage::routeInput (const juce::AudioBuffer<float>& hostBuffer) noexcept
{
    const auto mode = getChannelMode();
    const auto numSamples = hostBuffer.getNumSamples();
    const auto numHostChannels = hostBuffer.getNumChannels();
    // The last argument reuses the existing memory for shorter blocks. Old samples may remain in
    // it, so the paths below overwrite or clear them.
    hostRateBuffer.setSize (2, numSamples, false, false, true);

    // A host may hand over a buffer without channels: that is silence, and
    // must not reach the channel arithmetic below (modulo and 1 / H).
    if (numHostChannels == 0)
    {
        hostRateBuffer.clear();
        // clear sets a flag that lets later buffer operations skip their work; dropping it keeps
        // the zeros but has them handled as ordinary samples.
        hostRateBuffer.setNotClear();
        return;
    }

    const auto hostIsClear = hostBuffer.hasBeenCleared();
    if (mode == ChannelMode::Stereo)
    {
        if (numSamples > 0)
        {
            if (hostIsClear)
            {
                hostRateBuffer.clear();
            }
            else
            {
                hostRateBuffer.copyFrom (0, 0, hostBuffer, 0, 0, numSamples);
                hostRateBuffer.copyFrom (1, 0, hostBuffer, 1 % numHostChannels, 0, numSamples);
            }
        }
    }
    else
    {
        hostRateBuffer.clear();
        if (mode == ChannelMode::Mono)
        {
            // Mono averages all host channels, not just the first two: 0.5 and 0.3 sum to 0.8 and
            // scale to 0.4.
            for (int ch = 0; ch < numHostChannels; ++ch)
                hostRateBuffer.addFrom (0, 0, hostBuffer, ch, 0, numSamples);
            hostRateBuffer.applyGain (1.0f / (float) numHostChannels);
            hostRateBuffer.copyFrom (1, 0, hostRateBuffer, 0, 0, numSamples);
        }
        else if (numSamples > 0 && ! hostIsClear)
        {
            // On a one-channel host 1 % 1 is 0, so Right falls back to channel 0.
            const auto source = mode == ChannelMode::Left ? 0 : 1 % numHostChannels;
            hostRateBuffer.copyFrom (0, 0, hostBuffer, source, 0, numSamples);
            hostRateBuffer.copyFrom (1, 0, hostRateBuffer, 0, 0, numSamples);
        }
    }

    hostRateBuffer.setNotClear();
}

void GraphIOStage::applyInputGain() noexcept
{
    inputGainStage.setGainDecibels (currentValueOf (inputGainParam));
    juce::dsp::AudioBlock<float> block { hostRateBuffer };
    inputGainStage.process (juce::dsp::ProcessContextReplacing<float> { block });
}

void GraphIOStage::keepDryCopy() noexcept
{
    // The value is held for mixDryWet later in the block. This step has to follow applyInputGain
    // and precede downsample, which overwrites hostRateBuffer.
    mixValue = currentValueOf (mixParam);
    dryCopy.makeCopyOf (hostRateBuffer, true);
}

juce::dsp::AudioBlock<float>& GraphIOStage::upsample() noexcept
{
    // Emptied first, so that without an oversampler the caller does not get the previous block's
    // view.
    upsampledBlock = {};
    if (auto* oversampler = oversampling.currentOversampler())
        upsampledBlock = oversampler->processSamplesUp (juce::dsp::AudioBlock<const float> { hostRateBuffer });
    return upsampledBlock;
}

void GraphIOStage::downsample() noexcept
{
    hostRateBuffer.setNotClear();
    juce::dsp::AudioBlock<float> block { hostRateBuffer };
    if (auto* oversampler = oversampling.currentOversampler())
        oversampler->processSamplesDown (block);
}

void GraphIOStage::mixDryWet() noexcept
{
    dryLatencyDelay.setDelay ((float) oversampling.currentLatencySamples());
    juce::dsp::AudioBlock<float> dryBlock { dryCopy };
    // The delay runs even when the mix is fully wet, so its history is current when the dry share
    // comes back.
    dryLatencyDelay.process (juce::dsp::ProcessContextReplacing<float> { dryBlock });

    const auto numSamples = hostRateBuffer.getNumSamples();
    for (int ch = 0; ch < hostRateBuffer.getNumChannels(); ++ch)
    {
        if (mixValue == previousMixValue)
        {
            // Wet and dry weights sum to 1: at a mix of 0.25, a wet 0.8 and a dry 0.4 give 0.2 +
            // 0.3 = 0.5.
            hostRateBuffer.applyGain (ch, 0, numSamples, mixValue);
            hostRateBuffer.addFrom (ch, 0, dryCopy, ch, 0, numSamples, 1.0f - mixValue);
        }
        else
        {
            // For a change from 0.2 to 0.6 the dry weight falls from 0.8 to 0.4, so the sum stays
            // 1 along the block.
            hostRateBuffer.applyGainRamp (ch, 0, numSamples, previousMixValue, mixValue);
            hostRateBuffer.addFromWithRamp (ch, 0, dryCopy.getReadPointer (ch), numSamples, 1.0f - previousMixValue, 1.0f - mixValue);
        }
    }

    // Only after every channel has ramped, or the second channel would not.
    previousMixValue = mixValue;
}

void GraphIOStage::applyOutputGain() noexcept
{
    // Runs after the mix, so this gain scales the dry share as well.
    outputGainStage.setGainDecibels (currentValueOf (outputGainParam));
    juce::dsp::AudioBlock<float> block { hostRateBuffer };
    outputGainStage.process (juce::dsp::ProcessContextReplacing<float> { block });
}

void GraphIOStage::copyToHost (juce::AudioBuffer<float>& hostBuffer, int resultNumChannels) const noexcept
{
    const auto numSamples = hostBuffer.getNumSamples();
    if (numSamples <= 0)
        return;

    // The result has one or two channels; anything else must not index past
    // the two host-rate channels.
    const auto numResultChannels = juce::jlimit (1, hostRateBuffer.getNumChannels(), resultNumChannels);
    const auto numToCopy = juce::jmin (numSamples, hostRateBuffer.getNumSamples());
    for (int ch = 0; ch < hostBuffer.getNumChannels(); ++ch)
    {
        if (! hostRateBuffer.hasBeenCleared())
        {
            // A one-channel result goes to each host channel; with two, four host channels get 0,
            // 1, 0, 1.
            hostBuffer.copyFrom (ch, 0, hostRateBuffer, ch % numResultChannels, 0, numToCopy);
            hostBuffer.setNotClear();
        }
        else if (! hostBuffer.hasBeenCleared())
        {
            // After resetAfterGuard hostRateBuffer is flagged clear, so the host channels are
            // zeroed here unless the host buffer is itself flagged clear.
            juce::FloatVectorOperations::clear (hostBuffer.getWritePointer (ch), numSamples);
        }
    }
}

void GraphIOStage::resetAfterGuard() noexcept
{
    // All oversamplers are reset, not just the current one, so a later switch does not bring back
    // old filter state.
    for (auto& oversampler : oversampling.getOversamplers())
        oversampler->reset();
    inputGainStage.reset();
    outputGainStage.reset();
    hostRateBuffer.clear();
    previousMixValue = mixValue;
}
