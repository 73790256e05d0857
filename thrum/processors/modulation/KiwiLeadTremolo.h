#pragma once

#include <optional>
#include <vector>

#include <thrum/core/FloatParameter.h>
#include <thrum/core/SmoothedBufferValue.h>
#include <thrum/dsp/BiquadCascade.h>
#include <thrum/dsp/LookupTableTransform.h>
#include <thrum/dsp/SineOscillator.h>
#include <thrum/graph/BaseProcessor.h>

#include "KiwiLeadTremoloWDF.h"
#include "ModulationPorts.h"

/**
    "Zudirodav Trem.": a tube tremolo. Each channel runs through a triode
    stage, then a gain that a sine LFO (or the modulation input) drives
    through a fixed curve, then a 12th-order 100 Hz high-pass and a +15 dB
    treble shelf at 2.5 kHz.

    Ports: audio in and out on 0, modulation in and out on 1 (the
    ModulationPorts convention). Without a cable output 1 publishes the
    curve's output as 2 g - 1; with one it passes the averaged cable on.
*/
class KiwiLeadTremolo : public BaseProcessor
{
public:
    explicit KiwiLeadTremolo (juce::UndoManager* undoManager = nullptr);

    ProcessorCategory getCategory() const override { return ProcessorCategory::Modulation; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;
    void processAudioBypassed (juce::AudioBuffer<float>& buffer) override;

    /** The LFO's frequency for a "rate" value: 0.5 Hz at 0, 2.5 Hz at 0.5, 10 Hz at 1. */
    static float rateToHz (float rate) noexcept;

    /** The gain curve before depth, (0.49 x + 0.51)^1.5: about 0.003 at x = -1 and 1 at x = 1. */
    static float gainCurve (float x) noexcept;

    /**
        The run of low-level noise the prepare sends through the circuit path:
        its stages start at their operating point, so it settles the output
        filters as far as 5000 samples did at 48 kHz, at every rate.
    */
    static constexpr double warmUpSeconds = 5000.0 / 48000.0;

    /**
        A fixed trim after the triode stage, in dB: it keeps the level stored
        sessions and presets were made at (Thrum's 2x, 96 kHz), now that the
        stage's tube conducts and gives its gain (about 32 dB).
    */
    static constexpr float levelTrimDecibels = -25.00f;

    /** The per-sample gains of the last block, after depth. */
    [[nodiscard]] const float* getGains() const noexcept { return gains.data(); }

    /** Seeds the warm-up noise of every following prepare (the clock seeds it otherwise). */
    void setWarmUpNoiseSeed (juce::int64 seed) noexcept { warmUpSeed = seed; }

    /** The 12th-order Butterworth high-pass at 100 Hz and the treble shelf after the gain, one state per channel. */
    struct OutputFilters
    {
        /** Designs both for the rate; channels that had a state keep it. */
        void prepare (float sampleRate);
        void process (float* x, int numSamples, int channel) noexcept;

        ferrox::BiquadCascade<6> highPass;
        ferrox::BiquadCascade<1> shelf;
    };

private:
    /** One channel through its stage into output, times the gain work array, then the output filters. */
    void processCircuit (const float* input, float* output, int numSamples, int channel) noexcept;
    void runLfo (float* destination, int numSamples) noexcept;

    ferrox::SmoothedBufferValue<float> depth;
    ferrox::FloatParameter* rateParam = nullptr;

    std::array<ferrox::modulation::KiwiLeadTremoloStage, 2> stages;
    const double levelTrim = juce::Decibels::decibelsToGain ((double) levelTrimDecibels);
    OutputFilters filters;
    ferrox::SineOscillator lfo;

    ferrox::modulation::ModulationPorts ports;
    std::vector<float> gains;
    ferrox::LookupTableTransform<float> curve;

    juce::AudioBuffer<float> warmUpScratch;
    std::optional<juce::int64> warmUpSeed;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KiwiLeadTremolo)
};
