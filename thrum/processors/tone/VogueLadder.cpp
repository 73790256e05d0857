#include "VogueLadder.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/dsp/FirstOrderFilters.h>

namespace
{
constexpr float dcBlockerHz = 25.0f;
constexpr double driveRampSeconds = 0.05;
constexpr float inputClamp = 5.0f;

ParameterList createParameterLayout()
{
    using namespace ferrox::ParamUtils;
    ParameterList params;
    createOnOffParameter (params, true);
    createFreqParameter (params, juce::ParameterID { "freq", 0 }, "Cutoff", 20.0f, 20000.0f, 2000.0f, 1000.0f);
    createPercentParameter (params, juce::ParameterID { "k_val", 0 }, "Resonance", 0.5f);
    createGainDBParameter (params, juce::ParameterID { "drive", 0 }, "Drive", -24.0f, 24.0f, 0.0f, -1000.0f);
    createBipolarPercentParameter (params, juce::ParameterID { "mod_depth", 0 }, "Mod.Depth", 0.5f);
    return params;
}
} // namespace

VogueLadder::VogueLadder (juce::UndoManager* undoManager)
    : TwoInputFilter ("Vogue Ladder", createParameterLayout(), PortType::Modulation, PortTypeList { PortType::Audio, PortType::Audio, PortType::Audio },
                      { "LPF2 Output", "LPF3 Output", "LPF4 Output" }, undoManager)
{
    modDepthSmooth.mapping = [] (float d) { return 8.0f * d; };

    bindSmoother (freqSmooth, "freq", 0.005);
    bindSmoother (kSmooth, "k_val", 0.05);
    bindSmoother (modDepthSmooth, "mod_depth", 0.025);

    driveParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("drive"));
    jassert (driveParam != nullptr);
    driveGain.smoothing.setRampLengthSeconds (driveRampSeconds);

    // Beige darkened by 0.1 (222, 222, 199), red darkened by 0.05.
    uiOptions.backgroundColour = juce::Colour { 0xffdedec7 };
    uiOptions.powerColour = juce::Colours::red.darker (0.05f);
    uiOptions.description = "Our take on a Moog-style ladder filter.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
}

float VogueLadder::inputTanh (float v) noexcept
{
    const auto v2 = v * v;
    return v * (10395.0f + v2 * (1260.0f + 21.0f * v2)) / (10395.0f + v2 * (4725.0f + v2 * (210.0f + v2)));
}

float VogueLadder::stageCoefficient (float cutoffHz, double oversampledRate) noexcept
{
    // 2 pi x 0.58 per Hz; below 20 Hz the filter stays at 20 Hz.
    const auto z =
        cutoffHz < minCutoffHz ? -72.8849495632832 : -3.64424747816416 * juce::jmin ((double) maxCutoffPerOversampledRate * oversampledRate, (double) cutoffHz);
    return (float) (1.0 - std::exp (z / oversampledRate));
}

namespace
{
/** The Newton step of a ladder (see VogueLadder::Ladder::newtonStep), inlined into the sample loop. */
inline Eigen::Array4f ladderNewtonStep (Eigen::Array4f& y, const Eigen::Array4f& s, float x, float N, float k) noexcept
{
    const Eigen::Array4f t = y.tanh();
    const auto feedback = k * y[3];
    const auto t0 = VogueLadder::inputTanh (juce::jlimit (-inputClamp, inputClamp, x - feedback));
    // The corner is the slope of the feedback term alone, without x.
    const auto q = VogueLadder::inputTanh (juce::jlimit (-inputClamp, inputClamp, -feedback));

    const Eigen::Array4f previous (t0, t[0], t[1], t[2]);
    const Eigen::Array4f F = y - s - N * (previous - t);

    // J has the diagonal 1 + b_i, the sub-diagonal -b_i (b_i = N (1 - t_i^2))
    // and the corner e. Forward sweep: D_i = g_i + r_i D_4, with g the
    // bidiagonal solve of F and r that of the corner's column; row 4 then
    // gives D_4 = g_4 / (1 - r_4), where 1 - r_4 >= 1 (e, b_i >= 0). Only
    // the sweep of g waits for F: r and 1 / (1 - r_4) come from t alone.
    const Eigen::Array4f b = N * (1.0f - t * t);
    const Eigen::Array4f c = 1.0f / (1.0f + b);
    const auto e = N * k * (1.0f - q * q);

    const auto w0 = b[0] * c[1];
    const auto w1 = b[1] * c[2];
    const auto w2 = b[2] * c[3];
    const auto r0 = -e * c[0];
    const auto r1 = r0 * w0;
    const auto r2 = r1 * w1;
    const auto pivotInverse = 1.0f / (1.0f - r2 * w2);

    const Eigen::Array4f G = F * c;
    const auto g0 = G[0];
    const auto g1 = G[1] + w0 * g0;
    const auto g2 = G[2] + w1 * g1;
    const auto d3 = (G[3] + w2 * g2) * pivotInverse;
    const Eigen::Array4f D (g0 + r0 * d3, g1 + r1 * d3, g2 + r2 * d3, d3);
    y -= D;
    return D;
}

inline void ladderSample (VogueLadder::Ladder& ladder, float x, float N, float k) noexcept
{
    ladderNewtonStep (ladder.y, ladder.s, x, N, k);
    if (! ladder.y.allFinite())
    {
        // A non-finite input would otherwise stay in the states for good.
        ladder.y.setZero();
        ladder.s.setZero();
        return;
    }
    ladder.s = 2.0f * ladder.y - ladder.s;
}
} // namespace

