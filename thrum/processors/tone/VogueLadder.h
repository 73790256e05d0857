#pragma once

#include <thrum/core/SmoothedGain.h>
#include <thrum/dsp/EllipticLowpass.h>

#include "TwoInputFilter.h"

#include <Eigen/Dense>

/**
    "Vogue Ladder": a four-stage ladder low-pass with tanh stages and global
    feedback from stage 4 to the input, run at twice the host rate. Each
    sample takes one Newton step on the 4 x 4 stage equations, started from
    the last sample's solution. The outputs are stages 2, 3 and 4, each
    through a 25 Hz DC blocker. The modulation input moves the cutoff by 8
    octaves per unit at "Mod.Depth" 1; the cutoff is limited to 20 Hz .. 0.98
    x the host rate.

    The Jacobian of the stage equations is lower bidiagonal plus the feedback
    corner (row 1, column 4), so the step is solved exactly in closed form:
    the forward sweep leaves every unknown affine in the last one, which then
    follows from one division. Its diagonal is at least 1 and the corner
    only adds to the final pivot, so no pivoting is needed.

    The elliptic up- and down-samplers and the DC blockers run inside the
    ladder's sample loop, four float lanes at a time (the two channels going
    up; the four stages of a channel going down and through the blockers),
    with the same coefficients and the same arithmetic per lane as
    ferrox::IntegerUpsampler / IntegerDownsampler and the first-order
    high-pass, so they give those filters' samples exactly.

    The drive gain is applied to the audio input buffer in place.
*/
class VogueLadder : public TwoInputFilter
{
public:
    explicit VogueLadder (juce::UndoManager* undoManager = nullptr);
    ~VogueLadder() override = default;

    void prepare (double sampleRate, int samplesPerBlock) override;

    static constexpr int oversamplingFactor = 2;
    static constexpr float minCutoffHz = 20.0f;
    static constexpr float maxCutoffPerOversampledRate = 0.49f;

    /** The rational tanh of the input term, v (10395 + 1260 v^2 + 21 v^4) /
     * (10395 + 4725 v^2 + 210 v^4 + v^6), for |v| <= 5. */
    static float inputTanh (float v) noexcept;

    /** The stage coefficient N = 1 - exp (-2 pi 0.58 fc / osRate), fc limited to
     * 20 Hz .. 0.49 osRate. */
    static float stageCoefficient (float cutoffHz, double oversampledRate) noexcept;

    /** The ladder of one channel. */
    struct Ladder
    {
        Eigen::Array4f y = Eigen::Array4f::Zero(); // stage outputs of the last sample
        Eigen::Array4f s = Eigen::Array4f::Zero(); // integrator states

        /** One Newton step from the last solution toward the stage equations for
         * input x, solved exactly through the Jacobian's structure; returns the
         * step. */
        Eigen::Vector4f newtonStep (float x, float N, float k) noexcept;

        /** One sample: a Newton step, then the integrator update. A non-finite
         * result resets the ladder. */
        void process (float x, float N, float k) noexcept;
    };

    /** The coefficients of a biquad cascade, one section after another, shared by four lanes. */
    struct LaneCascade
    {
        static constexpr int numSections = ferrox::EllipticLowpass<4>::numSections;
        std::array<ferrox::EllipticLowpass<4>::Coefficients, (size_t) numSections> sections {};
    };

    /** Four lanes' states of a LaneCascade (transposed direct form II). */
    struct LaneCascadeState
    {
        std::array<Eigen::Array4f, (size_t) LaneCascade::numSections> z1, z2;

        LaneCascadeState() noexcept { reset(); }
        void reset() noexcept
        {
            for (auto& z : z1)
                z.setZero();
            for (auto& z : z2)
                z.setZero();
        }
    };

private:
    void processChunk (int start, int numSamples, bool hasAudio) override;
    template <int NumChannels>
    void processLadders (int start, int numSamples, const std::array<const float*, maxChannels>& inputs) noexcept;

    ferrox::SmoothedBufferValue<float, juce::ValueSmoothingTypes::Multiplicative> freqSmooth;
    ferrox::SmoothedBufferValue<float> kSmooth;
    ferrox::SmoothedBufferValue<float> modDepthSmooth;
    ferrox::FloatParameter* driveParam = nullptr;
    ferrox::SmoothedGain driveGain;

    std::array<Ladder, maxChannels> channelStates;
    double osSampleRate = 48000.0;

    // Up-sampler: lanes are the channels. Down-sampler and DC blockers: one
    // state per channel, lanes are the stages (stage 1's lane is not published).
    LaneCascade upsamplingFilter, downsamplingFilter;
    LaneCascadeState upsamplerState;
    std::array<LaneCascadeState, maxChannels> downsamplerStates;
    float dcB0 = 1.0f, dcB1 = 0.0f, dcA1 = 0.0f;
    std::array<Eigen::Array4f, maxChannels> dcBlockerStates { Eigen::Array4f::Zero(), Eigen::Array4f::Zero() };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VogueLadder)
};
