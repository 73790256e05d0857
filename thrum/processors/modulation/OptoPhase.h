#pragma once

#include <thrum/core/BoolParameter.h>
#include <thrum/core/ChoiceParameter.h>
#include <thrum/core/FloatParameter.h>
#include <thrum/core/SmoothedBufferValue.h>
#include <thrum/dsp/FirstOrderFilters.h>
#include <thrum/graph/BaseProcessor.h>
#include <thrum/processors/common/VactrolModel.h>

#include "ModulationPorts.h"

#include <array>

/**
    "Dozu Zodiv": a phaser of two, four, six or eight op-amp all-pass stages
    whose light-dependent resistors sweep together, with a feedback resistor
    from the last stage into the inverting input of the second, the dry signal
    added to the last stage's output, and an asymmetric saturation at the
    output, followed by a 40 Hz high-pass and a 12.7 kHz low-pass.

    The sweep is a triangle LFO through an optical cell, or the averaged
    modulation input (clipped to -1..+1), which then replaces both: the LFO
    restarts and the cell goes dark while a cable is there. Ports follow the
    ModulationPorts convention: audio on 0, modulation on 1; output 1 carries
    the signal that drove the stages. In stereo mode the second channel is
    driven by the negated modulation, and output 1 carries that negated signal.

    The stages are solved per sample with their capacitors in trapezoidal
    form; their coefficients follow the smoothed controls and the modulation
    in steps of 32 samples.
*/
class Opto_Phase : public BaseProcessor
{
public:
    /** The choice texts are positional; stageValues holds each choice's stored value. */
    FERROX_NAMED_MEMBER_ENUM (Phaser_Stages, Two, Four, Six, Eight)

    /** The value of each "stages" choice: Two = 1, Four = 2, Six = 4, Eight = 8. */
    static constexpr std::array<int, 4> stageValues { 1, 2, 4, 8 };

    /** The number of all-pass stages of a choice: 2, 4, 6 or 8. */
    static constexpr int numStagesFor (Phaser_Stages choice) noexcept { return 2 * ((int) choice + 1); }

    static constexpr int maxStages = 8;

    explicit Opto_Phase (juce::UndoManager* undoManager = nullptr);
    ~Opto_Phase() override;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Modulation; }
    juce::LookAndFeel* getCustomLookAndFeel() const override;

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;
    void processAudioBypassed (juce::AudioBuffer<float>& buffer) override;

    /** The output saturation: a soft clip for d >= 0, a sine (folding with period 2 pi) below. */
    static float saturate (float d) noexcept;

    /** The smoothers' mappings: "feedback" to Rfb (ohms), "freq" to the stage capacitance (farads), "range" to the cell's lowest resistance (ohms). */
    static float feedbackResistance (float feedback) noexcept;
    static float stageCapacitance (float freqHz) noexcept;
    static float rangeLowResistance (float range) noexcept;

    /** The cell resistance for the modulation value m (-1..1) with the sweep's low end rangeLow: rangeLow at -1, 20 kOhm at +1. */
    static float cellResistance (float m, float rangeLow) noexcept;

    /** The low-pass is left out at rates where its corner is not safely below Nyquist (a ratio of 0.45). */
    static bool lowPassApplies (double sampleRate) noexcept;

    /** The capacitor states of one channel's network for a stage choice (for tests). */
    [[nodiscard]] const std::array<float, maxStages>& getStageStates (Phaser_Stages choice, int channel) const noexcept
    {
        return stageStates[(size_t) choice][(size_t) channel];
    }

private:
    /** The triangle LFO: a differentiated parabola, starting at +1 from the phase -1. */
    struct TriangleOscillator
    {
        void restart() noexcept
        {
            phase = -1.0f;
            previous = 0.0f;
        }

        void process (float* destination, int numSamples, float frequencyHz) noexcept;

        float previous = 0.0f;
        float phase = 0.0f;
        float increment = 0.0f;
        float scale = 0.0f;
        float frequency = 0.0f;
        float sampleRate = 44100.0f;
    };

    void runLfo (float* destination, int numSamples) noexcept;
    void processStages (const float* input, float* output, int numSamples, const float* modulation, std::array<float, maxStages>& states, int numStages) noexcept;

    ferrox::FloatParameter* rateParam = nullptr;
    ferrox::SmoothedBufferValue<float> feedbackSmoother;
    ferrox::SmoothedBufferValue<float> freqSmoother;
    ferrox::SmoothedBufferValue<float> rangeSmoother;
    ferrox::EnumChoiceParameter<Phaser_Stages>* stagesParam = nullptr;
    ferrox::BoolParameter* stereoParam = nullptr;

    TriangleOscillator oscillator;
    ferrox::opto::VactrolModel cell;

    // One record per stage choice and channel.
    std::array<std::array<std::array<float, maxStages>, 2>, 4> stageStates {};
    float fs = 48000.0f;

    ferrox::FirstOrderHighPass<2> highPass;
    ferrox::FirstOrderLowPass<2> lowPass;
    bool useLowPass = true;

    ferrox::modulation::ModulationPorts ports { ferrox::modulation::ModulationPorts::Options { true, false } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Opto_Phase)
};
