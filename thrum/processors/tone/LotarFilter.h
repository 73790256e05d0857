#pragma once

#include <thrum/processors/common/FirstOrderHighPass.h>

#include "TwoInputFilter.h"

/**
    "Lotar Filter": four one-pole stages in cascade with feedback from the
    fourth to the input, each stage a blend of the transistor-ladder law
    (difference of two saturations) and the OTA law (saturation of the
    difference), weighted by "Age" (0: ladder, 1: OTA). The implicit stage
    equations are solved per sample by Newton steps in closed form (at most
    four, stopping once every step is within 0.001), starting from the last
    sample's solution; the two channels are solved side by side, one SIMD
    lane each. The outputs are stages 2, 3 and 4 (two-, three- and
    four-pole low-passes) at half level, each through a 5 Hz DC blocker.

    Far below the cutoff every output has the gain 2.5 / (1 + 5 res).
    The modulation input moves the cutoff by 8 octaves per unit at
    "Mod.Depth" 1. No oversampling.
*/
class Lotar_Filter : public TwoInputFilter
{
public:
    explicit Lotar_Filter (juce::UndoManager* undoManager = nullptr);
    ~Lotar_Filter() override = default;

    void prepare (double sampleRate, int samplesPerBlock) override;

    /** 2^m as the frame's, with a fourth-order polynomial for the fraction. */
    static float fastExp2 (float m) noexcept
    {
        return exp2WithPolynomial (m, [] (float f) { return 1.0f + f * (0.69303215f + f * (0.24137975f + f * (0.0520324f + f * 0.013555724f))); });
    }

    static constexpr int maxNewtonSteps = 4;
    static constexpr float newtonTolerance = 1.0e-3f;

    /** The implicit model of one channel at one sample. */
    struct Stages
    {
        std::array<float, 4> s {}; // trapezoidal integrator states
        std::array<float, 4> y {}; // stage outputs of the last sample

        struct SolveResult
        {
            int steps = 0;
            bool converged = false; ///< the last step was within newtonTolerance for every stage
        };

        /**
            Solves for the stage outputs of one sample, starting from the last
            sample's, in at most maxNewtonSteps steps; when the tolerance is
            not met the last iterate stands. The same arithmetic as the
            filter's own solve, which runs the channels side by side.
        */
        SolveResult solve (float g, float r, float a, float u0) noexcept;

        /** Advances the integrator states after a solved sample. */
        void advance() noexcept
        {
            for (size_t k = 0; k < 4; ++k)
                s[k] = 2.0f * y[k] - s[k];
        }
    };

    /** The stage gain g for a cutoff in Hz, the modulation m in octaves and pi / fs. */
    static float stageGain (float cutoffHz, float m, float piOverFs) noexcept;

private:
    void processChunk (int start, int numSamples, bool hasAudio) override;

    ferrox::SmoothedBufferValue<float> cutoffSmoother;
    ferrox::SmoothedBufferValue<float> resSmoother;
    ferrox::SmoothedBufferValue<float> ageSmoother;
    ferrox::SmoothedBufferValue<float> depthSmoother;

    struct ModelChannel
    {
        Stages stages;
        float piOverFs = juce::MathConstants<float>::pi / 48000.0f;
    };
    std::array<ModelChannel, maxChannels> channels;

    void solveBlock (int start, int numSamples) noexcept;

    std::array<ferrox::processors::FirstOrderHighPass, 3> dcBlockers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Lotar_Filter)
};
