#include "LotarFilter.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>

#include <xsimd/xsimd.hpp>

#include <utility>

namespace
{
constexpr float modelInputGain = 5.0f;
constexpr float outputGain = 0.5f;
constexpr float maxStageGain = juce::MathConstants<float>::halfPi;
constexpr float minStageGain = 1.0e-4f;
constexpr float dcBlockerHz = 5.0f;
constexpr double smootherRampSeconds = 0.05;

ParameterList createParameterLayout()
{
    using namespace ferrox::ParamUtils;
    ParameterList params;
    createOnOffParameter (params, true);
    createFreqParameter (params, juce::ParameterID { "freq", 0 }, "Cutoff", 20.0f, 20000.0f, 2000.0f, 1000.0f);
    createPercentParameter (params, juce::ParameterID { "res", 0 }, "Resonance", 0.5f);
    createPercentParameter (params, juce::ParameterID { "mode", 0 }, "Age", 0.0f);
    createBipolarPercentParameter (params, juce::ParameterID { "mod_depth", 0 }, "Mod.Depth", 0.5f);
    return params;
}

using Lanes = xsimd::batch<float, xsimd::sse2>;
using LaneMask = xsimd::batch_bool<float, xsimd::sse2>;

/** The saturation z / sqrt (1 + z^2) and its slope (1 + z^2)^(-3/2), from one square root. */
struct Saturation
{
    Lanes value, slope;

    explicit Saturation (Lanes z) noexcept
    {
        const auto w = Lanes (1.0f) / xsimd::sqrt (Lanes (1.0f) + z * z);
        value = z * w;
        slope = w * w * w;
    }
};

/**
    The model of up to four channels, one per lane: the Newton solve of one
    sample, each lane stopping after its own first step within the tolerance
    (a settled lane keeps its iterate while the others go on), so that every
    lane gets what a solve of its channel alone would give.
*/
struct StageLanes
{
    std::array<Lanes, 4> s, y;

    /** Returns the number of steps taken and, per lane, whether the last one was within the tolerance. */
    std::pair<int, LaneMask> solve (Lanes g, Lanes r, Lanes a, Lanes u0, LaneMask solving) noexcept
    {
        const Lanes one (1.0f), tolerance (Lotar_Filter::newtonTolerance);
        const auto b = one - a;
        const auto gb = g * b, ga = g * a;
        auto converged = ! solving;
        int steps = 0;
        while (steps < Lotar_Filter::maxNewtonSteps && xsimd::any (solving))
        {
            ++steps;
            const auto u = u0 - r * y[3];

            // Every saturation the residuals and the Jacobian need, once per
            // step: of the input, of each stage output and of each stage's
            // input-output difference.
            const Saturation input (u), inputDifference (u - y[0]);
            const std::array<Saturation, 4> output { Saturation (y[0]), Saturation (y[1]), Saturation (y[2]), Saturation (y[3]) };
            const std::array<Saturation, 4> difference { inputDifference, Saturation (y[0] - y[1]), Saturation (y[1] - y[2]), Saturation (y[2] - y[3]) };

            // Residuals: stage k follows b (sigma (in) - sigma (yk)) + a sigma (in - yk).
            std::array<Lanes, 4> F;
            F[0] = s[0] + gb * (input.value - output[0].value) + ga * difference[0].value - y[0];
            for (size_t k = 1; k < 4; ++k)
                F[k] = s[k] + gb * (output[k - 1].value - output[k].value) + ga * difference[k].value - y[k];

            // The Jacobian is lower bidiagonal plus the feedback corner J14.
            const auto J14 = -r * (gb * input.slope + ga * difference[0].slope);
            std::array<Lanes, 4> sub, diag;
            diag[0] = -one - (gb * output[0].slope + ga * difference[0].slope);
            for (size_t k = 1; k < 4; ++k)
            {
                sub[k] = gb * output[k - 1].slope + ga * difference[k].slope;
                diag[k] = -one - (gb * output[k].slope + ga * difference[k].slope);
            }

            // Forward substitution with delta4 left open: delta_k = A_k + B_k delta4.
            // The B chain does not depend on the residuals, so the two run in
            // parallel, and every delta_k follows from delta4 at once.
            std::array<Lanes, 4> inverseDiag, ratio, A, B;
            for (size_t k = 0; k < 3; ++k)
            {
                inverseDiag[k] = one / diag[k];
                ratio[k] = sub[k] * inverseDiag[k];
            }
            A[0] = F[0] * inverseDiag[0];
            B[0] = -J14 * inverseDiag[0];
            for (size_t k = 1; k < 3; ++k)
            {
                A[k] = F[k] * inverseDiag[k] - ratio[k] * A[k - 1];
                B[k] = -(ratio[k] * B[k - 1]);
            }
            std::array<Lanes, 4> delta;
            delta[3] = (F[3] - sub[3] * A[2]) / (diag[3] + sub[3] * B[2]);
            for (size_t k = 0; k < 3; ++k)
                delta[k] = A[k] + B[k] * delta[3];

            auto within = solving;
            for (size_t k = 0; k < 4; ++k)
            {
                y[k] = xsimd::select (solving, y[k] - delta[k], y[k]);
                within = within && (xsimd::abs (delta[k]) <= tolerance);
            }
            converged = converged || within;
            solving = solving && ! within;
        }
        return { steps, converged };
    }

