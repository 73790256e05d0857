#pragma once

#include "UtilityProcessor.h"

#include <thrum/core/FloatParameter.h>
#include <thrum/dsp/TPTStateVariableFilter.h>

/**
    Splits its input into high, mid and low bands with two fourth-order
    Linkwitz-Riley crossovers. The low band also passes through the all-pass
    of the high crossover, so the three bands sum to an all-pass of the input.
*/
class FreqBandSplitter : public UtilityProcessor
{
public:
    explicit FreqBandSplitter (juce::UndoManager* undoManager);

    juce::String getPortName (int portIndex, bool isInput) const override;
    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;
    void processAudioBypassed (juce::AudioBuffer<float>& buffer) override;

private:
    /** A Linkwitz-Riley pair: the input low-passed twice and high-passed twice by one Butterworth section. */
    struct CrossoverUnit
    {
        void prepare (const juce::dsp::ProcessSpec& spec);
        void setCutoffFrequency (float cutoffHz) noexcept;

        /** Low part into lowOut and high part into highOut; lowOut may be the input. */
        void process (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& lowOut, juce::AudioBuffer<float>& highOut) noexcept;

        ferrox::TPTStateVariableFilter<float> splitFilter, lowFilter, highFilter;
    };

    void publishBands();

    ferrox::FloatParameter* lowCrossoverParam = nullptr;
    ferrox::FloatParameter* highCrossoverParam = nullptr;

    CrossoverUnit lowUnit, highUnit, phaseUnit;

    juce::AudioBuffer<float> scratch;
    juce::AudioBuffer<float> highBand, midBand, lowBand;
};
