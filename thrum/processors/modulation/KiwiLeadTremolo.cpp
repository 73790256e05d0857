#include "KiwiLeadTremolo.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/core/ProjectLinks.h>
#include <thrum/processors/common/WarmUp.h>

namespace
{
using ferrox::modulation::ModulationPorts;

constexpr double pi = juce::MathConstants<double>::pi;

// The gain curve is tabulated a little beyond -1..1, so a full-scale LFO
// never reaches the clamp and a hotter cable is clipped there.
constexpr float curveLimit = 1.01f;
constexpr size_t curvePoints = 2048;

// The skew puts 2.5 Hz at mid-travel: ln 0.5 / ln ((2.5 - 0.5) / (10 - 0.5)).
const juce::NormalisableRange<float> rateRange { 0.5f, 10.0f, 0.0f, 0.44485423f };

constexpr double highPassHz = 100.0;
// 1 / (2 sin ((2k - 1) pi / 24)), k = 1..6: the pole pairs of a 12th-order Butterworth.
constexpr std::array<double, 6> highPassQs { 3.8306488, 1.3065630, 0.8213398, 0.6302361, 0.5411960, 0.5043145 };

// +15 dB high shelf at 2.5 kHz, Q 0.7071: (b2 s^2 + b1 s + b0) / (a2 s^2 + a1 s + a0).
constexpr double shelfHz = 2500.0;
constexpr double shelfB2 = 2.2790832e-8, shelfB1 = 3.287722e-4, shelfB0 = 2.3713737;
constexpr double shelfA2 = 4.052847e-9, shelfA1 = 1.3864209e-4, shelfA0 = 2.3713737;

constexpr double depthRampSeconds = 0.05;

ParameterList createParameterLayout()
{
    using namespace ferrox::ParamUtils;
    ParameterList params;
    createOnOffParameter (params, true);
    createPercentParameter (params, juce::ParameterID { "rate", 0 }, "Rate", 0.5f);
    createPercentParameter (params, juce::ParameterID { "depth", 0 }, "Depth", 0.5f);
    return params;
}

/** The bilinear transform's K for an analogue frequency w (rad/s) kept exactly in place at the rate. */
double prewarpedK (double w, double sampleRate) { return w / std::tan (w / (2.0 * sampleRate)); }
} // namespace

KiwiLeadTremolo::KiwiLeadTremolo (juce::UndoManager* undoManager)
    : BaseProcessor ("Zudirodav Trem.",
                     createParameterLayout(),
                     PortTypeList { PortType::Audio, PortType::Modulation },
                     PortTypeList { PortType::Audio, PortType::Modulation },
                     undoManager)
{
    auto& tree = getVTS();
    rateParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("rate"));
    auto* depthParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("depth"));
    jassert (rateParam != nullptr && depthParam != nullptr);

    // The mapped depth is what ramps.
    depth.mapping = [] (float x) { return std::pow (x, 0.25f); };
    depth.setRampLengthSeconds (depthRampSeconds);
    depth.attachParameter (depthParam);

    uiOptions.backgroundColour = juce::Colour { 0xffee4266 };
    uiOptions.powerColour = juce::Colour { 0xff21ffff };
    uiOptions.description = "Tremolo effect based on the tremolo effect from the Fountain Mustang.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
    uiOptions.infoLink = ferrox::projectWebPage;

    // A cable on the modulation input takes the place of the LFO.
    disabledWhenConnected[ModulationPorts::modulationPort] = juce::StringArray { "rate" };

    curve.initialise ([] (float x) { return gainCurve (x); }, -curveLimit, curveLimit, curvePoints);
}

float KiwiLeadTremolo::rateToHz (float rate) noexcept
{
    return rateRange.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, rate));
}

float KiwiLeadTremolo::gainCurve (float x) noexcept
{
    return std::pow (0.49f * x + 0.51f, 1.5f);
}

void KiwiLeadTremolo::OutputFilters::prepare (float sampleRate)
{
    highPass.setNumChannels (2);
    shelf.setNumChannels (2);

    const auto fs = (double) sampleRate;

    const auto w = 2.0 * pi * highPassHz;
    const auto K = prewarpedK (w, fs);
    const auto k2 = K * K / (w * w);
    for (int i = 0; i < (int) highPassQs.size(); ++i)
    {
        const auto kq = K / (highPassQs[(size_t) i] * w);
        const auto D = k2 + kq + 1.0;
        highPass.coefficients (i) = { 1.0f, (float) (2.0 * (1.0 - k2) / D), (float) ((k2 - kq + 1.0) / D), (float) (k2 / D), (float) (-2.0 * k2 / D), (float) (k2 / D) };
    }

    const auto Ks = prewarpedK (2.0 * pi * shelfHz, fs);
    const auto Ks2 = Ks * Ks;
    const auto D = shelfA2 * Ks2 + shelfA1 * Ks + shelfA0;
    shelf.coefficients (0) = { 1.0f,
                               (float) (2.0 * (shelfA0 - shelfA2 * Ks2) / D),
                               (float) ((shelfA2 * Ks2 - shelfA1 * Ks + shelfA0) / D),
                               (float) ((shelfB2 * Ks2 + shelfB1 * Ks + shelfB0) / D),
                               (float) (2.0 * (shelfB0 - shelfB2 * Ks2) / D),
                               (float) ((shelfB2 * Ks2 - shelfB1 * Ks + shelfB0) / D) };
}

