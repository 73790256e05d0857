#include "CATFilter.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>

namespace
{
constexpr float minCutoffHz = 20.0f;
constexpr float maxCutoffPerRate = 0.49f;
constexpr float dcBlockerHz = 25.0f;

ParameterList createParameterLayout()
{
    using namespace ferrox::ParamUtils;
    ParameterList params;
    createOnOffParameter (params, true);
    createFreqParameter (params, juce::ParameterID { "freq", 0 }, "Cutoff", 20.0f, 20000.0f, 2000.0f, 1000.0f);
    createPercentParameter (params, juce::ParameterID { "res", 0 }, "Resonance", 0.5f);
    createPercentParameter (params, juce::ParameterID { "damp", 0 }, "Damping", 0.0f);
    createBipolarPercentParameter (params, juce::ParameterID { "mod_depth", 0 }, "Mod.Depth", 0.5f);
    createPercentParameter (params, juce::ParameterID { "mode", 0 }, "Mode", 0.0f);
    return params;
}
} // namespace

CATFilter::CATFilter (juce::UndoManager* undoManager)
    : TwoInputFilter ("RAM Filter", createParameterLayout(), PortType::Modulation, PortTypeList { PortType::Audio, PortType::Audio },
                      { "Multi-Mode Output", "LPF4 Output" }, undoManager)
{
    modDepthSmooth.mapping = [] (float d) { return 8.0f * d; };

    bindSmoother (freqSmooth, "freq", 0.01);
    bindSmoother (resSmooth, "res", 0.05);
    bindSmoother (dampSmooth, "damp", 0.05);
    bindSmoother (modDepthSmooth, "mod_depth", 0.025);
    bindSmoother (modeSmooth, "mode", 0.025);

    // Red darkened by 0.25, turquoise.
    uiOptions.backgroundColour = juce::Colour { 0xffcc0000 };
    uiOptions.powerColour = juce::Colours::turquoise;
    uiOptions.description = "Emulation of a custom-designed filter circuit.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
}

float CATFilter::tanPade (float theta) noexcept
{
    const auto t2 = theta * theta;
    const auto t4 = t2 * t2;
    const auto t6 = t4 * t2;
    return theta * (t6 - 378.0f * t4 + 17325.0f * t2 - 135135.0f) / (28.0f * t6 - 3150.0f * t4 + 62370.0f * t2 - 135135.0f);
}

float CATFilter::sineApprox (float theta) noexcept
{
    const auto t2 = theta * theta;
    return theta * (11511340032.0f + t2 * (-1640635904.0f + t2 * (52785432.0f - 479249.0f * t2)))
           / (11511340032.0f + t2 * (277920704.0f + t2 * (3177720.0f + 18361.0f * t2)));
}

std::array<float, 3> CATFilter::modeGains (float q) noexcept
{
    constexpr auto halfPi = juce::MathConstants<float>::halfPi;
    return { sineApprox ((1.0f - 2.0f * juce::jmin (q, 0.5f)) * halfPi), sineApprox ((1.0f - std::abs (2.0f * q - 1.0f)) * halfPi),
             sineApprox ((2.0f * juce::jmax (q, 0.5f) - 1.0f) * halfPi) };
}

CATFilter::Coefficients CATFilter::Coefficients::make (float cutoffHz, float m, float resonance, float damping, float sampleRate) noexcept
{
    const auto fc = cutoffHz * fastExp2 (m);
    const auto theta = juce::MathConstants<float>::pi * (fc < minCutoffHz ? minCutoffHz : juce::jmin (fc, maxCutoffPerRate * sampleRate)) / sampleRate;
    const auto R = 2.0f * (1.25f - resonance);
    return fromGains (tanPade (theta), R, 0.95f * R * R * damping);
}

CATFilter::Coefficients CATFilter::Coefficients::fromGains (float g, float R, float k) noexcept
{
    Coefficients c;
    c.g = g;
    c.R = R;
    c.k = k;

    // With every tanh taken as its argument the node equations are
    // (I - g A) y = s + g e1 x; its determinant (1 + gR + g^2)^2 + k g^4 is
    // positive.
    Eigen::Matrix4f linear;
    // clang-format off
    linear << 1.0f + g * R, g, 0.0f, g * k,
              -g, 1.0f, 0.0f, 0.0f,
              0.0f, -g, 1.0f + g * R, g,
              0.0f, 0.0f, -g, 1.0f;
    // clang-format on
    const Eigen::Matrix4f inverse = linear.inverse();
    c.M.col (0) = g * inverse.col (0);
    c.M.rightCols<4>() = inverse - Eigen::Matrix4f::Identity();
    return c;
}