    void advance() noexcept
    {
        for (size_t k = 0; k < 4; ++k)
            s[k] = Lanes (2.0f) * y[k] - s[k];
    }
};
} // namespace

Lotar_Filter::Lotar_Filter (juce::UndoManager* undoManager)
    : TwoInputFilter ("Lotar Filter",
                      createParameterLayout(),
                      PortType::Modulation,
                      PortTypeList { PortType::Audio, PortType::Audio, PortType::Audio },
                      { "LPF2 Output", "LPF3 Output", "LPF4 Output" },
                      undoManager)
{
    resSmoother.mapping = [] (float x) { return 5.0f * x; };
    depthSmoother.mapping = [] (float d) { return 8.0f * d; };

    bindSmoother (cutoffSmoother, "freq", smootherRampSeconds);
    bindSmoother (resSmoother, "res", smootherRampSeconds);
    bindSmoother (ageSmoother, "mode", smootherRampSeconds);
    bindSmoother (depthSmoother, "mod_depth", smootherRampSeconds);

    // Crimson, white smoke.
    uiOptions.backgroundColour = juce::Colour { 0xffdc143c };
    uiOptions.powerColour = juce::Colour { 0xfff5f5f5 };
    uiOptions.description = "An emulation of a hybrid filter circuit combining OTA and transistor ladder architectures.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
}

float Lotar_Filter::stageGain (float cutoffHz, float m, float piOverFs) noexcept
{
    const auto g = cutoffHz * piOverFs * fastExp2 (m);
    return g > maxStageGain ? maxStageGain : juce::jmax (g, minStageGain);
}

Lotar_Filter::Stages::SolveResult Lotar_Filter::Stages::solve (float g, float r, float a, float u0) noexcept
{
    StageLanes lanes;
    for (size_t k = 0; k < 4; ++k)
    {
        lanes.s[k] = Lanes (s[k]);
        lanes.y[k] = Lanes (y[k]);
    }
    const auto [steps, converged] = lanes.solve (Lanes (g), Lanes (r), Lanes (a), Lanes (u0), Lanes (0.0f) == Lanes (0.0f));
    for (size_t k = 0; k < 4; ++k)
        y[k] = lanes.y[k].get (0);
    return { steps, converged.get (0) };
}

void Lotar_Filter::prepare (double sampleRate, int samplesPerBlock)
{
    for (auto* smoother : { &cutoffSmoother, &resSmoother, &ageSmoother, &depthSmoother })
        smoother->prepare (sampleRate, samplesPerBlock);

    prepareBuffers (samplesPerBlock);

    for (auto& channel : channels)
        channel = ModelChannel { Stages {}, (float) (juce::MathConstants<double>::pi / sampleRate) };

    // The blockers' states carry on across prepare; only the corner moves.
    for (auto& blocker : dcBlockers)
        blocker.setCorner (dcBlockerHz, (float) sampleRate);
}