void KiwiLeadTremolo::OutputFilters::process (float* x, int numSamples, int channel) noexcept
{
    highPass.processBlock (x, numSamples, channel);
    shelf.processBlock (x, numSamples, channel);
}

void KiwiLeadTremolo::prepare (double sampleRate, int samplesPerBlock)
{
    const auto fs = (float) sampleRate;
    // Both channels' stages are set up together and share their operating point: one settle serves them.
    stages[0].prepare (sampleRate);
    ferrox::wdft::prepareLike (stages[1], stages[0], sampleRate);

    // Every prepare starts the LFO from phase 0.
    lfo.prepare (sampleRate);

    depth.setRampLengthSeconds (depthRampSeconds);
    depth.prepare (sampleRate, samplesPerBlock);

    filters.prepare (fs);

    ports.prepare (samplesPerBlock);

    // Long enough for the warm-up's passes too; the gains already there are kept.
    const auto passLength = ferrox::processors::warmUpPassLength (samplesPerBlock);
    gains.resize ((size_t) juce::jmax (samplesPerBlock, passLength), 0.0f);

    // Only the circuit path warms up, times whatever gains the last block left:
    // the LFO, the depth and the modulation output stay where prepare put them.
    auto random = ferrox::processors::makeWarmUpNoise (warmUpSeed);
    ferrox::processors::warmUpOnNoise (warmUpScratch, samplesPerBlock, ferrox::processors::samplesForSettling (warmUpSeconds, sampleRate), random, [this] (juce::AudioBuffer<float>& pass) {
        for (int ch = 0; ch < 2; ++ch)
            processCircuit (pass.getReadPointer (ch), pass.getWritePointer (ch), pass.getNumSamples(), ch);
    });
}

void KiwiLeadTremolo::processCircuit (const float* input, float* output, int numSamples, int channel) noexcept
{
    auto& stage = stages[(size_t) channel];
    for (int n = 0; n < numSamples; ++n)
        output[n] = (float) (levelTrim * stage.processSample (input[n]));

    juce::FloatVectorOperations::multiply (output, gains.data(), numSamples);
    filters.process (output, numSamples, channel);
}

void KiwiLeadTremolo::runLfo (float* destination, int numSamples) noexcept
{
    lfo.setFrequency (rateToHz (rateParam->getCurrentValue()));
    for (int n = 0; n < numSamples; ++n)
        destination[n] = lfo.processSample();
}

void KiwiLeadTremolo::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    jassert ((size_t) numSamples <= gains.size()); // the graph splits longer blocks

    depth.process (numSamples);

    const auto fromCable = ports.fillModulation (*this, numSamples, [this] (float* destination, int n) { runLfo (destination, n); });
    auto& modulation = ports.getModulation();
    auto* gain = gains.data();
    curve.process (modulation.getReadPointer (0), gain, numSamples);

    // The cable passes on as it came; the LFO is published through the curve, as 2 g - 1.
    if (! fromCable)
    {
        auto* published = modulation.getWritePointer (0);
        juce::FloatVectorOperations::copyWithMultiply (published, gain, 2.0f, numSamples);
        juce::FloatVectorOperations::add (published, -1.0f, numSamples);
    }

    // 1 - depth x curve: exactly 1 at depth 0, 0 at the curve's top at full depth.
    const auto* depths = depth.getBuffer();
    for (int n = 0; n < numSamples; ++n)
        gain[n] = 1.0f - depths[n] * gain[n];

    if (ModulationPorts::hasAudioInput (*this))
    {
        const auto& input = getInputBuffer (ModulationPorts::audioPort);
        const auto numChannels = juce::jmin (2, input.getNumChannels());
        auto& output = ports.getAudioOutput();
        ports.sizeForBlock (output, numChannels, numSamples);
        for (int ch = 0; ch < numChannels; ++ch)
            processCircuit (input.getReadPointer (ch), output.getWritePointer (ch), numSamples, ch);
    }
    else
    {
        ports.silentAudioOutput (numSamples);
    }

    outputBufferSlot (0) = &ports.getAudioOutput();
    outputBufferSlot (1) = &modulation;
}

void KiwiLeadTremolo::processAudioBypassed (juce::AudioBuffer<float>& buffer)
{
    ports.processBypassed (*this, buffer.getNumSamples());
    outputBufferSlot (0) = &ports.getAudioOutput();
    outputBufferSlot (1) = &ports.getModulation();
}

FERROX_PROCESSOR_FACTORY (KiwiLeadTremolo);