Eigen::Vector4f VogueLadder::Ladder::newtonStep (float x, float N, float k) noexcept
{
    return ladderNewtonStep (y, s, x, N, k).matrix();
}

void VogueLadder::Ladder::process (float x, float N, float k) noexcept
{
    ladderSample (*this, x, N, k);
}

namespace
{
void setCascade (VogueLadder::LaneCascade& cascade, const ferrox::EllipticLowpass<4>& design) noexcept
{
    for (int i = 0; i < VogueLadder::LaneCascade::numSections; ++i)
        cascade.sections[(size_t) i] = design.getCoefficients (i);
}

/** A cascade's coefficients broadcast to four lanes, held in locals through a chunk. */
struct BroadcastSection
{
    Eigen::Array4f b0, b1, b2, a1, a2;
};
using BroadcastCascade = std::array<BroadcastSection, (size_t) VogueLadder::LaneCascade::numSections>;

BroadcastCascade broadcast (const VogueLadder::LaneCascade& cascade) noexcept
{
    BroadcastCascade lanes;
    for (size_t i = 0; i < lanes.size(); ++i)
    {
        const auto& c = cascade.sections[i];
        lanes[i] = { Eigen::Array4f::Constant (c.b0), Eigen::Array4f::Constant (c.b1), Eigen::Array4f::Constant (c.b2),
                     Eigen::Array4f::Constant (c.a1), Eigen::Array4f::Constant (c.a2) };
    }
    return lanes;
}

// Per lane exactly the arithmetic of ferrox::BiquadCascade's tick.
inline Eigen::Array4f processCascade (VogueLadder::LaneCascadeState& state, const BroadcastCascade& cascade, Eigen::Array4f x,
                                      size_t firstSection = 0) noexcept
{
    for (auto i = firstSection; i < (size_t) VogueLadder::LaneCascade::numSections; ++i)
        x = ferrox::biquadTick (cascade[i], state.z1[i], state.z2[i], x);
    return x;
}

/** processCascade for an input of zero (the samples the up-sampler inserts): the first section's products of x vanish exactly. */
inline Eigen::Array4f processCascadeZero (VogueLadder::LaneCascadeState& state, const BroadcastCascade& cascade) noexcept
{
    const auto& first = cascade[0];
    const Eigen::Array4f x = state.z1[0];
    state.z1[0] = state.z2[0] - first.a1 * x;
    state.z2[0] = -(first.a2 * x);
    return processCascade (state, cascade, x, 1);
}
} // namespace

void VogueLadder::prepare (double sampleRate, int samplesPerBlock)
{
    osSampleRate = oversamplingFactor * sampleRate;

    // The resamplers' filters, placed as ferrox::IntegerUpsampler and
    // IntegerDownsampler place them for a factor of 2.
    {
        ferrox::EllipticLowpass<4> design;
        design.setCutoff (0.5f * (float) sampleRate * 0.995f, (float) sampleRate * (float) oversamplingFactor);
        setCascade (upsamplingFilter, design);
        design.setCutoff (((float) osSampleRate / (float) oversamplingFactor) * 0.5f * 0.995f, (float) osSampleRate);
        setCascade (downsamplingFilter, design);
    }
    upsamplerState.reset();
    for (auto& state : downsamplerStates)
        state.reset();

    for (auto* smoother : { &kSmooth, &modDepthSmooth })
        smoother->prepare (sampleRate, samplesPerBlock);
    freqSmooth.prepare (sampleRate, samplesPerBlock);

    for (auto& ladder : channelStates)
        ladder = Ladder {};

    // The drive keeps its gain across prepare: only the first blocks fade in.
    driveGain.smoothing.prepare (sampleRate, samplesPerBlock);

    prepareBuffers (samplesPerBlock);

    // The blockers' states carry on; only the corner follows the rate.
    ferrox::FirstOrderHighPass<1> blocker;
    blocker.setCorner (dcBlockerHz, (float) sampleRate);
    dcB0 = blocker.b0;
    dcB1 = blocker.b1;
    dcA1 = blocker.a1;
}