int CATFilter::Model::solve (float x, const Coefficients& c) noexcept
{
    Eigen::Matrix<float, 5, 1> start;
    start << x, s;
    y = s + c.M * start;

    int steps = 0;
    while (steps < maxNewtonSteps)
    {
        ++steps;
        Eigen::Array4f a;
        a << x - c.k * y[3] - c.R * y[0] - y[1], y[0], y[1] - c.R * y[2] - y[3], y[2];
        const Eigen::Array4f t = a.tanh();
        const Eigen::Vector4f r = y - c.g * t.matrix() - s;
        const Eigen::Array4f d = c.g * (1.0f - t * t);

        Eigen::Matrix4f J;
        // clang-format off
        J << 1.0f + c.R * d[0], d[0], 0.0f, c.k * d[0],
             -d[1], 1.0f, 0.0f, 0.0f,
             0.0f, -d[2], 1.0f + c.R * d[2], d[2],
             0.0f, 0.0f, -d[3], 1.0f;
        // clang-format on

        const Eigen::Vector4f delta = Eigen::HouseholderQR<Eigen::Matrix4f> (J).solve (r);
        y -= delta;
        if (delta.cwiseAbs().sum() <= newtonTolerance)
            break;
    }
    return steps;
}

int CATFilter::Model::process (float x, const Coefficients& c) noexcept
{
    const auto steps = solve (x, c);
    if (! y.allFinite())
    {
        // Reset rather than keep a non-finite state for good.
        y.setZero();
        s.setZero();
        return steps;
    }
    s = 2.0f * y - s;
    return steps;
}

void CATFilter::prepare (double newSampleRate, int samplesPerBlock)
{
    sampleRate = (float) newSampleRate;
    for (auto& model : channels)
        model = Model {};

    for (auto* smoother : { &freqSmooth, &resSmooth, &dampSmooth, &modeSmooth, &modDepthSmooth })
        smoother->prepare (newSampleRate, samplesPerBlock);

    prepareBuffers (samplesPerBlock);

    // The blockers' states carry on across prepare; only the corner follows the
    // rate.
    for (auto& blocker : dcBlockers)
        blocker.setCorner (dcBlockerHz, sampleRate);
}

void CATFilter::processChunk (int start, int numSamples, bool hasAudio)
{
    for (auto* smoother : { &freqSmooth, &resSmooth, &dampSmooth, &modeSmooth, &modDepthSmooth })
        smoother->process (numSamples);
    scaleControlByDepth (modDepthSmooth, start, numSamples);

    if (! hasAudio)
        return;

    const auto& input = getInputBuffer (audioPort);
    const auto* m = getControl().getReadPointer (0, start);
    const auto* cutoff = freqSmooth.getBuffer();
    const auto* res = resSmooth.getBuffer();
    const auto* damp = dampSmooth.getBuffer();
    const auto* mode = modeSmooth.getBuffer();

    for (int ch = 0; ch < getNumAudioChannels(); ++ch)
    {
        auto& model = channels[(size_t) ch];
        const auto* x = input.getReadPointer (ch, start);
        auto* multiMode = getOutput (0).getWritePointer (ch, start);
        auto* lpf4 = getOutput (1).getWritePointer (ch, start);

        for (int n0 = 0; n0 < numSamples; n0 += subBlockSize)
        {
            const auto c = Coefficients::make (cutoff[n0], m[n0], res[n0], damp[n0], sampleRate);
            const auto end = juce::jmin (numSamples, n0 + subBlockSize);
            for (int n = n0; n < end; ++n)
            {
                model.process (x[n], c);
                const auto& y = model.y;
                const auto hp = x[n] - c.k * y[3] - c.R * y[0] - y[1];
                const auto gains = modeGains (mode[n]);
                multiMode[n] = gains[0] * y[1] + gains[1] * y[0] + gains[2] * hp;
                lpf4[n] = y[3];
            }
        }

        dcBlockers[0].process (multiMode, numSamples, ch);
        dcBlockers[1].process (lpf4, numSamples, ch);
    }
}

FERROX_PROCESSOR_FACTORY (CATFilter);
