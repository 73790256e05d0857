#pragma once

#include <thrum/core/FloatParameter.h>
#include <thrum/core/RhythmParameter.h>
#include <thrum/core/SmoothedBufferValue.h>
#include <thrum/dsp/BBDDelayWrapper.h>
#include <thrum/dsp/FilteredDelayLine.h>
#include <thrum/graph/BaseProcessor.h>

#include <juce_dsp/juce_dsp.h>

/**
    "Delay": an echo with feedback. The line is clean (a fifth-order Lagrange
    delay with a two-pole low-pass in the loop) or lo-fi (a 65536-stage
    bucket-brigade line whose filters follow the cutoff), chosen by the popup
    toggle "delay_type". The time is "time_ms", or with "tempo_sync" a note
    value of the host tempo. "ping_pong" bounces the repeats between the two
    channels, so a mono input leaves in stereo.
*/
class DelayModule : public BaseProcessor
{
public:
    explicit DelayModule (juce::UndoManager* undoManager = nullptr);
    ~DelayModule() override;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Other; }

    bool getCustomComponents (juce::OwnedArray<juce::Component>& components, ferrox::HostContextProvider& hostContextProvider) override;

    void prepare (double sampleRate, int samplesPerBlock) override;
    void releaseMemory() override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;
    void processAudioBypassed (juce::AudioBuffer<float>& buffer) override;

    /** The loop gain at "feedback" f, before the line's own filtering: (0.67 f)^0.9. */
    static float feedbackGain (float feedback) noexcept { return std::pow (0.67f * feedback, 0.9f); }

    /** The tempo used for a host tempo: 120 bpm where the tempo is missing, not finite or not positive. */
    static double usableTempo (double bpm) noexcept { return std::isfinite (bpm) && bpm > 0.0 ? bpm : 120.0; }

    /** The clean line's longest delay, in samples; longer times are held there. */
    static constexpr int maxCleanDelaySamples = 1 << 20;

private:
    float getDelayTargetSamples() const noexcept;
    void updateLines (float delaySamples, float cutoffHz, int delayType) noexcept;
    void clearLines() noexcept;
    void processNormal (juce::AudioBuffer<float>& buffer, int delayType, const float* fb);
    void processPingPong (juce::AudioBuffer<float>& buffer, int delayType, const float* fb);

    ferrox::FloatParameter* freqParam = nullptr;
    ferrox::FloatParameter* feedbackParam = nullptr;
    ferrox::FloatParameter* mixParam = nullptr;
    ferrox::FloatParameter* timeMsParam = nullptr;
    ferrox::RhythmParameter* rhythmParam = nullptr;
    std::atomic<float>* delayTypeParam = nullptr;
    std::atomic<float>* pingPongParam = nullptr;
    std::atomic<float>* tempoSyncParam = nullptr;

    juce::dsp::DryWetMixer<float> stereoMixer { 0 };
    juce::dsp::DryWetMixer<float> monoMixer { 0 };

    ferrox::FilteredDelayLine cleanLine { maxCleanDelaySamples };
    ferrox::BBD::BBDDelayWrapper<65536, 0> lofiLine;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> delaySmooth, cutoffSmooth;
    ferrox::SmoothedBufferValue<float, juce::ValueSmoothingTypes::Linear> feedbackSmooth;

    juce::AudioBuffer<float> pingPongBuffer;

    float fs = 48000.0f;
    int lastDelayType = 0;
    bool processedSinceClear = false;
    bool prepared = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayModule)
};
