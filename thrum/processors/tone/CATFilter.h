#pragma once

#include <thrum/processors/common/FirstOrderHighPass.h>

#include "TwoInputFilter.h"

#include <Eigen/Dense>

/**
    "RAM Filter": two saturating state-variable sections in series sharing
    one cutoff and one damping, with feedback from the second section's
    low-pass into the first section's input. The four integrator nodes are
    solved per sample by Newton steps (at most three, until the step is
    within 0.004), started from the solution of the linearised equations;
    the Jacobian's sparsity lets each step solve by a fixed elimination.
    Output 0 cross-fades the first section's low-, band- and high-pass with
    quarter sines under "Mode"; output 1 is the second section's low-pass
    (four poles). Both pass a 25 Hz DC blocker.

    The cutoff, resonance and damping are read once per 32-sample sub-block
    (the coefficients are rebuilt only when one of them moved) and serve both
    channels, which run side by side; the modulation input moves the cutoff
    by 8 octaves per unit at "Mod.Depth" 1, limited to 20 Hz .. 0.49 x the
    rate. No oversampling.
*/
class CATFilter : public TwoInputFilter
{
public:
    explicit CATFilter (juce::UndoManager* undoManager = nullptr);
    ~CATFilter() override = default;

    void prepare (double sampleRate, int samplesPerBlock) override;

    static constexpr int subBlockSize = 32;
    static constexpr int maxNewtonSteps = 3;
    static constexpr float newtonTolerance = 0.004f;

    /** tan (theta) by its Pade form, for 0 <= theta < pi / 2. */
    static float tanPade (float theta) noexcept;

    /** sin (theta) by its rational form, for 0 <= theta <= pi / 2. */
    static float sineApprox (float theta) noexcept;

    /** The gains of the low-, band- and high-pass in output 0 for a mode value q
     * in 0..1. */
    static std::array<float, 3> modeGains (float q) noexcept;

    /** The coefficients of one sub-block. */
    struct Coefficients
    {
        float g = 0.0f, R = 2.5f, k = 0.0f;
        /** The linearised solve: y = s + M (x, s1, s2, s3, s4). */
        Eigen::Matrix<float, 4, 5> M = Eigen::Matrix<float, 4, 5>::Zero();

        /** From the smoothed cutoff (Hz), the modulation (octaves), resonance,
         * damping and the sample period. */
        static Coefficients make (float cutoffHz, float m, float resonance, float damping, float sampleRate) noexcept;

        /** From g, R and k directly. */
        static Coefficients fromGains (float g, float R, float k) noexcept;
    };

    /**
        The Newton step J delta = r for the node Jacobian with entries
        d = g (1 - tanh^2 (a)) >= 0, resonance R > 0 and damping k >= 0:
        J = [1 + R d1, d1, 0, k d1; -d2, 1, 0, 0; 0, -d3, 1 + R d3, d3; 0, 0, -d4, 1].
    */
    static Eigen::Vector4f solveJacobian (const Eigen::Array4f& d, const Eigen::Array4f& r, float R, float k) noexcept;

    /** The model of one channel. */
    struct Model
    {
        Eigen::Vector4f s = Eigen::Vector4f::Zero(); // integrator states
        Eigen::Vector4f y = Eigen::Vector4f::Zero(); // node values of the last
                                                     // sample: bp1, lp1, bp2, lp2

        /** Solves the node equations for input x (from the linearised start) and
         * returns the Newton steps taken. */
        int solve (float x, const Coefficients& c) noexcept;

        /** One sample: the solve, then the integrator update; a non-finite result
         * resets the channel. */
        int process (float x, const Coefficients& c) noexcept;
    };

private:
    void processChunk (int start, int numSamples, bool hasAudio) override;

    template <int numChannels>
    void processChannels (int start, int numSamples);

    /** The coefficients of the last sub-block and the controls they were made from. */
    struct CachedCoefficients
    {
        float cutoff = -1.0f, m = 0.0f, resonance = 0.0f, damping = 0.0f;
        Coefficients coefficients;

        const Coefficients& get (float newCutoff, float newM, float newResonance, float newDamping, float sampleRate) noexcept;
    };
    CachedCoefficients cached;

    ferrox::SmoothedBufferValue<float> freqSmooth;
    ferrox::SmoothedBufferValue<float> resSmooth;
    ferrox::SmoothedBufferValue<float> dampSmooth;
    ferrox::SmoothedBufferValue<float> modeSmooth;
    ferrox::SmoothedBufferValue<float> modDepthSmooth;

    float sampleRate = 48000.0f;
    std::array<Model, maxChannels> channels;
    std::array<ferrox::processors::FirstOrderHighPass, 2> dcBlockers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CATFilter)
};
