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

namespace
{
forcedinline Eigen::Vector4f jacobianStep (const Eigen::Array4f& d, const Eigen::Array4f& r, float R, float k) noexcept
{
    // J u = r with J = [1 + R d1, d1, 0, k d1; -d2, 1, 0, 0; 0, -d3, 1 + R d3, d3; 0, 0, -d4, 1].
    // Rows 2 and 4 give u2 = r2 + d2 u1 and u4 = r4 + d4 u3; row 3 then gives
    // u3 = (S + d2 d3 u1) / E with S = r3 + d3 (r2 - r4), E = 1 + R d3 + d3 d4,
    // and row 1 leaves one equation in u1 (both sides scaled by E). With
    // d >= 0 and R > 0 both divisors are at least 1, so the elimination needs
    // no pivoting and never fails.
    const auto S = r[2] + d[2] * (r[1] - r[3]);
    const auto E = 1.0f + R * d[2] + d[2] * d[3];
    const auto kd0 = k * d[0];
    const auto numerator = (r[0] - d[0] * r[1] - kd0 * r[3]) * E - kd0 * d[3] * S;
    const auto denominator = (1.0f + R * d[0] + d[0] * d[1]) * E + kd0 * d[1] * d[2] * d[3];
    const auto inverseE = 1.0f / E; // independent of the division below
    const auto delta0 = numerator / denominator;
    const auto delta2 = (S + d[1] * d[2] * delta0) * inverseE;
    return { delta0, r[1] + d[1] * delta0, delta2, r[3] + d[3] * delta2 };
}

/**
    The Newton solves of numChannels models for one sample each, in lockstep:
    every pass computes a step for every channel (the chains are independent,
    so they overlap in the core), and a channel that has met the tolerance
    keeps its answer. Each channel thus takes exactly the steps it would take
    alone. Returns the steps of the first channel.
*/
template <int numChannels>
forcedinline int solveSideBySide (CATFilter::Model* models, const float* x, const CATFilter::Coefficients& c) noexcept
{
    std::array<bool, (size_t) numChannels> active {};
    std::array<int, (size_t) numChannels> steps {};
    for (size_t ch = 0; ch < (size_t) numChannels; ++ch)
    {
        auto& model = models[ch];
        Eigen::Matrix<float, 5, 1> start;
        start << x[ch], model.s;
        model.y = model.s + c.M * start;
        active[ch] = true;
    }

    for (int pass = 0; pass < CATFilter::maxNewtonSteps; ++pass)
    {
        for (size_t ch = 0; ch < (size_t) numChannels; ++ch)
        {
            auto& y = models[ch].y;
            const auto& s = models[ch].s;
            Eigen::Array4f a;
            a << x[ch] - c.k * y[3] - c.R * y[0] - y[1], y[0], y[1] - c.R * y[2] - y[3], y[2];
            const Eigen::Array4f t = a.tanh();
            const Eigen::Array4f r = y.array() - c.g * t - s.array();
            const Eigen::Array4f d = c.g * (1.0f - t * t);
            const Eigen::Vector4f delta = jacobianStep (d, r, c.R, c.k);
            if (active[ch])
            {
                y -= delta;
                ++steps[ch];
                active[ch] = delta.cwiseAbs().sum() > CATFilter::newtonTolerance;
            }
        }

        bool anyActive = false;
        for (const auto isActive : active)
            anyActive = anyActive || isActive;
        if (! anyActive)
            break;
    }
    return steps[0];
}

/** The integrator update after a solve; a non-finite result resets the channel. */
forcedinline void updateStates (CATFilter::Model& model) noexcept
{
    if (! model.y.allFinite())
    {
        // Reset rather than keep a non-finite state for good.
        model.y.setZero();
        model.s.setZero();
        return;
    }
    model.s = 2.0f * model.y - model.s;
}
} // namespace

Eigen::Vector4f CATFilter::solveJacobian (const Eigen::Array4f& d, const Eigen::Array4f& r, float R, float k) noexcept
{
    return jacobianStep (d, r, R, k);
}

int CATFilter::Model::solve (float x, const Coefficients& c) noexcept
{
    return solveSideBySide<1> (this, &x, c);
}

