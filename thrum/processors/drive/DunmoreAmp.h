#pragma once

#include <array>

#include <thrum/core/BoolParameter.h>
#include <thrum/core/FloatParameter.h>
#include <thrum/core/SmoothedGain.h>
#include <thrum/graph/BaseProcessor.h>
#include <thrum/processors/common/FirstOrderHighPass.h>

#include "DunmoreAmpWDF.h"

/**
    "DM Amp": a tube amplifier's power section. An input gain, a driver triode
    with a switchable presence network in its cathode, an output triode whose
    cathode and plate voltages are combined through tanh, an output gain and a
    35 Hz high-pass. "drive" raises the input gain and lowers the output gain
    together.
*/
class DunmoreAmp : public BaseProcessor
{
public:
    explicit DunmoreAmp (juce::UndoManager* undoManager = nullptr);

    ProcessorCategory getCategory() const override { return ProcessorCategory::Drive; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /** Gain in front of the driver stage: -24 dB at no drive, 0 dB at full drive. */
    static float inputGainDecibels (float drive) noexcept { return 24.0f * drive - 24.0f; }

    /** Gain after the tanh stage: +6 dB at no drive, -6 dB at full drive. */
    static float outputGainDecibels (float drive) noexcept { return 6.0f - 12.0f * drive; }

    /**
        A fixed trim on top of the output gain. It keeps the level stored
        sessions and presets were made at (at 96 kHz, the 2x processing rate),
        now that the stages are the same at every rate and their tubes conduct
        (their plates above their cathodes): the driver's real gain left the
        power amp 22.76 dB louder there.
    */
    static constexpr float levelTrimDecibels = -22.76f;

    /**
        The silent run of the whole chain after prepare (the output stage, the
        gains' first ramp, the high-pass): a time, the 10000 samples it was at
        48 kHz, so it lasts as long at every rate.
    */
    static constexpr double warmUpSeconds = 10000.0 / 48000.0;

    static constexpr float highPassCorner = 35.0f;

    [[nodiscard]] const ferrox::drive::DunmoreAmpAWDF& getDriverStage (int channel) const { return driverStages[(size_t) channel]; }

private:
    ferrox::FloatParameter* driveParam = nullptr;
    ferrox::BoolParameter* presenceParam = nullptr;

    ferrox::SmoothedGain inputGain;
    ferrox::SmoothedGain outputGain;
    std::array<ferrox::drive::DunmoreAmpAWDF, 2> driverStages;
    std::array<ferrox::drive::DunmoreAmpBWDF, 2> outputStages;
    ferrox::processors::FirstOrderHighPass highPass;

    juce::AudioBuffer<float> warmUpScratch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DunmoreAmp)
};
