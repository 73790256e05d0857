#pragma once

#include "UtilityProcessor.h"

#include <thrum/core/BoolParameter.h>
#include <thrum/core/FloatParameter.h>

/**
    Smoothed linear gain over +/-18 dB, or -60 dB (silence) to +30 dB with
    "Extend", optionally with inverted polarity. Every change, including a
    switch of "Extend" or "Invert", is ramped over 10 ms.
*/
class CleanGain : public UtilityProcessor
{
public:
    explicit CleanGain (juce::UndoManager* undoManager);
    ~CleanGain() override;

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /** The linear gain for a gain in dB: 0 at -60 dB or below, negated when inverting. */
    static float getLinearGain (float gainDB, bool invert) noexcept;

private:
    ferrox::FloatParameter* gainDBParam = nullptr;
    ferrox::FloatParameter* extendedGainDBParam = nullptr;
    ferrox::BoolParameter* invertParam = nullptr;
    ferrox::BoolParameter* extendParam = nullptr;

    juce::dsp::Gain<float> gain;
    std::unique_ptr<juce::ParameterAttachment> invertAttachment;
};
