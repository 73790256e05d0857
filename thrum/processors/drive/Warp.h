#pragma once

#include <thrum/core/FloatParameter.h>
#include <thrum/core/SmoothedBufferValue.h>
#include <thrum/graph/BaseProcessor.h>

#include "WarpFilter.h"

/**
    "Warp": a drive built on a nonlinear feedback filter per channel (see
    ferrox::drive::WarpFilter), driven by a gain of 5 and soft-limited by a
    tanh. "freq" and "gain" set the peak, "fb" the amount of the tanh
    feedback and "fb_drive" the drive inside it. The two channels run side
    by side, one SIMD lane each, solving WarpFilter's loop with its own
    exponential and one division per Newton step; the filters hold each
    channel's coefficients and state between blocks.

    The smoothers are not set from the parameters in prepare: the first block
    after construction ramps from 1 Hz, 0 dB and no feedback to the
    parameters over 50 ms, which sweeps the centre frequency up.
*/
class Warp : public BaseProcessor
{
public:
    explicit Warp (juce::UndoManager* undoManager = nullptr);
    ~Warp() override;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Drive; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    [[nodiscard]] const ferrox::drive::WarpFilter& getFilter (int channel) const noexcept { return filters[(size_t) channel]; }

    static constexpr double rampSeconds = 0.05;

private:
    struct ChannelSmoothers
    {
        juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> freqHz { 1.0f };
        juce::SmoothedValue<float> gainDB { 0.0f };
        juce::SmoothedValue<float> feedback { 0.0f };
    };

    ferrox::FloatParameter* freqParam = nullptr;
    ferrox::FloatParameter* gainParam = nullptr;
    ferrox::FloatParameter* feedbackParam = nullptr;

    std::array<ChannelSmoothers, 2> smoothers;
    ferrox::SmoothedBufferValue<float> feedbackDrive;
    std::array<ferrox::drive::WarpFilter, 2> filters;

    float fs = 48000.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Warp)
};
