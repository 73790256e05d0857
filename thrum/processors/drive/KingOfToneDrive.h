#pragma once

#include <thrum/core/FloatParameter.h>
#include <thrum/graph/BaseProcessor.h>
#include <thrum/processors/utility/DCBlocker.h>

#include "KingOfToneOverdrive.h"
#include "KingOfToneSections.h"
#include <thrum/processors/common/WarmUp.h>

/**
    "Tone King": the two drive stages of an overdrive pedal. The first stage
    is linear (a three-pole filter set by the drive control); the second is a
    boost filter, a diode-feedback op-amp stage, or both, chosen by the mode.

    Prepare and every mode change run a second of silence through the model
    (both channels), so the 4.5 V bias and the output's DC blocker settle. After
    a mode change that warm-up is spread over the following callbacks (a share
    in proportion to each callback, output muted meanwhile) instead of running
    a whole second of audio inside one callback.
*/
class KingOfToneDrive : public BaseProcessor
{
public:
    explicit KingOfToneDrive (juce::UndoManager* undoManager = nullptr);
    ~KingOfToneDrive() override = default;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Drive; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /** Silence run through the model by a warm-up: the bias settles through the output's DC blocker. */
    static constexpr double settlingSeconds = 1.0;

    /** Output gains of the second stage, by mode: "Boost", "Overdrive", "Both". */
    static constexpr std::array<float, 3> modeGains { 177.82794f, 0.25118864f, 22.387211f };

    [[nodiscard]] bool isWarmingUp() const noexcept { return spreadWarmUp.isPending(); }
    [[nodiscard]] const ferrox::drive::KingOfToneComponents& getComponents() const noexcept { return components; }
    [[nodiscard]] const ferrox::drive::KingOfToneOverdrive& getOverdrive (int channel) const { return overdrives[(size_t) channel]; }
    [[nodiscard]] const ferrox::drive::IIRSection<1>& getBoostSection (int channel) const { return boostSections[(size_t) channel]; }
    [[nodiscard]] const juce::SmoothedValue<float>& getDriveSmoother (int channel) const { return driveSmooth[(size_t) channel]; }

private:
    /** The model itself, without the mode and channel-count checks. */
    void processModel (juce::AudioBuffer<float>& buffer);
    void processChannel (float* x, int numSamples, int channel, int mode);
    netlist::CircuitQuantityList makeNetlist();

    ferrox::FloatParameter* driveParam = nullptr;
    std::atomic<float>* modeParam = nullptr;

    ferrox::drive::KingOfToneComponents components;
    std::array<juce::SmoothedValue<float>, 2> driveSmooth;
    int lastMode = 0;
    float fs = 48000.0f;

    std::array<ferrox::drive::IIRSection<1>, 2> inputSections;
    std::array<ferrox::drive::IIRSection<3>, 2> driveSections;
    std::array<ferrox::drive::IIRSection<1>, 2> boostSections;
    std::array<ferrox::drive::KingOfToneOverdrive, 2> overdrives;
    std::array<ferrox::drive::KingOfToneClipper, 2> clippers;

    juce::AudioBuffer<float> warmUpBuffer;
    ferrox::processors::SpreadWarmUp spreadWarmUp;
    DCBlocker dcBlocker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KingOfToneDrive)
};
