#include "ConditionedLstmAmp.h"

#include <thrum/core/ParamUtils.h>
#include <thrum/processors/common/WarmUp.h>

#include "CircuitSettling.h"

namespace
{
ParameterList createParameterLayout()
{
    ParameterList params;
    createOnOffParameter (params, true);
    ferrox::ParamUtils::createPercentParameter (params, { "gain", 0 }, "Gain", 0.5f);
    return params;
}

constexpr float highPassCutoffHz = 15.0f;
constexpr double gainRampSeconds = 0.05;
} // namespace

ConditionedLstmAmp::Trainings ConditionedLstmAmp::Trainings::read (const char* text96k, int size96k, const char* text88k, int size88k)
{
    return {
        ferrox::neural::readLstmStateDictText (text96k, (std::size_t) size96k, 2, 24),
        ferrox::neural::readLstmStateDictText (text88k, (std::size_t) size88k, 2, 24),
    };
}

ConditionedLstmAmp::ConditionedLstmAmp (const juce::String& storeName, const Trainings& builtInTrainings, juce::UndoManager* undoManager)
    : BaseProcessor (storeName, createParameterLayout(), undoManager),
      trainings (builtInTrainings)
{
    gainParam.attachParameter (dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("gain")));
    gainParam.setRampLengthSeconds (gainRampSeconds);
}

ConditionedLstmAmp::~ConditionedLstmAmp() = default;

void ConditionedLstmAmp::prepare (double sampleRate, int samplesPerBlock)
{
    // The 88.2 kHz training serves the 44.1 kHz family, the 96 kHz one every other rate.
    const auto in44100Family = ((juce::int64) sampleRate) % 44100 == 0;
    for (auto& model : models)
    {
        if (in44100Family)
            model.loadWeights (trainings.model88k, 88200.0);
        else
            model.loadWeights (trainings.model96k, 96000.0);
    }

    // The warm-up runs fixed passes, which may be longer than the host's blocks.
    // Prepare never runs on a real-time audio thread, so the oversampler is built anew here.
    const auto internalBlockSize = juce::jmax (samplesPerBlock, ferrox::processors::warmUpBlockSize);
    const auto factorExponent = sampleRate <= 48000.0 ? 1 : 0;
    oversampling.reset();
    oversampling = std::make_unique<juce::dsp::Oversampling<float>> (2, (size_t) factorExponent,
                                                                      juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR,
                                                                      true, false);
    oversampling->initProcessing ((size_t) internalBlockSize);
    const auto factor = (int) oversampling->getOversamplingFactor();

    for (auto& model : models)
        model.prepare (factor * sampleRate, factor * internalBlockSize);

    gainParam.setRampLengthSeconds (gainRampSeconds);
    gainParam.prepare (factor * sampleRate, factor * internalBlockSize);
    gainParam.reset();

    highPass.prepare ({ sampleRate, (juce::uint32) internalBlockSize, 2 });
    highPass.setCutoffFrequency (highPassCutoffHz);

    // The networks' states and the high-pass settle on silence before the first real block
    // (the network leaves a constant on silence, which the high-pass takes away): the same
    // time at every rate.
    using namespace ferrox::drive;
    const auto seconds = std::max (settlingSeconds (butterworthTimeConstant (highPassCutoffHz)), gainRampSeconds);
    ferrox::processors::warmUpOnSilence (warmUpBuffer, ferrox::processors::samplesForSettling (seconds, sampleRate),
                                         [this] (juce::AudioBuffer<float>& pass) { processAudio (pass); });
}

void ConditionedLstmAmp::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());
    const auto numSamples = buffer.getNumSamples();
    auto block = juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, (size_t) numChannels);

    auto upsampled = oversampling->processSamplesUp (block);
    const auto numUpsampled = (int) upsampled.getNumSamples();

    // One gain value per processing-rate sample; a resampling network holds the last one past them.
    gainParam.process (numUpsampled);
    for (int ch = 0; ch < numChannels; ++ch)
        models[(size_t) ch].process (upsampled.getChannelPointer ((size_t) ch), numUpsampled, gainParam.getBuffer(), numUpsampled, false);

    oversampling->processSamplesDown (block);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* x = buffer.getWritePointer (ch);
        for (int n = 0; n < numSamples; ++n)
            x[n] = highPass.processSample (ch, x[n]).highpass;
    }
}
