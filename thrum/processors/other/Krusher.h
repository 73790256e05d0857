#pragma once

#include <thrum/core/FloatParameter.h>
#include <thrum/core/SmoothedGain.h>
#include <thrum/dsp/EllipticLowpass.h>
#include <thrum/dsp/SampleBuffer.h>
#include <thrum/graph/BaseProcessor.h>
#include <thrum/processors/common/FirstOrderHighPass.h>
#include <thrum/processors/other/krusher/krusher.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

/**
    Holds the bit-crusher module's context for every Krusher of the process:
    made with the first Krusher, released with the last.
*/
struct KrusherContextWrapper
{
    KrusherContextWrapper();
    ~KrusherContextWrapper();

    Krusher_Context* context = nullptr;

    /** How many wrappers were made and released in this process (for tests). */
    static inline std::atomic<int> numMade { 0 };
    static inline std::atomic<int> numReleased { 0 };

    JUCE_DECLARE_NON_COPYABLE (KrusherContextWrapper)
};

/**
    "Krusher": a lo-fi effect. The bit-crusher module lowers the bit depth
    block by block and holds samples to imitate a lower sample rate, with
    optional elliptic anti-alias filters around the rate reduction; a 20 Hz
    DC blocker and an equal-power dry/wet mix follow.
*/
class Krusher : public BaseProcessor
{
public:
    explicit Krusher (juce::UndoManager* undoManager = nullptr);
    ~Krusher() override;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Other; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /** The process-wide context holder this processor shares. */
    [[nodiscard]] const KrusherContextWrapper* getContextWrapper() const noexcept { return contextWrapper.get(); }

    static constexpr int maxChannels = 2;

private:
    static std::shared_ptr<KrusherContextWrapper> takeSharedContext();
    void reserve (int samplesPerBlock);

    ferrox::FloatParameter* sampleRateParam = nullptr;
    std::atomic<float>* antialiasParam = nullptr;
    ferrox::FloatParameter* bitDepthParam = nullptr;
    std::atomic<float>* filterParam = nullptr;
    ferrox::FloatParameter* mixParam = nullptr;

    ferrox::EllipticLowpass<8> antiAliasIn, antiAliasOut;
    float fs = 48000.0f;

    std::shared_ptr<KrusherContextWrapper> contextWrapper;

    // The rate reduction's scratch, this processor's own: the module's
    // process-wide storage serves one call at a time, and Krushers of several
    // plug-in instances run on parallel audio threads.
    std::vector<float> scratch;
    Krusher_Context scratchContext {};

    Krusher_Lofi_Resample_State resampleState {};
    std::array<Krusher_Bit_Reducer_Filter_State, maxChannels> filterStates {};

    ferrox::processors::FirstOrderHighPass dcBlocker;

    ferrox::SmoothedGain wetGain, dryGain;
    std::atomic<float> wetTarget { 1.0f }, dryTarget { 0.0f }; // where a prepare puts the gains

    ferrox::SampleBuffer<float> dryBuffer;
    int reservedSamples = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Krusher)
};
