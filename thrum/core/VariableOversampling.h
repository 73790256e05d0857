#pragma once

#include <thrum/core/ParamUtils.h>
#include <thrum/core/Rocket.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <initializer_list>
#include <memory>
#include <vector>

namespace ferrox
{
/** The oversampling factors offered; the value is the oversampling order (2^order times). */
enum class OversamplingFactor
{
    x1 = 0,
    x2 = 1,
    x4 = 2,
    x8 = 3,
    x16 = 4,
};

/** The filter families: minimum-phase polyphase IIR or linear-phase FIR half-band filters. */
enum class OversamplingMode
{
    MinPhase = 0,
    LinearPhase = 1,
};

/**
    A user-chosen oversampling factor (1x to 16x) and filter family, chosen
    separately for real-time playback and for offline rendering.

    Five parameters carry the choice. prepareToPlay builds one oversampler for
    every mode and factor pair, so switching between them in a block never
    allocates; selectOversampler picks the one the parameters select at the
    start of each block and tells the owner whether the choice changed, so the
    owner can report the new latency and re-prepare what runs at the
    oversampled rate.
*/
template <typename SampleType>
class VariableOversampling
{
public:
    /** Identifier suffixes of the five parameters, after the prefix given to addParameters. */
    static constexpr const char* factorSuffix = "_factor";
    static constexpr const char* modeSuffix = "_mode";
    static constexpr const char* renderFactorSuffix = "_render_factor";
    static constexpr const char* renderModeSuffix = "_render_mode";
    static constexpr const char* renderLikeRealtimeSuffix = "_render_like_realtime";

    /** "1x" ... "16x" for the factor's order; empty for a value outside the enumeration. */
    static juce::String getFactorLabel (OversamplingFactor factor);

    /** "Min. Phase" or "Linear Phase"; empty for a value outside the enumeration. */
    static juce::String getModeLabel (OversamplingMode mode);

    /**
        Appends the factor and mode choices (and, with the render options, the
        render factor, render mode and render-like-real-time switch), all with
        version hint 100. The factor choices are the labels of offeredFactors in
        the given order.
    */
    static void addParameters (ParameterList& params,
                               const juce::String& prefix,
                               OversamplingFactor defaultFactor,
                               OversamplingMode defaultMode,
                               bool includeRenderOptions,
                               std::initializer_list<OversamplingFactor> offeredFactors = { OversamplingFactor::x1,
                                                                                            OversamplingFactor::x2,
                                                                                            OversamplingFactor::x4,
                                                                                            OversamplingFactor::x8,
                                                                                            OversamplingFactor::x16 });

    /**
        Finds the parameters named by prefix. The factor and mode parameters
        must exist; when the render factor exists, the render mode and the
        render-like-real-time switch must exist too.
    */
    VariableOversampling (juce::AudioProcessorValueTreeState& vts, const juce::String& prefix, bool useIntegerLatency);
    ~VariableOversampling();

    /**
        Rebuilds all oversamplers for blocks of up to samplesPerBlock samples,
        selects the real-time choice and emits rebuilt. Allocates; never call
        it while a block is processed.
    */
    void prepareToPlay (double sampleRate, int samplesPerBlock);

    /**
        Picks this block's oversampler from the parameters (the render choice
        while rendering offline, unless it should render like real time) and
        returns true when it differs from the previous block's. Audio thread;
        reads atomics only.
    */
    bool selectOversampler() noexcept;

    /** The oversampler in use, or null before the first prepare. */
    [[nodiscard]] juce::dsp::Oversampling<SampleType>* currentOversampler() const noexcept;

    /** 1, 2, 4, 8 or 16 for the oversampler in use; 1 before the first prepare. */
    [[nodiscard]] int currentFactor() const noexcept;

    /**
        The latency of the oversampler in use in whole samples at the host
        rate; 0 before the first prepare. Any thread: kept apart from the
        oversamplers, which a prepare on the host's thread rebuilds.
    */
    [[nodiscard]] int currentLatencySamples() const noexcept;

    /** The index (mode x number of factors + factor) of the oversampler in use. */
    [[nodiscard]] int getCurrentIndex() const noexcept { return currentIndex.load (std::memory_order_relaxed); }

    /**
        All oversamplers, mode-major; empty before the first prepare. A
        prepare rebuilds them: only for the preparing thread and the audio
        thread. Other threads read numChoices() and latencyOfChoice().
    */
    [[nodiscard]] const std::vector<std::unique_ptr<juce::dsp::Oversampling<SampleType>>>& getOversamplers() const noexcept { return oversamplers; }

    /** The number of oversamplers; 0 before the first prepare and while one runs. Any thread. */
    [[nodiscard]] int numChoices() const noexcept { return publishedChoices.load(); }

    /** The latency in samples at the host rate of the oversampler at index (mode-major); 0 outside the list. Any thread. */
    [[nodiscard]] int latencyOfChoice (int index) const noexcept;

    /** The host rate of the last prepare. Any thread. */
    [[nodiscard]] float getSampleRate() const noexcept { return sampleRate.load(); }

    /** Emitted after every prepare, on the preparing thread. */
    rocket::signal<void()> rebuilt;

    juce::AudioParameterChoice* factorParam = nullptr;
    juce::AudioParameterChoice* modeParam = nullptr;
    juce::AudioParameterChoice* renderFactorParam = nullptr;
    juce::AudioParameterChoice* renderModeParam = nullptr;
    juce::AudioParameterBool* renderLikeRealtimeParam = nullptr;

private:
    int computeIndex (const juce::AudioParameterChoice& factor, const juce::AudioParameterChoice& mode) const noexcept;
    int latencyOf (int index) const noexcept;

    // Chosen on the audio thread each block and read on the message thread
    // (a processor added to the graph is prepared at the current factor).
    std::atomic<int> currentIndex { 0 };
    std::atomic<int> latencySamples { 0 };
    int previousIndex = 0; ///< audio thread (and prepare)
    int numFactorChoices = 0;
    std::atomic<float> sampleRate { 48000.0f };

    // What a prepare publishes for readers on other threads (the editor's
    // menu), which must not walk the oversamplers while a prepare rebuilds them.
    static constexpr int maxChoices = 16;
    std::array<std::atomic<int>, maxChoices> publishedLatencies {};
    std::atomic<int> publishedChoices { 0 };
    std::vector<std::unique_ptr<juce::dsp::Oversampling<SampleType>>> oversamplers;
    juce::AudioProcessor& processor;
    const bool useIntegerLatency;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VariableOversampling)
};

extern template class VariableOversampling<float>;
} // namespace ferrox
