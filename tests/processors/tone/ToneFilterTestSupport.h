#pragma once

#include <thrum/graph/BaseProcessor.h>

#include <support/ProcessorBench.h>

#include <complex>
#include <functional>

namespace ferrox::test::tone
{
/**
    Plays a mono signal (x of the sample index) through a prepared processor
    in blocks for numSamples samples and returns the whole output.
*/
inline std::vector<float> playMono (BaseProcessor& proc, const std::function<float (int)>& x, int numSamples, int blockSize = 480)
{
    std::vector<float> out ((size_t) numSamples);
    juce::AudioBuffer<float> block (1, blockSize);
    for (int start = 0; start < numSamples; start += blockSize)
    {
        const auto n = juce::jmin (blockSize, numSamples - start);
        block.setSize (1, n, false, false, true);
        for (int i = 0; i < n; ++i)
            block.setSample (0, i, x (start + i));
        proc.processAudioBlock (block);
        for (int i = 0; i < n; ++i)
            out[(size_t) (start + i)] = block.getSample (0, i);
    }
    return out;
}

/** The settled gain of a unit sine at freqHz: 0.5 s played, the amplitude
 * fitted over the last 0.1 s. */
inline double settledSineGain (BaseProcessor& proc, double freqHz, double sampleRate)
{
    const auto numSamples = (int) (0.5 * sampleRate);
    const auto w = juce::MathConstants<double>::twoPi * freqHz / sampleRate;
    const auto out = playMono (
        proc, [w] (int n) { return (float) std::sin (w * n); }, numSamples);
    const auto tail = (int) (0.1 * sampleRate);
    return fitSine (out.data() + numSamples - tail, tail, freqHz / sampleRate).amplitude;
}

/** The settled output for a constant unit input (the signed gain at 0 Hz). */
inline double settledDCGain (BaseProcessor& proc, double sampleRate, double seconds = 0.5)
{
    return playMono (
               proc, [] (int) { return 1.0f; }, (int) (seconds * sampleRate))
        .back();
}

/** The settled gain magnitude for the alternating input +1, -1, ... (the gain
 * at Nyquist). */
inline double settledNyquistGain (BaseProcessor& proc, double sampleRate)
{
    return std::abs (playMono (
                         proc, [] (int n) { return (n % 2) == 0 ? 1.0f : -1.0f; }, (int) (0.5 * sampleRate))
                         .back());
}

/** Where the bilinear transform with constant K takes the digital frequency
 * freqHz: s = j K tan (w / 2). */
inline std::complex<double> bilinearPoint (double K, double freqHz, double sampleRate)
{
    return { 0.0, K * std::tan (juce::MathConstants<double>::pi * freqHz / sampleRate) };
}

/** Marks a netlist quantity as edited in the viewer, as the viewer does. */
inline void editQuantity (BaseProcessor& proc, const std::string& name, float value)
{
    for (auto& quantity : proc.getNetlist()->quantities)
    {
        if (quantity.name == name)
        {
            quantity.value = value;
            quantity.needsUpdate = true;
            return;
        }
    }
    ADD_FAILURE() << "no quantity " << name;
}

/** The values of a processor's netlist, in order. */
inline std::vector<float> netlistValues (const BaseProcessor& proc)
{
    std::vector<float> values;
    for (const auto& quantity : proc.getNetlist()->quantities)
        values.push_back (quantity.value.load());
    return values;
}

/**
    The netlist behaviours every circuit processor with stored components
    shares: an edit changes the output from the next block on, the values
    round-trip through "circuit_elements", and hostile restored values (zero,
    negative, not a number, infinite) leave the output finite.
*/
template <typename Processor> void expectNetlistBehaviour (const std::string& quantityName, float editedValue)
{
    const auto render = [] (Processor& p) {
        return playMono (
            p, [] (int n) { return (float) std::sin (0.05 * n) + 0.3f * (float) std::sin (0.9 * n); }, 4800);
    };

    Processor reference, edited;
    reference.prepareProcessing (48000.0, 480);
    edited.prepareProcessing (48000.0, 480);
    editQuantity (edited, quantityName, editedValue);
    EXPECT_NE (render (reference), render (edited)) << "an edit reaches the circuit at the next block";

    Processor restored;
    restored.fromXML (edited.toXML().get(), ferrox::Version (1, 2, 0), false);
    EXPECT_EQ (netlistValues (restored), netlistValues (edited));
    restored.prepareProcessing (48000.0, 480);
    Processor editedFresh;
    editedFresh.fromXML (edited.toXML().get(), ferrox::Version (1, 2, 0), false);
    editedFresh.prepareProcessing (48000.0, 480);
    EXPECT_EQ (render (restored), render (editedFresh));

    for (const auto* hostile : { "0", "-1000", "nan", "inf", "1e38" })
    {
        SCOPED_TRACE (hostile);
        auto xml = reference.toXML();
        auto* elements = xml->getChildByName ("circuit_elements");
        ASSERT_NE (elements, nullptr);
        for (int i = 0; i < elements->getNumAttributes(); ++i)
            elements->setAttribute (elements->getAttributeName (i), hostile);

        Processor damaged;
        damaged.fromXML (xml.get(), ferrox::Version (1, 2, 0), false);
        damaged.prepareProcessing (48000.0, 480);
        for (const auto y : render (damaged))
            ASSERT_TRUE (std::isfinite (y));
    }
}
} // namespace ferrox::test::tone
