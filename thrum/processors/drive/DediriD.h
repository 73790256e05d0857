#pragma once

#include <thrum/core/ChoiceParameter.h>
#include <thrum/core/FloatParameter.h>
#include <thrum/core/SmoothedBufferValue.h>
#include <thrum/dsp/ButterworthFilter.h>
#include <thrum/dsp/LanczosResampler.h>
#include <thrum/dsp/ResamplingStage.h>
#include <thrum/graph/BaseProcessor.h>

#include "DediriDWDF.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <atomic>

/**
    "Dediri D": the first stage of a small tube amplifier. One to four
    cascaded triode stages (each a wave-digital circuit closed by a small
    triode network shared by every stage), a 25 Hz high-pass, a level that
    follows the drive and the number of stages, and an equal-power blend with
    the dry input. The triode network was made at one rate, so the stages
    run at that rate whatever the host's, resampled in and out.
*/
class DediriD : public BaseProcessor
{
public:
    explicit DediriD (juce::UndoManager* undoManager = nullptr);
    ~DediriD() override;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Drive; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    static constexpr int maxNumStages = 4;

    /** Stage s of channel ch. */
    [[nodiscard]] static constexpr int stageIndex (int stage, int channel) noexcept { return 2 * stage + channel; }

    /** The output level in decibels for a drive (0..1) and a number of stages. */
    [[nodiscard]] static float levelDecibels (float drive, int numStages) noexcept;

    /**
        Fills the triode network from a layer-list document, after removing
        its "unknown" placeholder entries. A document the network does not fit
        (an input size other than 2, a mismatched layer, malformed weights) is
        logged and leaves the network as it was; returns whether it loaded.
    */
    static bool loadTriodeNetwork (nlohmann::json document, ferrox::drive::DediriDTriodeNetwork& network);

    [[nodiscard]] const ferrox::drive::DediriDStage& getStage (int stage, int channel) const { return stages[(size_t) stageIndex (stage, channel)]; }
    [[nodiscard]] const ferrox::drive::DediriDTriodeNetwork& getTriodeNetwork() const noexcept { return triodeModel; }

    /** The stage count the parameter asks for, 1 to 4. */
    [[nodiscard]] int getNumStagesInUse() const noexcept;

private:
    [[nodiscard]] static float inputGainFor (float drive) noexcept;
    void setOutputGains (float drive, float blend, int numStages) noexcept;
    void resetGains (int numStages);
    void processChunk (juce::AudioBuffer<float>& buffer, int startSample, int numSamples);
    void processStages (float* const* channels, int numChannels, int numSamples, int numStages) noexcept;

    ferrox::FloatParameter* driveParam = nullptr;
    ferrox::FloatParameter* blendParam = nullptr;
    ferrox::ChoiceParameter* stagesParam = nullptr;

    ferrox::drive::DediriDTriodeNetwork triodeModel; // one network serves all stages
    std::array<ferrox::drive::DediriDStage, 2 * maxNumStages> stages;

    // Takes the host's rate to the stages' and back; bypassed when the two agree.
    ferrox::ResamplingStage<ferrox::ResamplingTypes::LanczosResampler<8192, 8>> resampler;
    bool needsResampling = false;

    // The resampler does not band-limit on its way down, so what lies above
    // the lower rate's band is removed first: the host's input above the
    // stages' band when the host runs faster, else the stages' output above
    // the host's (the stages ring faintly near their own Nyquist frequency,
    // which would fold onto the harmonics).
    ferrox::ButterworthFilter<8> foldingLowpass;
    bool hostIsFaster = false;

    // The floats the smoothers read, written once per block.
    std::atomic<float> inputGain { 1.0f }, wetGain { 1.0f }, dryGain { 0.0f };
    ferrox::SmoothedBufferValue<float> inputGainSmoother, wetGainSmoother, dryGainSmoother;

    juce::AudioBuffer<float> dryBuffer;
    juce::AudioBuffer<float> warmUpBuffer;
    int maxChunkSize = 0;

    std::array<float, 2> highPassState {};
    struct HighPassCoefficients
    {
        float a0 = 1.0f, a1 = 0.0f, b0 = 1.0f, b1 = 0.0f;
    } highPassCoefficients;

    bool isWarmingUp = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DediriD)
};
