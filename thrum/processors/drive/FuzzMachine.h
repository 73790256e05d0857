#pragma once

#include <thrum/core/ChoiceParameter.h>
#include <thrum/core/FloatParameter.h>
#include <thrum/core/SmoothedBufferValue.h>
#include <thrum/core/SmoothedGain.h>
#include <thrum/dsp/IntegerDownsampler.h>
#include <thrum/dsp/IntegerUpsampler.h>
#include <thrum/graph/BaseProcessor.h>
#include <thrum/neural/ResampledRNN.h>
#include <thrum/processors/common/FirstOrderHighPass.h>

#include <array>
#include <functional>

/**
    "Fuzz Machine": a black-box model of a fuzz pedal. Two conditioned LSTMs
    of 24 units ("Mode 1.5" and "Mode 2") are built in, one instance per model
    and channel; "model" picks the pair that runs, "fuzz" is the networks'
    second input and "vol" the output level. Below 80 kHz the networks run 2x
    up-sampled; each network resamples to its training rate, which prepare
    picks by rate family (88.2 kHz for multiples of 44.1 kHz, else 96 kHz).
    A 30 Hz high-pass follows at the host rate.
*/
class alignas (32) FuzzMachine : public BaseProcessor
{
public:
    FERROX_NAMED_MEMBER_ENUM (Model, Mode_1z5, Mode_2)

    explicit FuzzMachine (juce::UndoManager* undoManager = nullptr);
    ~FuzzMachine() override;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Drive; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /** Linear output gain of a "vol" value. */
    static float volumeGainFor (float volume) noexcept { return 1.5f * volume; }

    /** The oversampling factor of the last prepare (2 below 80 kHz, else 1). */
    [[nodiscard]] int getOversamplingFactor() const noexcept { return oversamplingFactor; }

    /** The network of a model for a channel. */
    [[nodiscard]] ferrox::neural::ResampledLstm2x24& getNetwork (Model model, int channel)
    {
        return networks[(size_t) (2 * static_cast<int> (model) + channel)];
    }

    /** Silent passes run by the last prepare, and whether they ended by their bound or a non-finite output. */
    [[nodiscard]] int getLastSettlingPasses() const noexcept { return lastSettlingPasses; }
    [[nodiscard]] bool didLastSettlingFail() const noexcept { return lastSettlingFailed; }

    /** The most settling passes a prepare at this rate runs: settlingMaxSeconds of audio, never fewer than the minimum. */
    static int maxSettlingPasses (double sampleRate) noexcept;

    static constexpr int minSettlingPasses = 100;
    static constexpr double settlingMaxSeconds = 4.0;
    static constexpr float settledPeak = 1.0e-4f;

    /**
        Test seam: called on the output of every settling pass, so a test can
        stand in for a network that never comes to rest (or blows up).
    */
    std::function<void (juce::AudioBuffer<float>&)> settlingPassHook;

private:
    void prepareSignalPath (double sampleRate, int samplesPerBlock);
    void settle (double sampleRate, int samplesPerBlock);

    ferrox::SmoothedBufferValue<float, juce::ValueSmoothingTypes::Linear> fuzzValue;
    ferrox::EnumChoiceParameter<Model>* modelParam = nullptr;
    ferrox::FloatParameter* volumeParam = nullptr;

    // "Mode 1.5" for channels 0 and 1, then "Mode 2" for channels 0 and 1.
    std::array<ferrox::neural::ResampledLstm2x24, 4> networks;

    ferrox::IntegerUpsampler<4> upsampler;
    ferrox::IntegerDownsampler<4> downsampler;
    ferrox::processors::FirstOrderHighPass dcBlocker;
    ferrox::SmoothedGain volumeGain;

    int oversamplingFactor = 1;
    int lastSettlingPasses = 0;
    bool lastSettlingFailed = false;

    juce::AudioBuffer<float> settlingBuffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FuzzMachine)
};
