#pragma once

#include <thrum/core/FloatParameter.h>
#include <thrum/graph/BaseProcessor.h>
#include <thrum/neural/ResampledRNN.h>
#include <thrum/processors/utility/DCBlocker.h>

#include <array>

/**
    "Ridir Ozod": a heavy distortion chain played by one LSTM of 28 units,
    trained at 96 kHz and run through a resampled network at any host rate.
    An input gain drives it; the output trim falls as the gain rises, and an
    embedded DC blocker cleans up behind it. The weights are loaded once, at
    construction.
*/
class alignas (32) RidirOzod : public BaseProcessor
{
public:
    explicit RidirOzod (juce::UndoManager* undoManager = nullptr);
    ~RidirOzod() override = default;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Drive; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /** The model rate the network was trained at. */
    static constexpr double modelSampleRate = 96000.0;

    /** Output trim for an input gain of gainDB: (-48 - gainDB) / 10 dB, so 0 dB at the bottom of the range. */
    static float outputGainDB (float gainDB) noexcept { return (-48.0f - gainDB) / 10.0f; }

    /**
        Seconds of silence the end of prepare runs, at every rate: the DC
        blocker's settling time (it takes away what the network leaves on
        silence), and at least the input gain's ramp.
    */
    static double warmUpSeconds() noexcept;

    /** A channel's network, for inspection. */
    [[nodiscard]] ferrox::neural::ResampledLstm1x28& getNetwork (int channel) { return rnns[(size_t) channel]; }

private:
    static constexpr double inputGainRampSeconds = 0.1;

    ferrox::FloatParameter* gainDBParam = nullptr;
    juce::dsp::Gain<float> inputGain;
    std::array<ferrox::neural::ResampledLstm1x28, 2> rnns;
    DCBlocker dcBlocker;
    juce::AudioBuffer<float> warmUpBuffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RidirOzod)
};