int CATFilter::Model::process (float x, const Coefficients& c) noexcept
{
    const auto steps = solve (x, c);
    updateStates (*this);
    return steps;
}

void CATFilter::prepare (double newSampleRate, int samplesPerBlock)
{
    sampleRate = (float) newSampleRate;
    for (auto& model : channels)
        model = Model {};
    cached = CachedCoefficients {};

    for (auto* smoother : { &freqSmooth, &resSmooth, &dampSmooth, &modeSmooth, &modDepthSmooth })
        smoother->prepare (newSampleRate, samplesPerBlock);

    prepareBuffers (samplesPerBlock);

    // The blockers' states carry on across prepare; only the corner follows the
    // rate.
    for (auto& blocker : dcBlockers)
        blocker.setCorner (dcBlockerHz, sampleRate);
}

const CATFilter::Coefficients& CATFilter::CachedCoefficients::get (float newCutoff, float newM, float newResonance, float newDamping, float sampleRate) noexcept
{
    // Equal controls give equal coefficients, so a settled control costs nothing.
    if (newCutoff != cutoff || newM != m || newResonance != resonance || newDamping != damping)
    {
        cutoff = newCutoff;
        m = newM;
        resonance = newResonance;
        damping = newDamping;
        coefficients = Coefficients::make (cutoff, m, resonance, damping, sampleRate);
    }
    return coefficients;
}

void CATFilter::processChunk (int start, int numSamples, bool hasAudio)
{
    for (auto* smoother : { &freqSmooth, &resSmooth, &dampSmooth, &modeSmooth, &modDepthSmooth })
        smoother->process (numSamples);
    scaleControlByDepth (modDepthSmooth, start, numSamples);

    if (! hasAudio)
        return;

    if (getNumAudioChannels() == 1)
        processChannels<1> (start, numSamples);
    else
        processChannels<2> (start, numSamples);
}

template <int numChannels>
void CATFilter::processChannels (int start, int numSamples)
{
    const auto& input = getInputBuffer (audioPort);
    const auto* m = getControl().getReadPointer (0, start);
    const auto* cutoff = freqSmooth.getBuffer();
    const auto* res = resSmooth.getBuffer();
    const auto* damp = dampSmooth.getBuffer();
    const auto* mode = modeSmooth.getBuffer();

    std::array<const float*, (size_t) numChannels> x {};
    std::array<float*, (size_t) numChannels> multiMode {}, lpf4 {};
    for (int ch = 0; ch < numChannels; ++ch)
    {
        x[(size_t) ch] = input.getReadPointer (ch, start);
        multiMode[(size_t) ch] = getOutput (0).getWritePointer (ch, start);
        lpf4[(size_t) ch] = getOutput (1).getWritePointer (ch, start);
    }

    // A settled mode holds its gains for the whole chunk.
    const auto modeRamping = modeSmooth.isRamping();
    auto gains = modeGains (mode[0]);

    for (int n0 = 0; n0 < numSamples; n0 += subBlockSize)
    {
        const auto& c = cached.get (cutoff[n0], m[n0], res[n0], damp[n0], sampleRate);
        const auto end = juce::jmin (numSamples, n0 + subBlockSize);
        for (int n = n0; n < end; ++n)
        {
            if (modeRamping)
                gains = modeGains (mode[n]);

            std::array<float, (size_t) numChannels> xn {};
            for (size_t ch = 0; ch < (size_t) numChannels; ++ch)
                xn[ch] = x[ch][n];
            solveSideBySide<numChannels> (channels.data(), xn.data(), c);

            for (size_t ch = 0; ch < (size_t) numChannels; ++ch)
            {
                updateStates (channels[ch]);
                const auto& y = channels[ch].y;
                const auto hp = xn[ch] - c.k * y[3] - c.R * y[0] - y[1];
                multiMode[ch][n] = gains[0] * y[1] + gains[1] * y[0] + gains[2] * hp;
                lpf4[ch][n] = y[3];
            }
        }
    }

    for (int ch = 0; ch < numChannels; ++ch)
    {
        dcBlockers[0].process (multiMode[(size_t) ch], numSamples, ch);
        dcBlockers[1].process (lpf4[(size_t) ch], numSamples, ch);
    }
}

FERROX_PROCESSOR_FACTORY (CATFilter);
