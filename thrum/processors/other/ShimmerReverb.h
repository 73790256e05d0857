#pragma once

#include <thrum/core/FloatParameter.h>
#include <thrum/core/SmoothedBufferValue.h>
#include <thrum/dsp/DefaultFDNConfig.h>
#include <thrum/dsp/FDN.h>
#include <thrum/dsp/FirstOrderFilters.h>
#include <thrum/dsp/PitchShifter.h>
#include <thrum/graph/BaseProcessor.h>

#include <memory>

/**
    "Shimmer Reverb": a pitch-shifting reverb. Each channel runs its own
    twelve-line network whose longest line passes through a pitch shifter,
    so every pass through the network shifts part of the tail by the Shift
    interval and the tail climbs (or falls) as it decays. Every line's
    feedback is band-limited between 50 Hz and 6 kHz. Works in place; a
    sin3dB mixer blends the result with the input. The line lengths come
    from fixed seeds, so every preparation sounds alike, and the pitch
    shifter's ring is a time, so every rate does.

    The two networks (about 24 MiB) are allocated in prepare and freed in
    releaseMemory; processAudio after releaseMemory passes the input through
    until the next prepare. The bypass leaves the networks as they are, so
    the tail resumes when the reverb is switched back on.
*/
class ShimmerReverb : public BaseProcessor
{
public:
    explicit ShimmerReverb (juce::UndoManager* undoManager = nullptr);
    ~ShimmerReverb() override;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Other; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void releaseMemory() override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /** The network's delay time for a Size value: 50 * 5^size ms. */
    static float sizeToDelayMs (float size) noexcept;

    /** The low-frequency decay time for a Decay value: 1000 * 10^decay ms. */
    static float decayToT60Ms (float decay) noexcept;

    /** The loop filtering of a shimmer network: the pitch shifter on line 11, then every line band-limited, then the shelves. */
    struct ShimmerFDNConfig : ferrox::Reverb::DefaultFDNConfig<float, 12>
    {
        static constexpr int shiftedLine = 11;

        void prepare (double sampleRate) override;
        void reset() override;

        inline void processLines (const std::array<float, 12>& lineValues) noexcept
        {
            for (size_t k = 0; k < 12; ++k)
            {
                auto x = k == (size_t) shiftedLine ? pitchShifter.processSample (lineValues[k]) : lineValues[k];
                x = highPass.processSample (x, k);
                x = lowPass.processSample (x, k);
                filteredOutputs[k] = delayLineFilters[k].processSample (x);
            }
        }

        ferrox::PitchShifter pitchShifter;
        ferrox::FirstOrderHPF highPass;
        ferrox::FirstOrderLPF lowPass;
    };

    using Network = ferrox::Reverb::FDN<ShimmerFDNConfig>;

    /** The network of channel 0 or 1, or null before prepare and after releaseMemory. */
    [[nodiscard]] Network* getNetwork (int channel) noexcept { return networks != nullptr ? &(*networks)[(size_t) channel] : nullptr; }

    static constexpr int subBlockSize = 32;

private:
    ferrox::FloatParameter* mixParam = nullptr;

    ferrox::SmoothedBufferValue<float> shiftSmoother;
    ferrox::SmoothedBufferValue<float, juce::ValueSmoothingTypes::Multiplicative> sizeSmoother;
    ferrox::SmoothedBufferValue<float, juce::ValueSmoothingTypes::Multiplicative> decaySmoother;

    std::unique_ptr<std::array<Network, 2>> networks;
    juce::dsp::DryWetMixer<float> dryWet;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShimmerReverb)
};
