#include "ImpulseResponsePath.h"

#include "ImpulseResponseResampler.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace ferrox::tone
{
namespace
{
constexpr double gainRampSeconds = 0.01;

using Convolution = juce::dsp::Convolution;

/**
    The convolution is partitioned in two, without added latency: the first
    headSamples of a response in partitions of the processing block, the rest
    in partitions of headSamples, processed once every headSamples (its output
    is late by exactly its own offset in the response). The built-in
    responses are shorter than that up to 8x (at most about 1600 samples at
    48 kHz): they stay in one uniform partitioning. A long custom response
    (a room, seconds long) costs several times less than with partitions of
    the block alone: per sample about headSamples / block + length /
    headSamples complex products instead of length / block.
*/
constexpr int headSamples = 16384;

/** At most two channels, as the convolution plays them; an empty response becomes a unit impulse. */
juce::AudioBuffer<float> withPlayedChannels (juce::AudioBuffer<float>&& ir)
{
    if (ir.getNumSamples() == 0 || ir.getNumChannels() == 0)
    {
        juce::AudioBuffer<float> impulse (1, 1);
        impulse.setSample (0, 0, 1.0f);
        return impulse;
    }
    if (ir.getNumChannels() > 2)
        ir.setSize (2, ir.getNumSamples(), true);
    return std::move (ir);
}

/** Leading and trailing samples below -80 dBFS on every channel are cut; a response with none above keeps one silent sample. */
juce::AudioBuffer<float> trimmed (const juce::AudioBuffer<float>& ir)
{
    const auto threshold = juce::Decibels::decibelsToGain (-80.0f);
    const auto numSamples = ir.getNumSamples();
    auto begin = numSamples, end = 0;
    for (int ch = 0; ch < ir.getNumChannels(); ++ch)
    {
        const auto* x = ir.getReadPointer (ch);
        for (int n = 0; n < numSamples; ++n)
        {
            if (std::abs (x[n]) >= threshold)
            {
                begin = std::min (begin, n);
                end = std::max (end, n + 1);
            }
        }
    }

    juce::AudioBuffer<float> result (ir.getNumChannels(), std::max (1, end - begin));
    result.clear();
    for (int ch = 0; begin < end && ch < ir.getNumChannels(); ++ch)
        result.copyFrom (ch, 0, ir, ch, begin, end - begin);
    return result;
}

/** The factor that brings the louder channel's energy to 1/64 (none for a silent response). */
float normalisation (const juce::AudioBuffer<float>& ir)
{
    auto energy = 0.0;
    for (int ch = 0; ch < ir.getNumChannels(); ++ch)
    {
        auto channelEnergy = 0.0;
        for (int n = 0; n < ir.getNumSamples(); ++n)
            channelEnergy += juce::square ((double) ir.getSample (ch, n));
        energy = std::max (energy, channelEnergy);
    }
    return energy < 1.0e-8 ? 1.0f : (float) (0.125 / std::sqrt (energy));
}
} // namespace

ImpulseResponsePath::ImpulseResponsePath (juce::dsp::ConvolutionMessageQueue& loaderQueue)
    : convolution (Convolution::NonUniform { headSamples }, loaderQueue)
{
}

float ImpulseResponsePath::getLevelCorrectionDB (double countedRate, double irRate) noexcept
{
    return juce::Decibels::gainToDecibels ((float) std::sqrt (countedRate / irRate));
}

void ImpulseResponsePath::prepare (double sampleRate, int samplesPerBlock)
{
    {
        const juce::ScopedLock lock (responseLock);
        currentRate.store (sampleRate);
        prepared = true;

        // Prepared again at the same rate (a new block size, say), the convolution keeps what it has.
        if (builtRate != sampleRate)
            buildForCurrentRate();
    }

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
    gain.setGainDecibels (gainDB);

    handOverPendingIR();

    mixer.pushDrySamples (block);
    convolution.process (context);
    gain.process (context);
    mixer.mixWetSamples (block);
}

void ImpulseResponsePath::loadEmbeddedIR (const EmbeddedIR& ir)
{
    juce::WavAudioFormat wav;
    const std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::MemoryInputStream (ir.data, ir.numBytes, false), true));
    jassert (reader != nullptr && reader->sampleRate > 0.0);
    if (reader == nullptr || reader->sampleRate <= 0.0)
        return;

    juce::AudioBuffer<float> samples (juce::jlimit (1, 2, (int) reader->numChannels), (int) reader->lengthInSamples);
    reader->read (samples.getArrayOfWritePointers(), samples.getNumChannels(), 0, samples.getNumSamples());
    setResponse (std::move (samples), reader->sampleRate, builtInIRRate);
}

void ImpulseResponsePath::loadIRBuffer (juce::AudioBuffer<float>&& ir, double irRate)
{
    jassert (irRate > 0.0);
    setResponse (std::move (ir), irRate, irRate);
}

void ImpulseResponsePath::setResponse (juce::AudioBuffer<float>&& ir, double irRate, double countedRate)
{
    auto kept = trimmed (withPlayedChannels (std::move (ir)));
    const auto correctionDB = getLevelCorrectionDB (countedRate, irRate);
    kept.applyGain (normalisation (kept) * juce::Decibels::decibelsToGain (correctionDB));

    const juce::ScopedLock lock (responseLock);
    std::swap (response, kept);
    responseRate = irRate;
    builtRate = 0.0;
    levelCorrectionDB.store (correctionDB);

    // Before the first prepare the rate is not known: that prepare builds it.
    if (prepared)
        buildForCurrentRate();
}

void ImpulseResponsePath::buildForCurrentRate()
{
    if (responseRate <= 0.0)
        return;

    const auto rate = currentRate.load();
    auto built = resampleImpulseResponse (response, responseRate, rate);
    builtRate = rate;

    // A response not yet taken is freed here, outside the lock.
    juce::AudioBuffer<float> replaced;
    {
        const juce::SpinLock::ScopedLockType lock (pendingLock);
        std::swap (replaced, pendingBuffer);
        pendingBuffer = std::move (built);
        pendingRate = rate;
        hasPending = true;
    }
}

void ImpulseResponsePath::handOverPendingIR() noexcept
{
    const juce::SpinLock::ScopedTryLockType lock (pendingLock);
    if (! lock.isLocked() || ! hasPending)
        return; // a response is being put in: next block

    // Moved into JUCE's inline command: nothing is allocated or freed here. It is already
    // at the processing rate, trimmed and normalised: the convolution takes it as it is.
    convolution.loadImpulseResponse (std::move (pendingBuffer), pendingRate, Convolution::Stereo::yes, Convolution::Trim::no,
                                     Convolution::Normalise::no);
    pendingBuffer = juce::AudioBuffer<float>();
    hasPending = false;
}

} // namespace ferrox::tone
