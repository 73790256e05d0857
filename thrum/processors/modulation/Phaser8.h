#pragma once

#include <thrum/core/FloatParameter.h>
#include <thrum/core/SmoothedBufferValue.h>
#include <thrum/dsp/LookupTableTransform.h>
#include <thrum/dsp/SineOscillator.h>
#include <thrum/graph/BaseProcessor.h>

#include "ModulationPorts.h"
#include "PhaserAllPass.h"

/**
    "Phaser8": an eight-stage phaser with a separate feedback stage, on the
    mono average of its input.

    Two paths follow one sine LFO. The modulation path is two all-pass
    stages in a positive feedback loop, a saturation, and six further
    all-passes with a shorter time constant; the feedback stage is two
    all-passes in a negative loop. Output 0 blends the two by "modulation",
    output 1 carries the feedback stage alone, output 2 the modulation used.
    A cable on input 1 replaces the LFO and is clipped to -1..+1 while
    processing (passed on unclipped while bypassed).
*/
class Phaser8 : public BaseProcessor
{
public:
    explicit Phaser8 (juce::UndoManager* undoManager = nullptr);
    ~Phaser8() override = default;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Modulation; }
    juce::String getPortName (int portIndex, bool isInput) const override;

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;
    void processAudioBypassed (juce::AudioBuffer<float>& buffer) override;

    static constexpr int stage8Output = 0;
    static constexpr int stage1Output = 1;
    static constexpr int modulationOutput = 2;

    /** The feedback stage's bilinear design of 1 / (1 + g H^2), for K tau and g. */
    static void designFeedbackStage (ferrox::modulation::AllPassSection<2>& section, float kTau, float g) noexcept;

private:
    void runLfo (float* destination, int numSamples) noexcept;
    void publish() noexcept;

    ferrox::FloatParameter* rateParam = nullptr;

    ferrox::SmoothedBufferValue<float> depth;
    ferrox::SmoothedBufferValue<float> feedback;
    ferrox::SmoothedBufferValue<float> blend;
    ferrox::SmoothedBufferValue<float> complement;

    ferrox::modulation::AllPassSection<2> feedbackPath;
    ferrox::modulation::AllPassSection<2> feedbackStage;
    ferrox::modulation::AllPassSection<2> sixStages; // one design, three states
    std::array<std::array<float, 3>, 3> sixStageStates {};
    float K1 = 1.0f, K2 = 1.0f, K3 = 1.0f;

    ferrox::SineOscillator lfo;
    ferrox::LookupTableTransform<float> shapingTable;
    std::vector<float> control;

    juce::AudioBuffer<float> monoBuffer;
    ferrox::modulation::ModulationPorts ports { ferrox::modulation::ModulationPorts::Options { true, false } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Phaser8)
};
