#include "SV_SVF.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/BoolParameter.h>
#include <thrum/core/ParamUtils.h>

#include <xsimd/xsimd.hpp>

namespace
{
constexpr float minCutoffHz = 20.0f;
constexpr float maxCutoffPerOversampledRate = 0.075f;
constexpr float cutoffScale = 0.55f;
constexpr float maxWarpedGain = 0.9f;
constexpr float dcBlockerHz = 2.0f;
constexpr double driveRampSeconds = 0.05;

ParameterList createParameterLayout()
{
    using namespace ferrox::ParamUtils;
    ParameterList params;
    createOnOffParameter (params, true);
    createFreqParameter (params, juce::ParameterID { "freq", 0 }, "Cutoff", 20.0f, 20000.0f, 2000.0f, 1000.0f);
    createPercentParameter (params, juce::ParameterID { "res", 0 }, "Resonance", 0.5f);
    createGainDBParameter (params, juce::ParameterID { "drive", 0 }, "Drive", -36.0f, 24.0f, 0.0f, -1000.0f);
    createBipolarPercentParameter (params, juce::ParameterID { "mod_depth", 0 }, "Mod.Depth", 0.5f);
    params.push_back (std::make_unique<ferrox::BoolParameter> (juce::ParameterID { "bass_boost", 0 }, "Bass Boost", true));
    return params;
}
} // namespace

SV_SVF::SV_SVF (juce::UndoManager* undoManager)
    : TwoInputFilter ("SV-SVF", createParameterLayout(), PortType::Modulation, PortTypeList { PortType::Audio, PortType::Audio, PortType::Audio },
                      { "2nd-Order LPF Output", "3rd-Order Output", "4th-Order Output" }, undoManager)
{
    resSmooth.mapping = [] (float x) { return 4.0f * x; };
    modDepthSmooth.mapping = [] (float d) { return 4.0f * d; };

    bindSmoother (freqSmooth, "freq", 0.001);
    bindSmoother (resSmooth, "res", 0.025);
    bindSmoother (modDepthSmooth, "mod_depth", 0.025);

    driveParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("drive"));
    jassert (driveParam != nullptr);
    bassBoostParam = getVTS().getRawParameterValue ("bass_boost");
    driveGain.smoothing.setRampLengthSeconds (driveRampSeconds);

    addPopupMenuParameter ("bass_boost");
    // The depth only acts through a cable on the modulation input.
    enabledWhenConnected[controlPort] = juce::StringArray { "mod_depth" };

    uiOptions.backgroundColour = juce::Colours::whitesmoke.darker (0.05f);
    uiOptions.powerColour = juce::Colours::mediumvioletred.brighter (0.1f);
    uiOptions.description = "Emulation of a filter circuit based on a classic "
                            "filter design from Silicon Valley.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
}

int SV_SVF::oversamplingFactorFor (double sampleRate) noexcept
{
    if (sampleRate <= 48000.0)
        return 3;
    if (sampleRate <= 96000.0)
        return 2;
    return 1;
}

float SV_SVF::stageGain (float cutoffHz, float oversampledRate) noexcept
{
    const auto scaled = cutoffHz < minCutoffHz ? cutoffScale * minCutoffHz : cutoffScale * juce::jmin (cutoffHz, maxCutoffPerOversampledRate * oversampledRate);
    const auto w = juce::jmin (maxWarpedGain, juce::MathConstants<float>::pi * scaled / oversampledRate);
    return w * (1.0f + 0.42643923f * w * w);
}

Eigen::Array4f SV_SVF::reciprocalSqrt (const Eigen::Array4f& a) noexcept
{
#if XSIMD_WITH_SSE2
    using Batch = xsimd::batch<float, xsimd::sse2>;
    alignas (16) std::array<float, 4> estimate {};
    xsimd::rsqrt (Batch::load_unaligned (a.data())).store_aligned (estimate.data());
    const Eigen::Array4f r0 = Eigen::Map<const Eigen::Array4f> (estimate.data());
    return -0.5f * r0 * (a * r0 * r0 - 3.0f);
#else
    return a.rsqrt();
#endif
}

