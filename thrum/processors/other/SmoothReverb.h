#pragma once

#include <thrum/core/FloatParameter.h>
#include <thrum/dsp/DefaultFDNConfig.h>
#include <thrum/dsp/DelayLine.h>
#include <thrum/dsp/DiffuserChain.h>
#include <thrum/dsp/FDN.h>
#include <thrum/dsp/LevelDetector.h>
#include <thrum/dsp/TPTStateVariableFilter.h>
#include <thrum/graph/BaseProcessor.h>

#include <memory>

/**
    "Smooth Reverb": a stereo algorithmic reverb. The softly saturated input
    feeds two level-stretched pre-delays (43 and 77 ms, low-passed at 3 and
    2 kHz), a four-stage eight-channel diffuser and one twelve-line network
    fed from both channels and tapped for both. A low cut and a high cut shape
    the wet signal and a sin3dB mixer adds the dry input.

    The output always has two channels (a mono input is spread); it is an
    internal buffer published on output port 0.

    The reverb core (diffusers and network, about 44 MiB) is allocated in
    prepare and freed in releaseMemory; processAudio after releaseMemory
    passes the input through until the next prepare.
*/
class SmoothReverb : public BaseProcessor
{
public:
    explicit SmoothReverb (juce::UndoManager* undoManager = nullptr);
    ~SmoothReverb() override;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Other; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void releaseMemory() override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;
    void processAudioBypassed (juce::AudioBuffer<float>& buffer) override;

    /** The [7/6] Padé approximant of tanh that softens the reverb's input (no clamping). */
    static float saturate (float x) noexcept;

    /** The pre-delays' stretch for an input level a: 1 + relax 2.5 (decay / 5000 ms)^1.25 a. */
    static float preDelayStretch (float decayMs, float relax, float level) noexcept;

    /** The pre-delays' lengths in samples at the last processed sub-block. */
    [[nodiscard]] float getPreDelaySamples (int line) const noexcept { return line == 0 ? preDelay1.getDelay() : preDelay2.getDelay(); }

    /** True while the reverb core is allocated (between prepare and releaseMemory). */
    [[nodiscard]] bool isCoreAllocated() const noexcept { return core != nullptr; }

    static constexpr int maxPreDelaySamples = 1 << 18;
    static constexpr int subBlockSize = 32;

    struct ReverbCore
    {
        ferrox::Reverb::DiffuserChain<4> diffuser;
        ferrox::Reverb::FDN<ferrox::Reverb::DefaultFDNConfig<float, 12>> fdn;
    };

private:
    using Batch = xsimd::batch<float, xsimd::sse2>;
    using PreDelayLine = ferrox::DelayLine<float, ferrox::DelayLineInterpolationTypes::Lagrange5th>;

    void setPreDelays (float stretch) noexcept;
    void processSubBlock (float* left, float* right, int numSamples) noexcept;
    void clearTail() noexcept;

    ferrox::FloatParameter* decayParam = nullptr;
    ferrox::FloatParameter* relaxParam = nullptr;
    ferrox::FloatParameter* lowCutParam = nullptr;
    ferrox::FloatParameter* highCutParam = nullptr;
    ferrox::FloatParameter* mixParam = nullptr;

    PreDelayLine preDelay1 { maxPreDelaySamples };
    PreDelayLine preDelay2 { maxPreDelaySamples };
    std::array<ferrox::TPTStateVariableFilter<Batch>, 2> preDelayFilter;
    ferrox::LevelDetector<float> levelDetector;
    std::unique_ptr<ReverbCore> core;

    ferrox::TPTStateVariableFilter<float> lowCut;
    std::array<ferrox::TPTStateVariableFilter<float>, 2> highCut;
    juce::dsp::DryWetMixer<float> dryWet;
    juce::AudioBuffer<float> output;

    float fs = 48000.0f;
    bool tailCleared = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SmoothReverb)
};
