/*
 * Simulates a circuit with three state variables sample by sample, with two of its resistances
 * moved by the controls. processChunk smooths the knobs into buffers, fills the control buffer
 * from the envelope follower unless a cable feeds it, then runs processChannel for each audio
 * channel. The channels share the level and knob buffers but keep separate circuit states. prepare
 * has to run first, as it readies those buffers and gives each channel its rate and a resting
 * state.
 */
#include "BluePG.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>

namespace
{
ParameterList createParameterLayout()
{
    using namespace ferrox::ParamUtils;
    ParameterList params;
    createOnOffParameter (params, true);
    createPercentParameter (params, juce::ParameterID { "res", 0 }, "Resonance", 0.5f);
    createPercentParameter (params, juce::ParameterID { "gate", 0 }, "Gate", 0.0f);
    // The skew puts 5 ms at the middle of the knob's travel.
    createTimeMsParameter (params, juce::ParameterID { "speed", 0 }, "Speed", juce::NormalisableRange<float> { 0.5f, 50.0f, 0.0f, 0.2890648f }, 5.0f);
    createPercentParameter (params, juce::ParameterID { "depth", 0 }, "Depth", 0.5f);
    return params;
}

const juce::NormalisableRange<float>& gateRange()
{
    // The skew places 150 kilohms at the halfway point, so the low resistances get most of the
    // travel.
    static const juce::NormalisableRange<float> range { 5000.0f, 5000000.0f, 0.0f, 0.195834219f };
    return range;
}

const juce::NormalisableRange<float>& levelRange()
{
    // Halfway is 100 kilohms here.
    static const juce::NormalisableRange<float> range { 1000.0f, 1000000.0f, 0.0f, 0.299851477f };
    return range;
}

// Circuit constants: capacitances in farads.
constexpr float C1 = 4.7e-9f;
constexpr float C2 = 2.2e-10f;
constexpr float C3 = 1.0e-9f;
constexpr float K = 21.363636f; // C1 / C2
constexpr float M1FsSquared = 89.4545441f; // 4 K + 4
} // namespace

BluePG::BluePG (juce::UndoManager* undoManager)
    : TwoInputFilter ("Blue-PG",
                      createParameterLayout(),
                      PortType::Level,
                      PortTypeList { PortType::Audio, PortType::Level },
                      {},
                      undoManager)
{
    // With this mapping the smoother's buffer holds ohms, which processChannel uses directly as
    // Rg. The values stay at 5 kilohms or more, so the multiplicative ramp never meets zero, even
    // though "Gate" itself can be 0.
    gateSmoother.mapping = [] (float x) { return gateResistance (x); };
    bindSmoother (gateSmoother, "gate", 0.05);
    bindSmoother (resSmoother, "res", 0.01);
    bindSmoother (depthSmoother, "depth", 0.05);

    speedParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("speed"));
    jassert (speedParam != nullptr);

    // A Level cable replaces the follower that "speed" times.
    disabledWhenConnected[controlPort] = juce::StringArray { "speed" };

    // Navy brightened by 0.1 with its hue rotated by -0.1; goldenrod darkened by 0.05.
    uiOptions.backgroundColour = juce::Colours::navy.brighter (0.1f).withRotatedHue (-0.1f);
    uiOptions.powerColour = juce::Colour { 0xffcf9d1e };
    uiOptions.description = "Emulation of a well-known \"Lowpass Gate\" circuit.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
}

// The knob is inverted, so raising it lowers the resistance; a gate of 0.5 gives 150 kilohms.
float BluePG::gateResistance (float gate) noexcept
{
    return gateRange().convertFrom0to1 (juce::jlimit (0.0f, 1.0f, 1.0f - gate));
}

float BluePG::levelResistance (float level, float depth) noexcept
{
    // p is how far the gate is closed. A level of 0 at depth 0.5 gives p = 0.5, or 100 kilohms; a
    // level of 1 gives p = 0, or 1 kilohm, at any depth. At depth 0 the level has no effect and
    // the gate stays open.
    const auto p = (level < 0.0f ? 1.0f : 1.0f - juce::jmin (1.0f, level)) * depth;
    return levelRange().convertFrom0to1 (juce::jlimit (0.0f, 1.0f, p));
}