Eigen::Array4f SV_SVF::Stages::predict (float x, float g, float k, bool bassBoost) const noexcept
{
    const auto G = 1.0f + g;
    const auto G2 = G * G;
    const auto g2 = g * g;
    const auto inverseDen = 1.0f / (G2 * G2 + k * g2 * g2);
    const auto E = -3.0f * (g2 + g) - 1.0f - g2 * g * (k + 1.0f);

    Eigen::Array4f B, A1, A2, A3, A4;
    B << G2 * G, g * G2, g2 * G, g2 * g;
    A1 << E, G2, g * G, g2;
    A2 << -k * g2, E, G2, g * G;
    A3 << -k * g * G, -k * g2, E, G2;
    A4 << -k * G2, -k * g * G, -k * g2, E;
    if (bassBoost)
        B *= k - 1.0f;

    return s + g * inverseDen * (B * x + A1 * s[0] + A2 * s[1] + A3 * s[2] + A4 * s[3]);
}

Eigen::Array4f SV_SVF::Stages::refine (const Eigen::Array4f& y, float x, float g, float k, bool bassBoost) const noexcept
{
    // The feedback saturates half the last stage (less the input with bass
    // boost).
    auto p = 0.5f * (y[3] - (bassBoost ? x : 0.0f));
    p = p * (1.0f + 0.18342824f * p * p);
    const auto fb = p / std::sqrt (1.0f + p * p);

    Eigen::Array4f R;
    R << x - y[0] - 2.0f * k * fb, y[0] - y[1], y[1] - y[2], y[2] - y[3];

    // tanh as sinh / sqrt (1 + sinh^2), sinh by an odd polynomial.
    const Eigen::Array4f R2 = R * R;
    const Eigen::Array4f q = R * (1.0f + R2 * (0.16676994f + R2 * (0.008181999f + 0.00024315329f * R2)));
    const Eigen::Array4f t = q * reciprocalSqrt (1.0f + q * q);
    return g * (t + (1.0f - t * t) * R);
}

Eigen::Array4f SV_SVF::Stages::process (float x, float g, float k, bool bassBoost, int* passesTaken) noexcept
{
    auto y = predict (x, g, k, bassBoost);
    Eigen::Array4f v = y - s;
    int passes = 0;
    while (passes < maxRefinementPasses)
    {
        ++passes;
        v = refine (y, x, g, k, bassBoost);
        const Eigen::Array4f next = s + v;
        const auto settled = ((next - y).abs() <= refinementTolerance).any();
        y = next;
        if (settled)
            break;
    }
    if (passesTaken != nullptr)
        *passesTaken = passes;

    if (! y.allFinite())
    {
        // A non-finite value would otherwise stay in the states for good.
        s.setZero();
        return Eigen::Array4f::Zero();
    }
    s += 2.0f * v;
    return y;
}

void SV_SVF::prepare (double sampleRate, int samplesPerBlock)
{
    osFactor = oversamplingFactorFor (sampleRate);
    osSampleRate = (float) osFactor * (float) sampleRate;
    const auto oversampledBlock = samplesPerBlock * osFactor;

    freqSmooth.prepare ((double) osSampleRate, oversampledBlock);
    resSmooth.prepare ((double) osSampleRate, oversampledBlock);
    modDepthSmooth.prepare (sampleRate, samplesPerBlock);

    upsampler.prepare ({ sampleRate, (juce::uint32) samplesPerBlock, (juce::uint32) maxChannels }, osFactor);
    downsampler.prepare ({ (double) osSampleRate, (juce::uint32) oversampledBlock, (juce::uint32) (3 * maxChannels) }, osFactor);

    // The drive keeps its gain across prepare: only the first blocks fade in.
    driveGain.smoothing.prepare ((double) osSampleRate, oversampledBlock);

    noiseBlock.setSize (maxChannels, oversampledBlock);
    noiseBlock.clear();

    for (auto& filter : dcBlockers)
    {
        filter.prepare ({ sampleRate, (juce::uint32) samplesPerBlock, (juce::uint32) maxChannels });
        filter.setCutoffFrequency (dcBlockerHz);
    }

    prepareBuffers (samplesPerBlock);
    for (auto& buffer : osOutputBuffers)
    {
        buffer.setSize (maxChannels, oversampledBlock);
        buffer.clear();
    }
    // The stage states carry on.
}

