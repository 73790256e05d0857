#pragma once

#include <thrum/core/BoolParameter.h>
#include <thrum/core/FloatParameter.h>
#include <thrum/core/SmoothedBufferValue.h>
#include <thrum/dsp/TPTStateVariableFilter.h>
#include <thrum/graph/BaseProcessor.h>
#include <thrum/processors/common/FirstOrderHighPass.h>

/**
    "Rarive Devar": an overdrive stage. A 685 Hz bell whose gain follows
    "char", a saturating feedback amplifier solved per sample by Newton steps
    in double precision for both channels side by side (its feedback follows
    "drive"; a DC offset that follows "bias" is added before it and removed
    after it), and a 30 Hz first-order DC blocker.
*/
class RariveDevar : public BaseProcessor
{
public:
    explicit RariveDevar (juce::UndoManager* undoManager = nullptr);
    ~RariveDevar() override;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Drive; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /** Newton steps per sample the next block will run (8, or 12 with "High Quality"). */
    [[nodiscard]] int getNumIterations() const noexcept;

    /** The amplifier's states, one per lane: the previous sample's solutions. */
    [[nodiscard]] double getAmpState (int lane) const noexcept { return ampState[(size_t) lane]; }

    /**
        Seconds of silence the end of prepare runs, at every rate: the settling
        time of the 30 Hz DC blocker, which takes away the amplifier's offset
        on silence (and keeps its state across a prepare).
    */
    static double warmUpSeconds() noexcept;
    static constexpr float bellFrequencyHz = 685.0f;
    static constexpr float bellQ = 0.45f;

private:
    void processBell (juce::AudioBuffer<float>& buffer) noexcept;
    void processAmp (juce::AudioBuffer<float>& buffer) noexcept;

    ferrox::SmoothedBufferValue<double> feedbackAmount;
    ferrox::FloatParameter* charParam = nullptr;
    ferrox::SmoothedBufferValue<float> bias;
    ferrox::BoolParameter* highQualityParam = nullptr;

    std::array<double, 2> ampState {};
    juce::AudioBuffer<double> workBuffer;

    ferrox::TPTStateVariableFilter<float> bell;
    ferrox::processors::FirstOrderHighPass dcBlocker;

    juce::AudioBuffer<float> warmUpBuffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RariveDevar)
};