void VogueLadder::processChunk (int start, int numSamples, bool hasAudio)
{
    freqSmooth.process (numSamples);
    kSmooth.process (numSamples);
    modDepthSmooth.process (numSamples);
    scaleControlByDepth (modDepthSmooth, start, numSamples);

    if (! hasAudio)
        return;

    auto& input = getInputBuffer (audioPort);
    const auto numChannels = getNumAudioChannels();
    std::array<float*, maxChannels> inputPointers {};
    for (int ch = 0; ch < numChannels; ++ch)
        inputPointers[(size_t) ch] = input.getWritePointer (ch, start);
    const ferrox::BlockView block { inputPointers.data(), numChannels, numSamples };

    const auto driveDB = driveParam->getCurrentValue();
    driveGain.gain = driveDB > -100.0f ? juce::Decibels::decibelsToGain (driveDB, -1000.0f) : 0.0f;
    driveGain.process (block);

    const std::array<const float*, maxChannels> inputs { inputPointers[0], inputPointers[1] };
    if (numChannels > 1)
    {
        processLadders<2> (start, numSamples, inputs);
    }
    else
    {
        // The second channel's up-sampler lane keeps its state while the input is mono.
        const auto kept = upsamplerState;
        processLadders<1> (start, numSamples, inputs);
        for (size_t i = 0; i < (size_t) LaneCascade::numSections; ++i)
        {
            upsamplerState.z1[i][1] = kept.z1[i][1];
            upsamplerState.z2[i][1] = kept.z2[i][1];
        }
    }
}

template <int NumChannels>
void VogueLadder::processLadders (int start, int numSamples, const std::array<const float*, maxChannels>& inputs) noexcept
{
    const auto* cutoff = freqSmooth.getBuffer();
    const auto* kValues = kSmooth.getBuffer();
    const auto* controlValues = getControl().getReadPointer (0, start);

    std::array<std::array<float*, 3>, (size_t) NumChannels> destinations {};
    for (int ch = 0; ch < NumChannels; ++ch)
        for (int port = 0; port < 3; ++port)
            destinations[(size_t) ch][(size_t) port] = getOutput (port).getWritePointer (ch, start);

    const auto upGain = (float) oversamplingFactor;
    static_assert (oversamplingFactor == 2, "the loop below makes two ladder samples per host sample");

    // Coefficients and states in locals for the chunk, so they stay in registers
    // rather than being reloaded around every store to the outputs.
    const auto upFilter = broadcast (upsamplingFilter);
    const auto downFilter = broadcast (downsamplingFilter);
    const Eigen::Array4f dcFeedForward = Eigen::Array4f::Constant (dcB0), dcFeedForwardDelayed = Eigen::Array4f::Constant (dcB1),
                         dcFeedback = Eigen::Array4f::Constant (dcA1);
    auto upState = upsamplerState;
    std::array<Ladder, (size_t) NumChannels> ladders;
    std::array<LaneCascadeState, (size_t) NumChannels> downStates;
    std::array<Eigen::Array4f, (size_t) NumChannels> dcStates;
    for (size_t ch = 0; ch < (size_t) NumChannels; ++ch)
    {
        ladders[ch] = channelStates[ch];
        downStates[ch] = downsamplerStates[ch];
        dcStates[ch] = dcBlockerStates[ch];
    }

    for (int i = 0; i < numSamples; ++i)
    {
        // The controls hold for both ladder samples of a host sample, and for both channels.
        const auto N = stageCoefficient (cutoff[i] * fastExp2 (controlValues[i]), osSampleRate);
        const auto k = 4.0f * kValues[i];

        const Eigen::Array4f x (inputs[0][i], NumChannels > 1 ? inputs[1][i] : 0.0f, 0.0f, 0.0f);
        const std::array<Eigen::Array4f, 2> up { processCascade (upState, upFilter, x) * upGain, processCascadeZero (upState, upFilter) * upGain };

        std::array<Eigen::Array4f, (size_t) NumChannels> down;
        for (size_t j = 0; j < 2; ++j)
        {
            for (size_t ch = 0; ch < (size_t) NumChannels; ++ch)
            {
                ladderSample (ladders[ch], up[j][(Eigen::Index) ch], N, k);
                down[ch] = processCascade (downStates[ch], downFilter, ladders[ch].y);
            }
        }

        // The down-sampler keeps every second sample; then the DC blockers.
        for (size_t ch = 0; ch < (size_t) NumChannels; ++ch)
        {
            auto& z = dcStates[ch];
            const Eigen::Array4f out = dcFeedForward * down[ch] + z;
            z = dcFeedForwardDelayed * down[ch] - dcFeedback * out;
            for (size_t port = 0; port < 3; ++port)
                destinations[ch][port][i] = out[(Eigen::Index) port + 1];
        }
    }

    upsamplerState = upState;
    for (size_t ch = 0; ch < (size_t) NumChannels; ++ch)
    {
        channelStates[ch] = ladders[ch];
        downsamplerStates[ch] = downStates[ch];
        dcBlockerStates[ch] = dcStates[ch];
    }
}

FERROX_PROCESSOR_FACTORY (VogueLadder);