void SV_SVF::processChunk (int start, int numSamples, bool hasAudio)
{
    const auto numOversampled = numSamples * osFactor;
    freqSmooth.process (numOversampled);
    resSmooth.process (numOversampled);
    modDepthSmooth.process (numSamples);
    scaleControlByDepth (modDepthSmooth, start, numSamples);

    if (! hasAudio)
        return;

    const auto& input = getInputBuffer (audioPort);
    const auto numChannels = getNumAudioChannels();
    std::array<float*, maxChannels> inputPointers {};
    for (int ch = 0; ch < numChannels; ++ch)
        inputPointers[(size_t) ch] = const_cast<float*> (input.getReadPointer (ch, start));
    const auto up = upsampler.process (ferrox::BlockView { inputPointers.data(), numChannels, numSamples });

    for (int ch = 0; ch < maxChannels; ++ch)
    {
        auto* noise = noiseBlock.getWritePointer (ch);
        for (int n = 0; n < numOversampled; ++n)
            noise[n] = noiseLevel * (2.0f * juce::jmin (random.nextFloat(), 0.9999999f) - 1.0f);
    }
    for (int ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::add (up.getWritePointer (ch), noiseBlock.getReadPointer (ch), numOversampled);

    const auto driveDB = driveParam->getCurrentValue();
    driveGain.gain = driveDB > -100.0f ? juce::Decibels::decibelsToGain (driveDB, -1000.0f) : 0.0f;
    driveGain.process (up);

    const auto* control = getControl().getReadPointer (0, start);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        juce::FloatVectorOperations::copy (osOutputBuffers[0].getWritePointer (ch), up.getReadPointer (ch), numOversampled);
        processChannel (ch, numOversampled, control);

        for (int port = 0; port < 3; ++port)
        {
            auto* out = getOutput (port).getWritePointer (ch, start);
            downsampler.process (osOutputBuffers[(size_t) port].getReadPointer (ch), out, ch + 2 * port, numOversampled);
            auto& blocker = dcBlockers[(size_t) port];
            for (int n = 0; n < numSamples; ++n)
                out[n] = blocker.processSample (ch, out[n]).highpass;
        }
    }
}

void SV_SVF::processChannel (int channel, int numOversampled, const float* control) noexcept
{
    auto& stages = channelStates[(size_t) channel];
    auto* out2 = osOutputBuffers[0].getWritePointer (channel); // holds the driven input on entry
    auto* out3 = osOutputBuffers[1].getWritePointer (channel);
    auto* out4 = osOutputBuffers[2].getWritePointer (channel);
    const auto* cutoff = freqSmooth.getBuffer();
    const auto* kValues = resSmooth.getBuffer();
    const auto bassBoost = bassBoostParam->load (std::memory_order_relaxed) >= 0.5f;

    for (int j = 0; j < numOversampled; ++j)
    {
        const auto g = stageGain (cutoff[j] * fastExp2 (control[j / osFactor]), osSampleRate);
        const auto y = stages.process (out2[j], g, kValues[j], bassBoost);
        out2[j] = y[1];
        out3[j] = y[2];
        out4[j] = y[3];
    }
}

FERROX_PROCESSOR_FACTORY (SV_SVF);
