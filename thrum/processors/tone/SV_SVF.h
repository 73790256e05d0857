#pragma once

#include <thrum/core/SmoothedGain.h>
#include <thrum/dsp/EllipticLowpass.h>
#include <thrum/dsp/TPTStateVariableFilter.h>

#include "TwoInputFilter.h"

#include <Eigen/Dense>

/**
    "SV-SVF": four nonlinear one-pole low-pass stages in cascade with global
    feedback, the four stages one four-lane vector. Each sample starts from
    the linear cascade's zero-delay solution and refines it by at most five
    fixed-point passes through the stage nonlinearities, stopping as soon as
    any one lane has settled. The core runs oversampled (3x up to 48 kHz, 2x
    up to 96 kHz, else 1x) on the driven input plus a noise floor of 2e-6;
    stages 2, 3 and 4 are the outputs, each through a 2 Hz high-pass.

    "Bass Boost" scales the predictor's input by (k - 1) and takes the input
    out of the feedback's saturation. The modulation input moves the cutoff
    by 4 octaves per unit at "Mod.Depth" 1; the cutoff is limited to
    0.075 x the oversampled rate. The stage states carry on across prepare.

    One pass over the block does everything per sample: the elliptic
    up-sampler (both channels in one vector), the noise and drive, the two
    channels' solves packed in two vectors (the first stages in one, so that
    each pass's feedback starts as soon as the last stages are out; they
    share the predictor, which is only recomputed when the cutoff or the
    resonance moves), and the elliptic down-sampler and 2 Hz high-pass, both
    run on those two vectors, so the three outputs cost what one does. A
    mono input runs its channel in both halves. Every output is
    filtered whether or not it has a cable, so connecting one later starts
    from a settled filter.
*/
class SV_SVF : public TwoInputFilter
{
public:
    explicit SV_SVF (juce::UndoManager* undoManager = nullptr);
    ~SV_SVF() override = default;

    void prepare (double sampleRate, int samplesPerBlock) override;

    static constexpr int maxRefinementPasses = 5;
    static constexpr float refinementTolerance = 1.0e-5f;
    static constexpr float noiseLevel = 2.0e-6f;

    /** The core's oversampling factor at a host rate. */
    static int oversamplingFactorFor (double sampleRate) noexcept;

    /** The stage gain g for a modulated cutoff (Hz) at the oversampled rate. */
    static float stageGain (float cutoffHz, float oversampledRate) noexcept;

    /** 1 / sqrt (a) per lane: the hardware estimate and one Newton-Raphson step,
     * as the refinement takes it. */
    static Eigen::Array4f reciprocalSqrt (const Eigen::Array4f& a) noexcept;

    /** The four stages of one channel. */
    struct Stages
    {
        Eigen::Array4f s = Eigen::Array4f::Zero(); // stage states, stage 1 first

        /** The linear cascade's estimate of the stage outputs for input x. */
        [[nodiscard]] Eigen::Array4f predict (float x, float g, float k, bool bassBoost) const noexcept;

        /** One refinement pass from the estimate y: returns v, the new estimate
         * being s + v. */
        [[nodiscard]] Eigen::Array4f refine (const Eigen::Array4f& y, float x, float g, float k, bool bassBoost) const noexcept;

        /** One sample: the estimate, the refinement and the state update; returns
         * the stage outputs. */
        Eigen::Array4f process (float x, float g, float k, bool bassBoost, int* passesTaken = nullptr) noexcept;
    };

    [[nodiscard]] int getOversamplingFactor() const noexcept { return osFactor; }

private:
    void processChunk (int start, int numSamples, bool hasAudio) override;
    template <int NumChannels>
    void processSamples (int start, int numSamples) noexcept;
    void fillNoise (int numOversampled) noexcept;

    ferrox::SmoothedBufferValue<float, juce::ValueSmoothingTypes::Multiplicative> freqSmooth;
    ferrox::SmoothedBufferValue<float> resSmooth;
    ferrox::SmoothedBufferValue<float> modDepthSmooth;
    ferrox::FloatParameter* driveParam = nullptr;
    std::atomic<float>* bassBoostParam = nullptr;

    int osFactor = 1;
    float osSampleRate = 48000.0f;

    /** The resamplers' elliptic low-passes: only their coefficients are used. */
    ferrox::EllipticLowpass<8> upsamplerDesign, downsamplerDesign;
    /** z1 and z2 of the up-sampler's four sections, the lanes the channels. */
    std::array<float, 8 * 4> upsamplerState {};
    /** Per channel, z1 and z2 of the down-sampler's four sections, the lanes the four stages. */
    std::array<float, maxChannels * 8 * 4> downsamplerState {};
    /** Per channel, the high-pass's two states, the lanes the four stages. */
    std::array<float, maxChannels * 2 * 4> dcBlockerState {};
    /** The 2 Hz high-pass: only its coefficients are used. */
    ferrox::TPTStateVariableFilter<float> dcBlocker;

    ferrox::SmoothedGain driveGain;

    // A fixed seed: any seed serves the floor, and a fixed one keeps renders
    // repeatable.
    juce::Random random { 0x5f5f };
    juce::AudioBuffer<float> noiseBlock;

    std::array<Stages, maxChannels> channelStates;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SV_SVF)
};