void Lotar_Filter::processChunk (int start, int numSamples, bool hasAudio)
{
    for (auto* smoother : { &cutoffSmoother, &resSmoother, &ageSmoother, &depthSmoother })
        smoother->process (numSamples);

    scaleControlByDepth (depthSmoother, start, numSamples);

    if (! hasAudio)
        return;

    solveBlock (start, numSamples);

    for (int port = 0; port < 3; ++port)
        for (int ch = 0; ch < getNumAudioChannels(); ++ch)
            dcBlockers[(size_t) port].process (getOutput (port).getWritePointer (ch, start), numSamples, ch);
}

void Lotar_Filter::solveBlock (int start, int numSamples) noexcept
{
    const auto& input = getInputBuffer (audioPort);
    const auto numChannels = getNumAudioChannels();
    const auto* m = getControl().getReadPointer (0, start);
    const auto* cutoff = cutoffSmoother.getBuffer();
    const auto* res = resSmoother.getBuffer();
    const auto* age = ageSmoother.getBuffer();

    // Lane ch holds channel ch; the lanes without a channel stay at rest and never solve.
    StageLanes lanes;
    alignas (16) std::array<float, Lanes::size> laneValues {};
    const auto gather = [&] (auto&& valueOfChannel)
    {
        laneValues.fill (0.0f);
        for (int ch = 0; ch < numChannels; ++ch)
            laneValues[(size_t) ch] = valueOfChannel ((size_t) ch);
        return Lanes::load_aligned (laneValues.data());
    };
    for (size_t k = 0; k < 4; ++k)
    {
        lanes.s[k] = gather ([&] (size_t ch) { return channels[ch].stages.s[k]; });
        lanes.y[k] = gather ([&] (size_t ch) { return channels[ch].stages.y[k]; });
    }
    const auto active = gather ([] (size_t) { return 1.0f; }) != Lanes (0.0f);

    std::array<const float*, maxChannels> x {};
    std::array<std::array<float*, 3>, maxChannels> out {};
    for (int ch = 0; ch < numChannels; ++ch)
    {
        x[(size_t) ch] = input.getReadPointer (ch, start);
        for (int port = 0; port < 3; ++port)
            out[(size_t) ch][(size_t) port] = getOutput (port).getWritePointer (ch, start);
    }

    alignas (16) std::array<float, Lanes::size> y2 {}, y3 {}, y4 {};
    for (int n = 0; n < numSamples; ++n)
    {
        const auto g = gather ([&] (size_t ch) { return stageGain (cutoff[n], m[n], channels[ch].piOverFs); });
        const auto u0 = gather ([&] (size_t ch) { return modelInputGain * x[ch][n]; });
        lanes.solve (g, Lanes (res[n]), Lanes (age[n]), u0, active);

        (Lanes (outputGain) * lanes.y[1]).store_aligned (y2.data());
        (Lanes (outputGain) * lanes.y[2]).store_aligned (y3.data());
        (Lanes (outputGain) * lanes.y[3]).store_aligned (y4.data());
        for (size_t ch = 0; ch < (size_t) numChannels; ++ch)
        {
            out[ch][0][n] = y2[ch];
            out[ch][1][n] = y3[ch];
            out[ch][2][n] = y4[ch];
        }
        lanes.advance();
    }

    alignas (16) std::array<float, Lanes::size> stored {};
    for (size_t k = 0; k < 4; ++k)
    {
        lanes.s[k].store_aligned (stored.data());
        for (size_t ch = 0; ch < (size_t) numChannels; ++ch)
            channels[ch].stages.s[k] = stored[ch];
        lanes.y[k].store_aligned (stored.data());
        for (size_t ch = 0; ch < (size_t) numChannels; ++ch)
            channels[ch].stages.y[k] = stored[ch];
    }
}

FERROX_PROCESSOR_FACTORY (Lotar_Filter);
