#include "ImpulseResponsePath.h"

#include <cmath>

namespace ferrox::tone
{
namespace
{
constexpr double gainRampSeconds = 0.01;

using Convolution = juce::dsp::Convolution;
} // namespace

ImpulseResponsePath::ImpulseResponsePath (juce::dsp::ConvolutionMessageQueue& loaderQueue)
    : convolution (Convolution::Latency { 0 }, loaderQueue)
{
    levelCorrectionDB.store (getLevelCorrectionDB (currentIRRate.load(), currentRate.load()));
}

float ImpulseResponsePath::getLevelCorrectionDB (double irRate, double processingRate) noexcept
{
    return juce::Decibels::gainToDecibels ((float) std::sqrt (irRate / processingRate));
}

void ImpulseResponsePath::setIRRate (double irRate) noexcept
{
    currentIRRate.store (irRate);
    levelCorrectionDB.store (getLevelCorrectionDB (irRate, currentRate.load()));
}

void ImpulseResponsePath::prepare (double sampleRate, int samplesPerBlock)
{
    currentRate.store (sampleRate);
    levelCorrectionDB.store (getLevelCorrectionDB (currentIRRate.load(), sampleRate));

    convolution.prepare ({ sampleRate, (juce::uint32) samplesPerBlock, 2 });

    gain.prepare ({ sampleRate, (juce::uint32) samplesPerBlock, 2 });
    gain.setRampDurationSeconds (gainRampSeconds);

    stereoMixer.prepare ({ sampleRate, (juce::uint32) samplesPerBlock, 2 });
    monoMixer.prepare ({ sampleRate, (juce::uint32) samplesPerBlock, 1 });
}

void ImpulseResponsePath::process (juce::AudioBuffer<float>& buffer, float mix, float gainDB) noexcept
{
    juce::dsp::AudioBlock<float> block (buffer);
    juce::dsp::ProcessContextReplacing<float> context (block);

    auto& mixer = buffer.getNumChannels() == 1 ? monoMixer : stereoMixer;
    mixer.setWetMixProportion (juce::jlimit (0.0f, 1.0f, mix));
    gain.setGainDecibels (gainDB + levelCorrectionDB.load());

    mixer.pushDrySamples (block);
    convolution.process (context);
    gain.process (context);
    mixer.mixWetSamples (block);
}

void ImpulseResponsePath::loadEmbeddedIR (const void* data, size_t numBytes) noexcept
{
    setIRRate (builtInIRRate);
    convolution.loadImpulseResponse (data, numBytes, Convolution::Stereo::yes, Convolution::Trim::yes, 0, Convolution::Normalise::yes);
}

void ImpulseResponsePath::loadIRBuffer (juce::AudioBuffer<float>&& ir, double irRate)
{
    jassert (irRate > 0.0);
    setIRRate (irRate);
    convolution.loadImpulseResponse (std::move (ir), irRate, Convolution::Stereo::yes, Convolution::Trim::yes, Convolution::Normalise::yes);
}
} // namespace ferrox::tone
