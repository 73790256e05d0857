#include "LotarFilter.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>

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

/** The saturation z / sqrt (1 + z^2) and its slope (1 + z^2)^(-3/2), from one square root. */
struct Saturation
{
    float value, slope;

    explicit Saturation (float z) noexcept
    {
        const auto w = 1.0f / std::sqrt (1.0f + z * z);
        value = z * w;
        slope = w * w * w;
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
    const auto b = 1.0f - a;
    SolveResult result;
    while (result.steps < maxNewtonSteps)
    {
        ++result.steps;
        const auto u = u0 - r * y[3];

        // Every saturation the residuals and the Jacobian need, once per step:
        // of the input, of each stage output and of each stage's input-output difference.
        const Saturation input (u), inputDifference (u - y[0]);
        std::array<Saturation, 4> output { Saturation (y[0]), Saturation (y[1]), Saturation (y[2]), Saturation (y[3]) };
        std::array<Saturation, 4> difference { inputDifference, Saturation (y[0] - y[1]), Saturation (y[1] - y[2]), Saturation (y[2] - y[3]) };

        // Residuals: stage k follows b (sigma (in) - sigma (yk)) + a sigma (in - yk).
        std::array<float, 4> F {};
        F[0] = s[0] + g * (b * (input.value - output[0].value) + a * difference[0].value) - y[0];
        for (size_t k = 1; k < 4; ++k)
            F[k] = s[k] + g * (b * (output[k - 1].value - output[k].value) + a * difference[k].value) - y[k];

        // The Jacobian is lower bidiagonal plus the feedback corner J14.
        const auto J14 = -g * r * (b * input.slope + a * difference[0].slope);
        std::array<float, 4> sub {}, diag {};
        diag[0] = -1.0f - g * (b * output[0].slope + a * difference[0].slope);
        for (size_t k = 1; k < 4; ++k)
        {
            sub[k] = g * (b * output[k - 1].slope + a * difference[k].slope);
            diag[k] = -1.0f - g * (b * output[k].slope + a * difference[k].slope);
        }

        // Forward substitution with delta4 left open: delta_k = A_k + B_k delta4.
        auto A = F[0] / diag[0];
        auto B = -J14 / diag[0];
        for (size_t k = 1; k < 3; ++k)
        {
            A = (F[k] - sub[k] * A) / diag[k];
            B = -sub[k] * B / diag[k];
        }
        std::array<float, 4> delta {};
        delta[3] = (F[3] - sub[3] * A) / (diag[3] + sub[3] * B);
        delta[0] = (F[0] - J14 * delta[3]) / diag[0];
        for (size_t k = 1; k < 3; ++k)
            delta[k] = (F[k] - sub[k] * delta[k - 1]) / diag[k];

        auto converged = true;
        for (size_t k = 0; k < 4; ++k)
        {
            y[k] -= delta[k];
            converged = converged && std::abs (delta[k]) <= newtonTolerance;
        }
        if (converged)
        {
            result.converged = true;
            break;
        }
    }
    return result;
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

    const auto& input = getInputBuffer (audioPort);
    const auto* m = getControl().getReadPointer (0, start);
    const auto* cutoff = cutoffSmoother.getBuffer();
    const auto* res = resSmoother.getBuffer();
    const auto* age = ageSmoother.getBuffer();

    for (int ch = 0; ch < getNumAudioChannels(); ++ch)
    {
        auto& channel = channels[(size_t) ch];
        const auto* x = input.getReadPointer (ch, start);
        auto* lpf2 = getOutput (0).getWritePointer (ch, start);
        auto* lpf3 = getOutput (1).getWritePointer (ch, start);
        auto* lpf4 = getOutput (2).getWritePointer (ch, start);

        for (int n = 0; n < numSamples; ++n)
        {
            const auto g = stageGain (cutoff[n], m[n], channel.piOverFs);
            channel.stages.solve (g, res[n], age[n], modelInputGain * x[n]);

            lpf2[n] = outputGain * channel.stages.y[1];
            lpf3[n] = outputGain * channel.stages.y[2];
            lpf4[n] = outputGain * channel.stages.y[3];

            channel.stages.advance();
        }
    }

    for (int port = 0; port < 3; ++port)
        for (int ch = 0; ch < getNumAudioChannels(); ++ch)
            dcBlockers[(size_t) port].process (getOutput (port).getWritePointer (ch, start), numSamples, ch);
}

FERROX_PROCESSOR_FACTORY (Lotar_Filter);
