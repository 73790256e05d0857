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

    // The convolution's prepare builds what was asked for before it.
    handOverPendingIR();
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

    handOverPendingIR();

    mixer.pushDrySamples (block);
    convolution.process (context);
    gain.process (context);
    mixer.mixWetSamples (block);
}

void ImpulseResponsePath::loadEmbeddedIR (const EmbeddedIR& ir) noexcept
{
    setIRRate (builtInIRRate);
    pendingEmbeddedTicket.store (++nextTicket);
    pendingEmbedded.store (&ir);
}

void ImpulseResponsePath::loadIRBuffer (juce::AudioBuffer<float>&& ir, double irRate)
{
    jassert (irRate > 0.0);
    setIRRate (irRate);

    // A request not yet taken is freed here, outside the lock.
    juce::AudioBuffer<float> replaced;
    {
        const juce::SpinLock::ScopedLockType lock (pendingBufferLock);
        std::swap (replaced, pendingBuffer);
        pendingBuffer = std::move (ir);
        pendingBufferRate = irRate;
        pendingBufferTicket = ++nextTicket;
    }
}

void ImpulseResponsePath::handOverPendingIR() noexcept
{
    const juce::SpinLock::ScopedTryLockType lock (pendingBufferLock);
    if (! lock.isLocked())
        return; // a buffer is being put in: next block

    const auto embeddedTicket = pendingEmbeddedTicket.load();
    const auto* embedded = pendingEmbedded.exchange (nullptr);

    if (pendingBufferTicket != 0 && (embedded == nullptr || pendingBufferTicket > embeddedTicket))
    {
        // Moved into JUCE's inline command: nothing is allocated or freed here.
        convolution.loadImpulseResponse (std::move (pendingBuffer), pendingBufferRate, Convolution::Stereo::yes,
                                         Convolution::Trim::yes, Convolution::Normalise::yes);
        pendingBuffer = juce::AudioBuffer<float>();
        pendingBufferTicket = 0;
        return;
    }

    if (embedded != nullptr)
    {
        pendingBufferTicket = 0; // older than the embedded choice; freed by the next buffer request or the path
        convolution.loadImpulseResponse (embedded->data, embedded->numBytes, Convolution::Stereo::yes, Convolution::Trim::yes, 0,
                                         Convolution::Normalise::yes);
    }
}

} // namespace ferrox::tone
