#pragma once

#include <thrum/graph/BaseProcessor.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <vector>

namespace ferrox::test
{
/** The store name, category and UI options that both impulse-response processors have in their own colours. */
inline void expectIdentity (BaseProcessor& proc, const juce::String& name, juce::uint32 background, juce::uint32 power, const juce::String& description)
{
    EXPECT_EQ (proc.getName(), name);
    EXPECT_EQ (proc.getCategory(), ProcessorCategory::Tone);
    EXPECT_EQ (proc.getUIOptions().backgroundColour.getARGB(), background);
    EXPECT_EQ (proc.getUIOptions().powerColour.getARGB(), power);
    EXPECT_EQ (proc.getUIOptions().description, description);
    EXPECT_EQ (proc.getUIOptions().authors, juce::StringArray { "Ferrox Audio" });
    EXPECT_FLOAT_EQ (proc.getVTS().getRawParameterValue ("gain")->load(), 0.0f);
    EXPECT_FLOAT_EQ (proc.getVTS().getRawParameterValue ("mix")->load(), 1.0f);
}

inline void setPlainValue (BaseProcessor& proc, const juce::String& id, float plainValue)
{
    auto* param = proc.getVTS().getParameter (id);
    ASSERT_NE (param, nullptr) << id;
    param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
}

/**
    Waits until the shared loader thread has built every response queued so
    far: a probe convolution on the same queue loads a response of its own,
    and the queue runs its commands in order on one thread.
*/
inline void waitForLoader (BaseProcessor& proc)
{
    using juce::dsp::Convolution;
    Convolution probe { Convolution::Latency { 0 }, proc.getConvolutionMessageQueue() };
    probe.prepare ({ 48000.0, 32, 1 });

    constexpr int probeLength = 3;
    juce::AudioBuffer<float> ir (1, probeLength);
    ir.clear();
    ir.setSample (0, 0, 1.0f);
    ir.setSample (0, probeLength - 1, 0.5f);
    probe.loadImpulseResponse (std::move (ir), 48000.0, Convolution::Stereo::no, Convolution::Trim::no, Convolution::Normalise::no);

    juce::AudioBuffer<float> block (1, 32);
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    while (probe.getCurrentIRSize() != probeLength && juce::Time::getMillisecondCounter() < deadline)
    {
        block.clear();
        juce::dsp::AudioBlock<float> audio (block);
        probe.process (juce::dsp::ProcessContextReplacing<float> (audio));
        juce::Thread::sleep (1);
    }
    ASSERT_EQ (probe.getCurrentIRSize(), probeLength) << "the loader thread did not finish";
}

/**
    Lets a processor take up the responses asked for so far and finish its
    change-over (JUCE fades 50 ms between responses, the gain ramps 10 ms),
    on silence, so that nothing of the earlier signal is left inside. The
    first block hands the requests to the loader.
*/
inline void settle (BaseProcessor& proc, double sampleRate, int blockSize, int numChannels = 2)
{
    juce::AudioBuffer<float> block (numChannels, blockSize);
    block.clear();
    proc.processAudioBlock (block);
    waitForLoader (proc);
    for (int done = 0; done < (int) (0.2 * sampleRate); done += blockSize)
    {
        block.clear();
        proc.processAudioBlock (block);
    }
}

/** Runs the whole signal through the processor block by block. */
inline void render (BaseProcessor& proc, juce::AudioBuffer<float>& signal, int blockSize)
{
    juce::AudioBuffer<float> block (signal.getNumChannels(), blockSize);
    for (int start = 0; start < signal.getNumSamples(); start += blockSize)
    {
        const auto n = juce::jmin (blockSize, signal.getNumSamples() - start);
        block.setSize (signal.getNumChannels(), n, false, false, true);
        for (int ch = 0; ch < signal.getNumChannels(); ++ch)
            block.copyFrom (ch, 0, signal, ch, start, n);
        proc.processAudioBlock (block);
        for (int ch = 0; ch < signal.getNumChannels(); ++ch)
            signal.copyFrom (ch, start, block, ch, 0, n);
    }
}

/** The energy of the processor's response to a unit impulse, on channel 0. */
inline double impulseResponseEnergy (BaseProcessor& proc, double sampleRate, double seconds)
{
    juce::AudioBuffer<float> signal (2, (int) (seconds * sampleRate));
    signal.clear();
    signal.setSample (0, 0, 1.0f);
    signal.setSample (1, 0, 1.0f);
    render (proc, signal, 512);

    double energy = 0.0;
    for (int n = 0; n < signal.getNumSamples(); ++n)
        energy += juce::square ((double) signal.getSample (0, n));
    return energy;
}

/** The gain in dB that a steady sine gets, measured over the last 0.1 s after the response has filled. */
inline double sineGainDB (BaseProcessor& proc, double sampleRate, double frequency, double fillSeconds)
{
    const auto fill = (int) (fillSeconds * sampleRate);
    const auto measured = (int) (0.1 * sampleRate);
    juce::AudioBuffer<float> signal (2, fill + measured);
    for (int n = 0; n < signal.getNumSamples(); ++n)
        for (int ch = 0; ch < 2; ++ch)
            signal.setSample (ch, n, (float) std::sin (juce::MathConstants<double>::twoPi * frequency * n / sampleRate));
    render (proc, signal, 512);

    double energy = 0.0;
    for (int n = fill; n < signal.getNumSamples(); ++n)
        energy += juce::square ((double) signal.getSample (0, n));
    const auto rms = std::sqrt (energy / measured);
    return juce::Decibels::gainToDecibels (rms * std::sqrt (2.0), -200.0);
}

/** The gains in dB of steady sines at each frequency, the processor settled before each. */
inline std::vector<double> settledSineGainsDB (BaseProcessor& proc, double sampleRate, int blockSize, std::initializer_list<double> frequencies,
                                               double fillSeconds)
{
    std::vector<double> gains;
    for (const auto frequency : frequencies)
    {
        settle (proc, sampleRate, blockSize);
        gains.push_back (sineGainDB (proc, sampleRate, frequency, fillSeconds));
    }
    return gains;
}

/** Every loaded response is scaled to this energy at its own rate (before the level correction and resampling). */
constexpr double normalisedIREnergy = 0.125 * 0.125;

/** A band-limited cabinet-like response: two damped resonances, the same on every channel. */
inline juce::AudioBuffer<float> makeTestIR (double irRate, int numChannels, double seconds = 0.2)
{
    juce::AudioBuffer<float> ir (numChannels, (int) (seconds * irRate));
    for (int n = 0; n < ir.getNumSamples(); ++n)
    {
        const auto t = n / irRate;
        const auto x = 0.6 * std::exp (-t / 0.02) * std::sin (juce::MathConstants<double>::twoPi * 700.0 * t)
                       + 0.3 * std::exp (-t / 0.01) * std::sin (juce::MathConstants<double>::twoPi * 2500.0 * t);
        for (int ch = 0; ch < numChannels; ++ch)
            ir.setSample (ch, n, (float) x);
    }
    return ir;
}

/** A WAV file's bytes (24-bit PCM) holding the buffer. */
inline juce::MemoryBlock makeWavBytes (const juce::AudioBuffer<float>& audio, double sampleRate, int bitsPerSample = 24)
{
    juce::MemoryBlock bytes;
    {
        auto* stream = new juce::MemoryOutputStream (bytes, false);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream, sampleRate, (unsigned int) audio.getNumChannels(),
                                                                              bitsPerSample, {}, 0));
        if (writer == nullptr)
        {
            delete stream;
            ADD_FAILURE() << "no WAV writer";
            return {};
        }
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    return bytes;
}

/** The gain in dB at the frequency of a response sampled at irRate, once normalised. */
inline double normalisedGainDB (const juce::AudioBuffer<float>& ir, double irRate, double frequency)
{
    double energy = 0.0, re = 0.0, im = 0.0;
    for (int n = 0; n < ir.getNumSamples(); ++n)
    {
        const auto h = (double) ir.getSample (0, n);
        energy += h * h;
        re += h * std::cos (juce::MathConstants<double>::twoPi * frequency * n / irRate);
        im -= h * std::sin (juce::MathConstants<double>::twoPi * frequency * n / irRate);
    }
    return juce::Decibels::gainToDecibels (std::sqrt (normalisedIREnergy / energy) * std::hypot (re, im), -200.0);
}
} // namespace ferrox::test