void BluePG::prepare (double sampleRate, int samplesPerBlock)
{
    gateSmoother.prepare (sampleRate, samplesPerBlock);
    resSmoother.prepare (sampleRate, samplesPerBlock);
    depthSmoother.prepare (sampleRate, samplesPerBlock);

    prepareBuffers (samplesPerBlock);

    // Sets the follower's base coefficient -1000 / fs, level 0, rising.
    follower.prepare (sampleRate, samplesPerBlock);

    // Assigning a fresh channel also zeroes z1, z2 and z3, so no charge carries over from before
    // prepare.
    for (auto& channel : channels)
        channel = CircuitChannel { (float) sampleRate };
}

void BluePG::processChunk (int start, int numSamples, bool hasAudio)
{
    // The smoothers run before the early return, so the knobs keep moving while there is no audio.
    gateSmoother.process (numSamples);
    resSmoother.process (numSamples);
    depthSmoother.process (numSamples);

    if (! hasAudio)
        return;

    auto& level = getControl();
    const auto& input = getInputBuffer (audioPort);
    const auto numChannels = getNumAudioChannels();

    if (! isInputConnected (controlPort))
    {
        const auto speedMs = speedParam->getCurrentValue();
        // The default speed of 5 ms gives 0.5 ms and 50 ms.
        follower.setParameters (0.1f * speedMs, 10.0f * speedMs);

        std::array<float*, maxChannels> inputPointers {};
        for (int ch = 0; ch < numChannels; ++ch)
            inputPointers[(size_t) ch] = const_cast<float*> (input.getReadPointer (ch, start));
        follower.processBlock (ferrox::BlockView { inputPointers.data(), numChannels, numSamples }, level.getWritePointer (0, start));
    }

    for (int ch = 0; ch < numChannels; ++ch)
    {
        processChannel (ch, start, numSamples);
        juce::FloatVectorOperations::multiply (getOutput (0).getWritePointer (ch, start), outputGain, numSamples);
    }
}

void BluePG::processChannel (int channel, int start, int numSamples) noexcept
{
    auto& c = channels[(size_t) channel];
    const auto* x = getInputBuffer (audioPort).getReadPointer (channel, start);
    const auto* level = getControl().getReadPointer (0, start);
    auto* y = getOutput (0).getWritePointer (channel, start);

    const auto* gateValues = gateSmoother.getBuffer();
    const auto* resValues = resSmoother.getBuffer();
    const auto* depthValues = depthSmoother.getBuffer();

    const auto fs = c.fs;
    const auto T2 = 2.0f * fs;

    for (int k = 0; k < numSamples; ++k)
    {
        const auto Rg = gateValues[k];
        const auto Rv = levelResistance (level[k], depthValues[k]);
        const auto r = resValues[k];

        const auto l = r * (2.0e-9f * Rg + 4.92e-9f * (Rv + Rg)) / (C1 * Rg);
        const auto a0 = 1.0f / (C2 * Rv);
        const auto a1 = 1.0f / (C3 * Rv);
        const auto D = -(1.0f / Rv + 1.0f / Rg) / C3;

        const auto N1 = -T2 * (a0 * c.z1 + K * (l * T2 * c.z1 + c.z2) + T2 * c.z3 + a0 * x[k]);
        const auto N2 = T2 * (K * D + K * a1 * l - 2.0f * a0 + D) + a0 * a1 + 2.0f * a0 * D;
        const auto M0 = (K * c.z2 + T2 * c.z3 + a0 * x[k]) * D + N1;
        const auto M1 = -M1FsSquared * fs * fs + N2;
        const auto H = M0 / M1;
        const auto I = (-T2 * c.z1 - a1 * H) / (D - T2);

        // The z3 update needs the old z2, which the line before it has already overwritten, so the
        // previous states are copied first.
        const auto z1 = c.z1, z2 = c.z2, z3 = c.z3;
        c.z2 = -2.0f * T2 * (l * I - H) - z2;
        c.z3 = z3 + (K * (T2 * (l * I - H) + z2) + a0 * I - 2.0f * a0 * H + a0 * x[k]) / fs;
        c.z1 = z1 + (D * I + a1 * H) / fs;

        // At full resonance a level moving at audio rate can pump the circuit
        // past the float range; its states would then stay NaN for good, so
        // the circuit starts again from rest instead.
        if (! std::isfinite (c.z1 + c.z2 + c.z3))
        {
            c.z1 = c.z2 = c.z3 = 0.0f;
            y[k] = 0.0f;
            continue;
        }

        // The tanh bounds only the output. The states were updated from the unclipped I, so the
        // circuit recursion itself stays linear, and after outputGain the peak is about 2.82.
        y[k] = std::tanh (I);
    }
}

FERROX_PROCESSOR_FACTORY (BluePG);
