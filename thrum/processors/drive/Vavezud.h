#pragma once

#include <thrum/core/FloatParameter.h>
#include <thrum/core/SmoothedBufferValue.h>
#include <thrum/graph/BaseProcessor.h>
#include <thrum/processors/utility/DCBlocker.h>

#include "VavezudCircuit.h"
#include "VavezudNeuralStage.h"

/** The input buffer of the pedal: a first-order high-pass from R1, R2 and C1, per channel. */
struct InputStageProcessor
{
    void prepare (float sampleRate);
    void calcCoefficients() noexcept;
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    void setR1 (float ohms) noexcept { R1 = ohms, calcCoefficients(); }
    void setR2 (float ohms) noexcept { R2 = ohms, calcCoefficients(); }
    void setC1 (float farads) noexcept { C1 = farads, calcCoefficients(); }

    ferrox::processors::FirstOrderHighPass filter;
    float R1 = 10.0e3f, R2 = 1.0e6f, C1 = 100.0e-9f;
    float fs = 44100.0f;
};

/** The level control: a first-order high-pass whose two arms are the parts of a 10 kOhm pot. */
struct OutputStageProcessor
{
    OutputStageProcessor();

    void prepare (float sampleRate, int maximumBlockSize);
    void calcCoefficients (float level) noexcept;
    void process (juce::AudioBuffer<float>& buffer, float level) noexcept;

    /** The level smoother never goes below this, so a level of 0 is a very low level (and the ramp stays multiplicative). */
    static constexpr float minimumLevel = 0.00001f;

    ferrox::processors::FirstOrderHighPass filter;
    float fs = 44100.0f;
    ferrox::SmoothedBufferValue<float, juce::ValueSmoothingTypes::Multiplicative> levelSmoother;
};

/**
    "Vavezud": an overdrive pedal with gain and level, whose gain stage is
    either its circuit model ("Traditional", every component value editable in
    the netlist) or five recurrent networks chosen by the gain ("Neural"). A
    change of mode is cross-faded over one block.
*/
class Vavezud : public BaseProcessor
{
public:
    explicit Vavezud (juce::UndoManager* undoManager = nullptr);
    ~Vavezud() override;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Drive; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /** Samples of silence the processor runs at the end of prepare. */
    static constexpr int warmUpSamples = 10000;

    /** The stages, for the netlist setters and for tests. */
    [[nodiscard]] InputStageProcessor& getInputStage() noexcept { return inputStage; }
    [[nodiscard]] OutputStageProcessor& getOutputStage() noexcept { return outputStage; }
    [[nodiscard]] ferrox::drive::gain_stage::GainStageCircuit& getGainStage() noexcept { return gainStage; }
    [[nodiscard]] NeuralGainStage& getNeuralStage() noexcept { return neuralStage; }

    /** True when the last block came from the neural stage. */
    [[nodiscard]] bool isUsingNeuralStage() const noexcept { return usingNeural; }

private:
    void processGainStage (juce::AudioBuffer<float>& buffer, bool neural) noexcept;

    ferrox::FloatParameter* gainParam = nullptr;
    ferrox::FloatParameter* levelParam = nullptr;
    std::atomic<float>* modeParam = nullptr;

    InputStageProcessor inputStage;
    OutputStageProcessor outputStage;
    ferrox::drive::gain_stage::GainStageCircuit gainStage;
    NeuralGainStage neuralStage;

    bool usingNeural = false;
    juce::AudioBuffer<float> modeFadeBuffer;
    DCBlocker dcBlocker;
    juce::AudioBuffer<float> warmUpBuffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vavezud)
};
