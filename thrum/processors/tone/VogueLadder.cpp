#include "VogueLadder.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>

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

Eigen::Vector4f VogueLadder::Ladder::newtonStep (float x, float N, float k) noexcept
{
    const Eigen::Array4f t = y.tanh();
    const auto t0 = inputTanh (juce::jlimit (-inputClamp, inputClamp, x - k * y[3]));

    Eigen::Array4f previous;
    previous << t0, t[0], t[1], t[2];
    const Eigen::Vector4f F = (y - s - N * (previous - t)).matrix();

    const Eigen::Array4f dt = 1.0f - t * t;
    // The corner is the slope of the feedback term alone, without x.
    const auto q = inputTanh (juce::jlimit (-inputClamp, inputClamp, -k * y[3]));
    const auto e = N * k * (1.0f - q * q);

    Eigen::Matrix4f J = Eigen::Matrix4f::Zero();
    for (int i = 0; i < 4; ++i)
        J (i, i) = 1.0f + N * dt[i];
    for (int i = 1; i < 4; ++i)
        J (i, i - 1) = -N * dt[i - 1];
    J (0, 3) = e;

    const Eigen::Vector4f D = Eigen::HouseholderQR<Eigen::Matrix4f> (J).solve (F);
    y -= D.array();
    return D;
}

void VogueLadder::Ladder::process (float x, float N, float k) noexcept
{
    newtonStep (x, N, k);
    if (! y.allFinite())
    {
        // A non-finite input would otherwise stay in the states for good.
        y.setZero();
        s.setZero();
        return;
    }
    s = 2.0f * y - s;
}

void VogueLadder::prepare (double sampleRate, int samplesPerBlock)
{
    osSampleRate = oversamplingFactor * sampleRate;
    const auto oversampledBlock = oversamplingFactor * samplesPerBlock;

    upsampler.prepare ({ sampleRate, (juce::uint32) samplesPerBlock, (juce::uint32) maxChannels }, oversamplingFactor);
    downsampler.prepare ({ osSampleRate, (juce::uint32) oversampledBlock, (juce::uint32) (3 * maxChannels) }, oversamplingFactor);

    for (auto* smoother : { &kSmooth, &modDepthSmooth })
        smoother->prepare (sampleRate, samplesPerBlock);
    freqSmooth.prepare (sampleRate, samplesPerBlock);

    for (auto& ladder : channelStates)
        ladder = Ladder {};

    // The drive keeps its gain across prepare: only the first blocks fade in.
    driveGain.smoothing.prepare (sampleRate, samplesPerBlock);

    prepareBuffers (samplesPerBlock);
    for (auto& buffer : osOutputBuffers)
    {
        buffer.setSize (maxChannels, oversampledBlock);
        buffer.clear();
    }

    // The blockers' states carry on; only the corner follows the rate.
    for (auto& blocker : dcBlockers)
        blocker.setCorner (dcBlockerHz, (float) sampleRate);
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

    const auto up = upsampler.process (block);
    const auto numOversampled = oversamplingFactor * numSamples;
    const auto* control = getControl().getReadPointer (0, start);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        juce::FloatVectorOperations::copy (osOutputBuffers[0].getWritePointer (ch), up.getReadPointer (ch), numOversampled);
        processChannel (ch, numOversampled, control);

        for (int port = 0; port < 3; ++port)
        {
            auto* out = getOutput (port).getWritePointer (ch, start);
            downsampler.process (osOutputBuffers[(size_t) port].getReadPointer (ch), out, ch + 2 * port, numOversampled);
            dcBlockers[(size_t) port].process (out, numSamples, ch);
        }
    }
}

void VogueLadder::processChannel (int channel, int numOversampled, const float* control) noexcept
{
    auto& ladder = channelStates[(size_t) channel];
    auto* lpf2 = osOutputBuffers[0].getWritePointer (channel); // holds the up-sampled input on entry
    auto* lpf3 = osOutputBuffers[1].getWritePointer (channel);
    auto* lpf4 = osOutputBuffers[2].getWritePointer (channel);
    const auto* cutoff = freqSmooth.getBuffer();
    const auto* kValues = kSmooth.getBuffer();

    for (int j = 0; j < numOversampled; ++j)
    {
        const auto i = j / oversamplingFactor;
        const auto N = stageCoefficient (cutoff[i] * fastExp2 (control[i]), osSampleRate);
        ladder.process (lpf2[j], N, 4.0f * kValues[i]);

        lpf2[j] = ladder.y[1];
        lpf3[j] = ladder.y[2];
        lpf4[j] = ladder.y[3];
    }
}

FERROX_PROCESSOR_FACTORY (VogueLadder);
