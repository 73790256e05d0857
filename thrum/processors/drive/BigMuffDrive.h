#pragma once

#include <thrum/core/FloatParameter.h>
#include <thrum/core/SmoothedBufferValue.h>
#include <thrum/graph/BaseProcessor.h>

#include "MuffStage.h"

#include <thrum/processors/common/WarmUp.h>

/**
    "Muff Drive": the drive section of a transistor fuzz pedal. An input
    low-pass ("Harmonics") and gain ("Sustain") feed one to four identical
    inverting clipping stages, each solved per sample by Newton steps (4, or 8
    with "High Quality"); the feedback capacitor follows "Smoothing". A 16 Hz
    DC blocker and the "Level" gain follow.
*/
class BigMuffDrive : public BaseProcessor
{
public:
    explicit BigMuffDrive (juce::UndoManager* undoManager = nullptr);
    ~BigMuffDrive() override;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Drive; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    static constexpr int maxNumStages = 4;

    /** Ramp time of the "Smoothing" capacitance. */
    static constexpr double capacitanceRampSeconds = 0.05;

    /**
        Seconds of silence the warm-up after prepare runs (at least), at every
        rate. The stages and the DC blocker start at rest, so it only has to
        carry the controls through their ramps.
    */
    static constexpr double warmUpSeconds = capacitanceRampSeconds;

    /**
        Seconds of silence the warm-up after a change of the stage count runs
        (at least), at every rate: the stages start from where the playing
        left them, so it lasts as long as the slowest network takes to settle.
    */
    static constexpr double stageChangeWarmUpSeconds = std::max (ferrox::drive::muff::stageSettlingSeconds(), capacitanceRampSeconds);

    /** The silent samples the warm-up after a change of the stage count runs at a rate. */
    [[nodiscard]] static int stageChangeWarmUpSamples (double sampleRate) noexcept
    {
        return ferrox::processors::samplesForSettling (stageChangeWarmUpSeconds, sampleRate);
    }

    /** Newton steps per sample the next block runs. */
    [[nodiscard]] int getNumIterations() const noexcept;

    /** Stages the last block ran. */
    [[nodiscard]] int getNumStages() const noexcept { return numStages; }

    /** Warm-ups started since construction (one per prepare, one per change of the stage count). */
    [[nodiscard]] int getNumWarmUps() const noexcept { return numWarmUps; }

    /** True while the warm-up after a stage change still runs: those blocks play silence. */
    [[nodiscard]] bool isWarmingUp() const noexcept { return stageChangeWarmUp.isPending(); }

    /** The feedback capacitance now, in farads. */
    [[nodiscard]] float getFeedbackCapacitance() const noexcept { return capacitance.getCurrentValue() / (2.0f * fs); }

    /** Current "Harmonics" corner of the input low-pass, in Hz. */
    [[nodiscard]] float getCutoffHz() const noexcept { return frame.getCutoffHz(); }

    /** The linear output gain that "Level" and the stage count ask for. */
    [[nodiscard]] float getTargetOutputGain() const noexcept;

    [[nodiscard]] const ferrox::drive::muff::ClippingStage& getStage (int index) const noexcept { return stages[(size_t) index]; }

private:
    void processStages (juce::AudioBuffer<float>& buffer) noexcept;
    void processSilence (int numSamples) noexcept;

    ferrox::FloatParameter* sustainParam = nullptr;
    ferrox::FloatParameter* harmonicsParam = nullptr;
    ferrox::FloatParameter* levelParam = nullptr;

    ferrox::SmoothedBufferValue<float> capacitance;

    std::atomic<float>* numStagesParam = nullptr;
    std::atomic<float>* highQualityParam = nullptr;

    ferrox::drive::muff::StageFrame frame;
    std::array<ferrox::drive::muff::ClippingStage, maxNumStages> stages;
    int numStages = 2;

    float fs = 48000.0f;
    int stageChangeWarmUpLength = 0;
    int numWarmUps = 0;

    // Sized once with the processor: the warm-up after a stage change runs on the audio thread.
    juce::AudioBuffer<float> warmUpBuffer;
    ferrox::processors::SpreadWarmUp stageChangeWarmUp;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BigMuffDrive)
};
