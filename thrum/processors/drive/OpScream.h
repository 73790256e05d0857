#pragma once

#include "OpScreamStage.h"

#include <thrum/core/FloatParameter.h>
#include <thrum/core/SmoothedBufferValue.h>
#include <thrum/graph/BaseProcessor.h>
#include <thrum/processors/common/FirstOrderHighPass.h>
#include <thrum/processors/common/VactrolModel.h>

#include <array>

/**
    "VU Rurudo": an overdrive built as a non-inverting op-amp clipping stage
    whose feedback resistor is the light-dependent resistor of an optical
    cell. The cell follows a quarter of the input's channel mean, or the
    level arriving on the Level input takes its place; with "distortion" its
    level sets the feedback resistance and so the gain into the diodes.
    "voice" sets the resistor in series with the stage's 47 nF capacitor,
    "speed" the cell's attack and release. A 35 Hz high-pass ends the chain.

    Output 0 is the audio, output 1 (Level) the cell's level, or the Level
    input clipped to 0..1 while processing and passed through unclipped while
    bypassed.
*/
class OP_Scream : public BaseProcessor
{
public:
    explicit OP_Scream (juce::UndoManager* undoManager = nullptr);
    ~OP_Scream() override;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Drive; }
    juce::LookAndFeel* getCustomLookAndFeel() const override;

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;
    void processAudioBypassed (juce::AudioBuffer<float>& buffer) override;

    /**
        Seconds of silence the warm-up in prepare runs, at every rate. The
        stages start at their bias point, so it settles what is left, the
        high-pass and the voice leg, and carries the controls through their
        ramps.
    */
    static double warmUpSeconds() noexcept;

    /** The output high-pass's corner. */
    static constexpr float highPassHz = 35.0f;

    /** The optical cell, for inspection. */
    [[nodiscard]] const ferrox::opto::VactrolModel& getCell() const noexcept { return cell; }

    /** A channel's clipping stage, for inspection. */
    [[nodiscard]] const ferrox::drive::OpScreamStage& getStage (int channel) const noexcept { return stages[(size_t) channel]; }

private:
    void fillLevel (bool levelIn, int numSamples);
    void runStages (int numSamples);
    void advanceSmoothers (int numSamples);
    template <typename UseChunk>
    void forEachSmoothedChunk (int numSamples, UseChunk&& useChunk);
    void publishOutputs();

    ferrox::SmoothedBufferValue<float> distortionSmoother;
    ferrox::SmoothedBufferValue<float> voiceSmoother;
    ferrox::FloatParameter* speedParam = nullptr;

    juce::AudioBuffer<float> workBuffer;
    juce::AudioBuffer<float> levelBuffer;
    juce::AudioBuffer<float> warmUpBuffer;
    int smootherCapacity = 0;

    ferrox::opto::VactrolModel cell { 0.0f, 0.0f, 0.01f, 0.1f, 1.0f };
    std::array<ferrox::drive::OpScreamStage, 2> stages {};
    ferrox::processors::FirstOrderHighPass highPass;

    bool warmingUp = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OP_Scream)
};
