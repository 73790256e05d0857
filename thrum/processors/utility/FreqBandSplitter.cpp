/*
 * Splits the input into three bands with two crossovers in series: the first separates the low
 * band from the rest, the second divides that rest into mid and high. A third crossover gives the
 * low band the phase shift the other two picked up, so the bands add up to a flat response. The
 * bands live in member buffers, and their addresses are published to the output slots after each
 * block, bypassed or not.
 */
#include "FreqBandSplitter.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>

namespace
{
ParameterList createSplitterLayout()
{
    ParameterList params;
    createOnOffParameter (params, true);
    ferrox::ParamUtils::createFreqParameter (params, { "cross_low", 0 }, "Low Crossover", 20.0f, 2000.0f, 200.0f, 250.0f);
    ferrox::ParamUtils::createFreqParameter (params, { "cross_high", 0 }, "High Crossover", 200.0f, 20000.0f, 2000.0f, 1000.0f);
    return params;
}

// The resonance and k are one setting in two forms, 1 / 0.70710677 = 1.4142135, and must change
// together. They are written directly, so updateCoefficients has to follow.
void prepareButterworth (ferrox::TPTStateVariableFilter<float>& filter, const juce::dsp::ProcessSpec& spec)
{
    filter.prepare (spec);
    filter.resonance = 0.70710677f;
    filter.k = 1.4142135f;
    filter.updateCoefficients();
}

void sizeBuffer (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples)
{
    // The last flag keeps the existing memory when it is large enough, so blocks within the
    // prepared size do not allocate. Old contents are not preserved.
    buffer.setSize (numChannels, numSamples, false, false, true);
}
} // namespace

void FreqBandSplitter::CrossoverUnit::prepare (const juce::dsp::ProcessSpec& spec)
{
    prepareButterworth (splitFilter, spec);
    prepareButterworth (lowFilter, spec);
    prepareButterworth (highFilter, spec);
}

void FreqBandSplitter::CrossoverUnit::setCutoffFrequency (float cutoffHz) noexcept
{
    splitFilter.setCutoffFrequency (cutoffHz);
    lowFilter.setCutoffFrequency (cutoffHz);
    highFilter.setCutoffFrequency (cutoffHz);
}

void FreqBandSplitter::CrossoverUnit::process (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& lowOut, juce::AudioBuffer<float>& highOut) noexcept
{
    const auto numSamples = input.getNumSamples();
    for (int ch = 0; ch < input.getNumChannels(); ++ch)
    {
        const auto* x = input.getReadPointer (ch);
        auto* low = lowOut.getWritePointer (ch);
        auto* high = highOut.getWritePointer (ch);
        for (int n = 0; n < numSamples; ++n)
        {
            // Two Butterworth stages in a row give a fourth-order Linkwitz-Riley slope, 6 dB down
            // at the cutoff, and low plus high has a flat magnitude. The input sample is read
            // before either output is written, so one output may be the input buffer itself.
            const auto split = splitFilter.processSample (ch, x[n]);
            low[n] = lowFilter.processSample (ch, split.lowpass).lowpass;
            high[n] = highFilter.processSample (ch, split.highpass).highpass;
        }
    }
}

FreqBandSplitter::FreqBandSplitter (juce::UndoManager* undoManager)
    : UtilityProcessor ("Frequency Splitter", createSplitterLayout(), PortTypeList { PortType::Audio }, PortTypeList::uniform (3, PortType::Audio), undoManager)
{
    lowCrossoverParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("cross_low"));
    highCrossoverParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("cross_high"));
    jassert (lowCrossoverParam != nullptr && highCrossoverParam != nullptr);

    uiOptions.backgroundColour = juce::Colour { 0xFF708090 };
    uiOptions.powerColour = juce::Colour { 0xFF00FFFF };
    uiOptions.description = "Splits a signal into three frequency bands.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
}

juce::String FreqBandSplitter::getPortName (int portIndex, bool isInput) const
{
    if (! isInput)
    {
        if (portIndex == 0)
            return "High Band Output";
        if (portIndex == 1)
            return "Mid Output";
        if (portIndex == 2)
            return "Low Band Output";
    }
    return BaseProcessor::getPortName (portIndex, isInput);
}

void FreqBandSplitter::prepare (double sampleRate, int samplesPerBlock)
{
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) samplesPerBlock, 2 };
    lowUnit.prepare (spec);
    highUnit.prepare (spec);
    phaseUnit.prepare (spec);

    scratch.setSize (2, samplesPerBlock);
    for (auto* band : { &highBand, &midBand, &lowBand })
        sizeBuffer (*band, 2, samplesPerBlock);
}

void FreqBandSplitter::publishBands()
{
    // The order must match getPortName: high, mid, low. The slots point at members, whose contents
    // last until the next block overwrites them.
    outputBufferSlot (0) = &highBand;
    outputBufferSlot (1) = &midBand;
    outputBufferSlot (2) = &lowBand;
}

void FreqBandSplitter::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();
    for (auto* band : { &highBand, &midBand, &lowBand })
        sizeBuffer (*band, numChannels, numSamples);

    // No smoothing: new crossovers apply from the first sample of the block.
    const auto lowCutoff = lowCrossoverParam->getCurrentValue();
    const auto highCutoff = highCrossoverParam->getCurrentValue();
    lowUnit.setCutoffFrequency (lowCutoff);
    highUnit.setCutoffFrequency (highCutoff);
    phaseUnit.setCutoffFrequency (highCutoff);

    scratch.setSize (numChannels, numSamples, false, true, true);

    lowUnit.process (buffer, lowBand, midBand);
    // At this point the mid band holds everything above the low crossover, and it is split in
    // place.
    highUnit.process (midBand, midBand, highBand);
    // The parts below and above the upper cutoff are added back together, which leaves the level
    // alone and applies only the phase shift that highUnit gave the other bands. Without it the
    // sum of the three outputs would not be flat.
    phaseUnit.process (lowBand, lowBand, scratch);
    for (int ch = 0; ch < numChannels; ++ch)
        lowBand.addFrom (ch, 0, scratch, ch, 0, numSamples);

    publishBands();
}

void FreqBandSplitter::processAudioBypassed (juce::AudioBuffer<float>& buffer)
{
    // Each output carries the whole input instead of a band.
    for (auto* band : { &highBand, &midBand, &lowBand })
        band->makeCopyOf (buffer, true);
    publishBands();
}

FERROX_PROCESSOR_FACTORY (FreqBandSplitter);
