#pragma once

#include <thrum/core/DeferredAction.h>
#include <thrum/core/FloatParameter.h>
#include <thrum/graph/BaseProcessor.h>
#include <thrum/neural/DeduModel.h>
#include <thrum/processors/utility/DCBlocker.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <random>

/**
    "DEDU": an overdrive whose network is not trained but drawn at random
    from one of five seeds. The signal is driven hard (+25 dB over the knob)
    into a small convolutional recurrent network; behind it a DC blocker, a
    normalising gain that fades in after every rebuild, tanh and 0.8.

    A seed change rebuilds both channels' networks. The new weights are
    installed under networkLock, which the audio thread only tries once per
    block: a block that finds it taken passes dry. A change that arrives off
    the message thread (host automation, possibly on the audio thread) is
    built on the message thread instead, the audio passing dry until then.
*/
class DEDU : public BaseProcessor,
             private juce::AudioProcessorValueTreeState::Listener
{
public:
    explicit DEDU (juce::UndoManager* undoManager = nullptr);
    ~DEDU() override;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Drive; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /** The seeds the "seed" choices stand for, by choice index. */
    static constexpr std::array<int, 5> seedTable { 1, 101, 2048, 5005, 9001 };

    /** The lowest normalising gain a build gives. */
    static constexpr float minimumOutputNormaliser = 30.0f;

    /**
        A Gaussian by the polar method, written out so that a seed gives the
        same weights whatever the standard library: each pair of accepted
        uniform draws yields two values, the second held as a spare for the
        next call.
    */
    class PolarGaussian
    {
    public:
        PolarGaussian (float meanToUse, float deviationToUse) noexcept : mean (meanToUse), deviation (deviationToUse) {}
        float operator() (std::mt19937& generator) noexcept;

    private:
        float mean, deviation;
        float spare = 0.0f;
        bool hasSpare = false;
    };

    /** The generator and the two Gaussians of one build: nothing carries over from one build to the next. */
    struct Draws
    {
        explicit Draws (int seed) : generator ((std::mt19937::result_type) seed) {}

        std::mt19937 generator;
        PolarGaussian smallWeights { 0.0f, 0.05f }; ///< normal (0, 0.05)
        PolarGaussian orthogonalEntries { 0.0f, 1.0f }; ///< normal (0, 1)

        /** lo + (hi - lo) u, u one generator output over 2^32, all in single precision. */
        float uniform (float lo, float hi) noexcept;
    };

    /** The weights of one network, in the layers' setter layouts. */
    struct Weights
    {
        ferrox::neural::WeightMatrix inputWeights;            ///< W0 [8][1]
        ferrox::neural::WeightVector inputBias;               ///< b0 [8]
        std::vector<ferrox::neural::WeightMatrix> convolution; ///< Wc [4][8][3]
        ferrox::neural::WeightVector convolutionBias;         ///< bc [4]
        ferrox::neural::WeightMatrix gruKernel;               ///< W [4][24]
        ferrox::neural::WeightMatrix gruRecurrentKernel;      ///< U [8][24]
        ferrox::neural::WeightMatrix gruBias;                 ///< B [2][24]
        ferrox::neural::WeightVector outputWeights;           ///< wd [8]
        float outputBias = 0.0f;                              ///< bd
    };

    /** A rows x cols matrix of normal (0, 0.05) draws, filled row by row. */
    static ferrox::neural::WeightMatrix randomNormalMatrix (Draws& draws, int rows, int cols);

    /**
        The top-left rows x cols block of the orthogonal matrix nearest to an
        n x n matrix of normal (0, 1) draws (n = max (rows, cols), filled row
        by row): (S S^T)^(-1/2) S.
    */
    static ferrox::neural::WeightMatrix randomOrthogonalMatrix (Draws& draws, int rows, int cols);

    /** Every weight of the network a seed gives, drawn in the fixed order. */
    static Weights drawWeights (int seed);

    /** Fills a network with drawn weights (its state is left to the caller). */
    static void installWeights (ferrox::neural::DeduModel& network, const Weights& weights);

    /** The gain behind the DC blocker, set by the last build. */
    [[nodiscard]] float getOutputNormaliser() const noexcept { return outputNormaliser.load(); }

    /** The seed of the last build (after any retry). */
    [[nodiscard]] int getBuiltSeed() const noexcept { return builtSeed.load(); }

    [[nodiscard]] const ferrox::neural::DeduModel& getNetwork (int channel) const { return networks[(size_t) channel]; }

    /** For tests: holds the lock as a rebuild does, so that blocks pass dry. */
    [[nodiscard]] juce::SpinLock& getNetworkLockForTesting() noexcept { return networkLock; }

    /** For tests: replaces a build's probe output (seed, output) -> output, to force a retry. */
    std::function<float (int, float)> probeSeamForTesting;

private:
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void buildNetwork (int seed);
    void warmUp (bool runSilentPasses);
    void fadeIn();

    juce::SpinLock networkLock;
    ferrox::FloatParameter* gainDBParam = nullptr;
    juce::dsp::Gain<float> inputGain;
    juce::dsp::Gain<float> outputGain;
    std::atomic<float> outputNormaliser { 1.0f };
    std::array<ferrox::neural::DeduModel, 2> networks;
    std::atomic<bool> needsWarmUp { false };
    std::atomic<bool> rebuildPending { false };
    std::atomic<int> builtSeed { 0 };
    int preparedBlockSize = 0;
    DCBlocker dcBlocker;
    juce::AudioBuffer<float> warmUpBuffer;

    // Last, so that it goes first: a queued rebuild never outlives the processor.
    ferrox::DeferredAction messageThreadAction { 8 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DEDU)
};
