#pragma once

#include "WahCircuitModel.h"

#include <thrum/core/BoolParameter.h>
#include <thrum/core/FloatParameter.h>
#include <thrum/core/SmoothedBufferValue.h>
#include <thrum/dsp/IntegerDownsampler.h>
#include <thrum/dsp/IntegerUpsampler.h>
#include <thrum/dsp/LevelDetector.h>
#include <thrum/graph/BaseProcessor.h>

#include <cmath>

namespace ferrox::wah
{
/**
    Runs passes of silence (runPass returns the peak magnitude of its pass)
    until a pass stays within tolerance, at most maxPasses of them. Returns
    false when the bound runs out or a pass is not finite: a circuit that
    oscillates or diverges never meets the test.
*/
template <typename RunPass>
bool settleOnSilence (int maxPasses, double tolerance, RunPass&& runPass)
{
    for (int pass = 0; pass < maxPasses; ++pass)
    {
        const auto peak = (double) runPass();
        if (! std::isfinite (peak))
            return false;
        if (peak <= tolerance)
            return true;
    }
    return false;
}
} // namespace ferrox::wah

/**
    "Crying Child": the wah. The circuit model's pedal pot follows the "Freq"
    knob plus, unless "Direct Control" is on, the depth-scaled level of the
    processor's own envelope follower (an auto-wah) or of a Level cable on
    input 1. The circuit runs at twice the processing rate below 88.2 kHz.
    Output 1 (Level) carries the level signal that drove the pedal control.
*/
class CryBaby : public BaseProcessor
{
public:
    explicit CryBaby (juce::UndoManager* undoManager = nullptr);
    ~CryBaby() override;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Other; }
    bool getCustomComponents (juce::OwnedArray<juce::Component>& components, ferrox::HostContextProvider& hostContextProvider) override;

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;
    void processAudioBypassed (juce::AudioBuffer<float>& buffer) override;

    static constexpr int audioPort = 0;
    static constexpr int levelPort = 1;

    /** The pot moves at most once per this many circuit samples. */
    static constexpr int potUpdateInterval = 32;

    /** Host rates below this run the circuit at twice the rate. */
    static constexpr double oversamplingBelowRate = 88200.0;

    /** prepare() settles the circuit on silence until a pass stays within this. */
    static constexpr double settledPeak = 1.0e-4;

    /**
        The bound on the settling passes. A settled pass is at least
        minSettlingPassLength samples long, so short blocks cannot end the
        settling on a transient that happens to cross zero. At the model rates
        in use the circuit settles in about 220 passes of 512 samples.
    */
    static constexpr int maxSettlingPasses = 400;
    static constexpr int minSettlingPassLength = 512;

    /** The pedal position for a control value g in 0 .. 1: sqrt (g) 0.89 + 0.1. */
    static float pedalPosition (float g) noexcept;

    [[nodiscard]] double getCircuitRate() const noexcept { return circuitRate; }
    [[nodiscard]] bool didSettle() const noexcept { return settled; }
    [[nodiscard]] const WahCircuitModel& getCircuit() const noexcept { return circuit; }

private:
    void fillLevel (int numSamples, bool runFollower);
    void runCircuit (float* const* channels, int numChannels, int numSamples, int factor) noexcept;
    void settleCircuit (int passLength);
    void publishOutputs();

    ferrox::FloatParameter* freqParam = nullptr;
    ferrox::FloatParameter* attackParam = nullptr;
    ferrox::FloatParameter* releaseParam = nullptr;
    ferrox::BoolParameter* directControlParam = nullptr;
    ferrox::PercentParameter* depthParam = nullptr;

    ferrox::SmoothedBufferValue<float> pedalSmoother;
    ferrox::SmoothedBufferValue<float> depthSmoother;

    WahCircuitModel circuit;
    double circuitRate = 96000.0;
    bool settled = false;

    // The 30 Hz high-pass ahead of the circuit.
    float hpB0 = 1.0f, hpB1 = 0.0f, hpA1 = 0.0f;
    std::array<float, 2> hpState {};

    ferrox::IntegerUpsampler<4> upsampler;
    ferrox::IntegerDownsampler<4> downsampler;
    bool oversampling = true;

    ferrox::LevelDetector<float> follower;
    float expFactor = -1000.0f / 48000.0f;

    juce::AudioBuffer<float> audioOutBuffer;
    juce::AudioBuffer<float> levelBuffer;
    juce::AudioBuffer<float> settlingBuffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CryBaby)
};
