#pragma once

#include <thrum/core/FloatParameter.h>
#include <thrum/core/SmoothedGain.h>
#include <thrum/dsp/LevelDetector.h>
#include <thrum/dsp/TPTStateVariableFilter.h>
#include <thrum/graph/BaseProcessor.h>

#include <array>
#include <atomic>

/**
    "Octaver": adds a tone one octave below the input, in place.

    Steep low-passes (a 4th-order Butterworth at 0.33 x "tracking", then an
    8th-order one at "tracking") isolate the fundamental; a flip-flop that
    toggles at every positive-going crossing of a small level flips the sign
    of every second cycle, which halves the frequency; the result takes the
    filtered input's envelope, passes a 4th-order low-pass at "cutoff", and is
    added to the dry input at -24..+24 dB ("mix" 0..1, 0.5 for unity; 0 for
    none at all).
*/
class Octaver : public BaseProcessor
{
public:
    explicit Octaver (juce::UndoManager* undoManager = nullptr);
    ~Octaver() override;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Other; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /** The graph sends at most two channels; more are left as they came. */
    static constexpr int maxChannels = 2;

    /** A filtered sample above this arms the flip-flop. */
    static constexpr float armLevel = 0.0001f;

    /** The sub-octave's gain for a "mix" value: 10^((48 mix - 24) / 20), or 0 below 1e-6. */
    static float octaveGainFor (float mix) noexcept;

private:
    using Section = ferrox::TPTStateVariableFilter<float>;

    template <size_t numSections>
    struct LowPass
    {
        LowPass (std::array<float, numSections> dampings);
        void prepare (const juce::dsp::ProcessSpec& spec);
        void process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, float cutoffHz) noexcept;

        std::array<Section, numSections> sections;
    };

    struct FlipFlop
    {
        bool toggle = false;
        bool armed = false;
    };

    ferrox::FloatParameter* trackingParam = nullptr;
    ferrox::FloatParameter* cutoffParam = nullptr;
    ferrox::FloatParameter* mixParam = nullptr;

    juce::AudioBuffer<float> dryBuffer;
    juce::AudioBuffer<float> envelopeBuffer;

    LowPass<2> inputFilterA;
    LowPass<4> inputFilterB;
    ferrox::LevelDetector<float> envelopeFollower;
    std::array<FlipFlop, maxChannels> flipFlops {};
    LowPass<2> outputFilter;

    ferrox::SmoothedGain octaveGain;
    std::atomic<float> octaveGainTarget { 0.0f }; // where a prepare puts the gain

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Octaver)
};
