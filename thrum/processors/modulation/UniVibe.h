#pragma once

#include <thrum/core/BoolParameter.h>
#include <thrum/core/FloatParameter.h>
#include <thrum/core/SmoothedBufferValue.h>
#include <thrum/graph/BaseProcessor.h>

#include "ModulationPorts.h"

/**
    One phase-shifting stage of the photocell vibrato: the input goes through
    two soft clippers offset by +-0.33, then a shelving and a low-pass
    first-order filter whose corner is set by the resistance R0 + R, where R
    follows the modulation through the law R = A + B e^(k lfo intensity).
    The stage output is F2 times the low-pass minus F1 times the shelf, times
    1.25.

    Real-time safe once prepared: process() allocates nothing.
*/
struct UniVibeStage
{
    /** Sizes the resistance buffer, sets the sample period and zeroes the filter states. */
    void prepare (double sampleRate, int maxBlockSize);

    /**
        Runs numSamples of every channel of in into out (they may be the same
        buffer). With stereo, channel 1 follows the inverted modulation.
    */
    void process (const juce::AudioBuffer<float>& in, juce::AudioBuffer<float>& out, const float* lfo, const float* intensity,
                  bool stereo, int numSamples) noexcept;

    void reset() noexcept;

    /** 2^m to about 1e-3 relative, from a cubic on the fraction; saturates below -126 and above 127. */
    static float fastExp2 (float m) noexcept;

    /** The [7/6] Pade approximation of tan (z). */
    static float padeTan (float z) noexcept;

    /** The total resistance R0 + R is held within these limits (ohms), so the corner stays positive and finite. */
    static constexpr float minTotalResistance = 1000.0f;
    static constexpr float maxTotalResistance = 1.0e9f;

    struct Filter
    {
        float b0 = 0.0f, b1 = 0.0f, a0 = 1.0f, a1 = 0.0f;
        std::array<float, 2> z {};
    };

    float A = -20000.0f;
    float B = 325000.0f;
    float k = 2.25f;
    std::vector<float> resistance;
    float C1 = 1.0e-6f;
    float C2 = 1.0e-8f;
    float R0 = 4700.0f;
    float F2 = 1.0f;
    float F1 = 1.1f;
    float T = 1.0f / 48000.0f;
    Filter shelf;
    Filter lowPass;

private:
    void computeResistance (const float* lfo, const float* intensity, float sign, int numSamples) noexcept;
    void processChannels (const float* const* x, float* const* y, int firstChannel, int numChannels, int numSamples) noexcept;
};

/**
    "Solo-Vibe": a vibrato and chorus made of up to twenty phase-shifting
    stages whose component values differ slightly (drawn once from a
    fixed-seed generator, the same in every instance), swept by a sine LFO or
    a modulation cable through an exponential resistance law. A change of
    the stage count is cross-faded over one block.

    Ports: audio in and out on 0, modulation in and out on 1 (the
    ModulationPorts convention).
*/
class UniVibe : public BaseProcessor
{
public:
    explicit UniVibe (juce::UndoManager* undoManager = nullptr);
    ~UniVibe() override = default;

    static ParameterList createParameterLayout();

    ProcessorCategory getCategory() const override { return ProcessorCategory::Modulation; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;
    void processAudioBypassed (juce::AudioBuffer<float>& buffer) override;

    static constexpr int maxNumStages = 20;

    [[nodiscard]] const std::array<UniVibeStage, maxNumStages>& getStages() const noexcept { return stages; }

private:
    void runLfo (float* destination, int numSamples) noexcept;
    void runStages (const juce::AudioBuffer<float>& stageInput, juce::AudioBuffer<float>& output, int numSamples, bool stereo) noexcept;

    ferrox::FloatParameter* numStagesParam = nullptr;
    ferrox::FloatParameter* mixParam = nullptr;
    ferrox::BoolParameter* stereoParam = nullptr;

    ferrox::SmoothedBufferValue<float, juce::ValueSmoothingTypes::Multiplicative> speed;
    ferrox::SmoothedBufferValue<float> intensity;

    float lfoX = -1.0f;
    float lfoY = 0.0f;
    float lfoIncrement = 0.0f;
    float fs = 44100.0f;

    std::array<UniVibeStage, maxNumStages> stages;
    juce::dsp::DryWetMixer<float> stereoMixer;
    juce::dsp::DryWetMixer<float> monoMixer;

    juce::AudioBuffer<float> stageInput;
    juce::AudioBuffer<float> fadeBuffer;
    ferrox::modulation::ModulationPorts ports;
    int previousNumStages = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UniVibe)
};
