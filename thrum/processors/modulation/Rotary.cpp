/*
 * Gives each output channel the motion of a turning speaker with an all-pass chain, two opposed
 * delay taps blended with the chain's output, and a gain that follows the modulation. processAudio
 * fills the modulation and its negative, advances the three depth ramps, copies the input to the
 * output buffer and calls processChannel, which works there in place. That order is needed because
 * processChannel reads the ramps and the copied audio from members. prepare() has to size the
 * chain states, taps and mixers first.
 */
#include "Rotary.h"

#include <thrum/graph/ProcessorStore.h>

#include "ModulatedDelay.h"

#include <thrum/core/ParamUtils.h>
#include <thrum/core/ProjectLinks.h>

namespace
{
constexpr double smootherRampSeconds = 0.05;
constexpr float fullDepthDelaySeconds = 0.0006f;

ParameterList createParameterLayout()
{
    using namespace ferrox::ParamUtils;
    ParameterList params;
    createOnOffParameter (params, true);
    createFreqParameter (params, juce::ParameterID { "rate", 0 }, "Rate", 0.25f, 8.0f, 1.0f, 1.0f);
    createPercentParameter (params, juce::ParameterID { "depth", 0 }, "Depth", 0.5f);
    createBoolParameter (params, "stereo", "Stereo", false);
    return params;
}
} // namespace

Rotary::Rotary (juce::UndoManager* undoManager)
    : BaseProcessor ("Rotary",
                     createParameterLayout(),
                     PortTypeList { PortType::Audio, PortType::Modulation },
                     PortTypeList { PortType::Audio, PortType::Modulation },
                     undoManager)
{
    auto& tree = getVTS();
    rateParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("rate"));
    depthParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("depth"));
    stereoParam = dynamic_cast<ferrox::BoolParameter*> (tree.getParameter ("stereo"));
    jassert (rateParam != nullptr && depthParam != nullptr && stereoParam != nullptr);

    addPopupMenuParameter ("stereo");

    // Tops out at 0.85, so full depth still leaves a gain of 0.15 at the quietest point. The
    // default depth of 0.5 gives about 0.51.
    amplitudeDepth.mapping = [] (float depth) { return 0.85f * std::pow (depth, 0.75f); };
    // The sweep narrows as the rate rises: at full depth this is 1.13 at 0.25 Hz, 0.2 at 1 Hz and
    // 0.015 at 8 Hz. Half of it is the weight of the modulation in processChannel, so it has to
    // stay below 2 for the chain to remain stable.
    allpassDepth.mapping = [this] (float depth) { return 0.2f * std::pow (depth, 0.8f) / std::pow (rateParam->getCurrentValue(), 1.25f); };
    for (auto* smoother : { &amplitudeDepth, &allpassDepth, &delayDepth })
    {
        smoother->attachParameter (depthParam);
        smoother->setRampLengthSeconds (smootherRampSeconds);
    }

    // Lime green darkened by 0.2, orange brightened by 0.1.
    uiOptions.backgroundColour = juce::Colour { 0xFF29AA29 };
    uiOptions.powerColour = juce::Colour { 0xFFFFAD17 };
    uiOptions.description = "A rotating speaker effect.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
    uiOptions.infoLink = ferrox::projectWebPage;

    disabledWhenConnected[ferrox::modulation::ModulationPorts::modulationPort] = juce::StringArray { "rate" };
}

int Rotary::numAllpassStages (double sampleRate) noexcept
{
    // Gives 4 stages at 44.1 and 48 kHz, 6 at 96 kHz (5.66 rounded up) and 8 at 192 kHz.
    return (int) std::ceil (4.0 * std::sqrt (sampleRate / 48000.0));
}

void Rotary::prepare (double sampleRate, int samplesPerBlock)
{
    lfo.prepare (sampleRate);

    ports.prepare (samplesPerBlock);
    invertedModulation.setSize (1, samplesPerBlock);

    for (auto* smoother : { &amplitudeDepth, &allpassDepth, &delayDepth })
        smoother->prepare (sampleRate, samplesPerBlock);

    // The chain keeps its states across a re-prepare; new stages start at rest.
    numStages = numAllpassStages (sampleRate);
    // processChannel walks numStages entries through a raw pointer, so both vectors need that
    // length before audio runs. Going to a lower rate drops the states of the last stages.
    for (auto& states : allpassStates)
        states.resize ((size_t) numStages, 0.0f);

    // One channel each, because every output channel has its own mixer and its own pair of lines.
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) samplesPerBlock, 1 };
    for (auto& mixer : mixers)
    {
        mixer.prepare (spec);
        mixer.setMixingRule (juce::dsp::DryWetMixingRule::sin3dB);
        mixer.setWetLatency (0.0f);
    }

    // At 24 kHz and below 12 kHz is at or above Nyquist, where the filter's
    // prewarping breaks down: hold it below.
    const auto cutoff = ferrox::modulation::ModulatedDelayLoop::cutoffBelowNyquist (tapCutoffHz, (float) sampleRate);
    for (auto& line : delayLines)
    {
        line.prepare (spec);
        line.filter.setCutoffFrequency (cutoff);
    }

    // At 48 kHz this is 28.8 samples. With a spread of 0.85, a tap at full depth then moves
    // between 4.3 and 53.3 samples.
    delayScale = fullDepthDelaySeconds * (float) sampleRate;
}

void Rotary::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();

    ports.fillModulation (*this, numSamples, [this] (float* destination, int n) {
        lfo.setFrequency (rateParam->getCurrentValue());
        for (int i = 0; i < n; ++i)
            destination[i] = lfo.processSample();
    });

    auto& modulation = ports.getModulation();
    ports.sizeForBlock (invertedModulation, 1, numSamples);
    // A modulation buffer marked as cleared counts as zeros, so its negative is written as zeros
    // too.
    if (modulation.hasBeenCleared())
        juce::FloatVectorOperations::clear (invertedModulation.getWritePointer (0), numSamples);
    else
        juce::FloatVectorOperations::negate (invertedModulation.getWritePointer (0), modulation.getReadPointer (0), numSamples);

    // The ramps advance with or without audio, so they do not stall while the input is
    // unconnected.
    amplitudeDepth.process (numSamples);
    allpassDepth.process (numSamples);
    delayDepth.process (numSamples);

    if (ferrox::modulation::ModulationPorts::hasAudioInput (*this))
    {
        auto& input = getInputBuffer (ferrox::modulation::ModulationPorts::audioPort);
        const auto numInputChannels = input.getNumChannels();
        // A mono input gives one channel, or two with stereo on, and wider inputs are cut to two.
        // The states and mixers exist for two channels only.
        const auto numOutputChannels = juce::jmin (2, stereoParam->get() ? 2 : numInputChannels);

        auto& output = ports.getAudioOutput();
        ports.sizeForBlock (output, numOutputChannels, numSamples);
        for (int ch = 0; ch < numOutputChannels; ++ch)
        {
            // For a mono input ch % 1 is 0, so both sides start from the same samples and differ
            // only through the sign of their modulation.
            output.copyFrom (ch, 0, input, ch % numInputChannels, 0, numSamples);
            const auto* m = ch == 0 ? modulation.getReadPointer (0) : invertedModulation.getReadPointer (0);
            processChannel (ch, m, numSamples);
        }
    }
    else
    {
        ports.silentAudioOutput (numSamples);
    }

    outputBufferSlot (0) = &ports.getAudioOutput();
    outputBufferSlot (1) = &modulation;
}

void Rotary::processChannel (int channel, const float* modulation, int numSamples)
{
    auto* x = ports.getAudioOutput().getWritePointer (channel);
    const auto* a = allpassDepth.getBuffer();
    const auto* b = amplitudeDepth.getBuffer();
    const auto* d = delayDepth.getBuffer();

    // Phase modulation through the all-pass chain.
    auto* states = allpassStates[(size_t) channel].data();
    for (int n = 0; n < numSamples; ++n)
    {
        // A weighted mean of the modulation and the resting value, with weight 0.5 * a. At the
        // default depth and 1 Hz, a is 0.115, so modulation +1 gives -0.852 and -1 gives -0.967. A
        // stage has its pole at minus the coefficient, so the mean has to stay inside -1..+1.
        const auto coefficient = 0.5f * a[n] * modulation[n] + (1.0f - 0.5f * a[n]) * restingAllpassCoefficient;
        auto sample = x[n];
        for (int s = 0; s < numStages; ++s)
        {
            // y uses the old state, which is then replaced from the stage's input and y. With a
            // steady coefficient this is (c + z^-1) / (1 + c z^-1), which shifts phase and leaves
            // the level alone.
            const auto y = coefficient * sample + states[s];
            states[s] = sample - coefficient * y;
            sample = y;
        }
        x[n] = sample;
    }

    auto& mixer = mixers[(size_t) channel];
    // The mixer takes one proportion per block, the last value of the ramp, so a block needs at
    // least one sample. The dry signal is stored before the taps overwrite x, and it is the
    // all-pass output, not the raw input.
    mixer.setWetMixProportion (juce::jlimit (0.0f, 1.0f, d[numSamples - 1]));
    auto block = juce::dsp::AudioBlock<float> (&x, 1, (size_t) numSamples);
    mixer.pushDrySamples (block);

    // The Doppler pair: two taps whose delays move in opposite directions.
    auto& ahead = delayLines[(size_t) (2 * channel)];
    auto& behind = delayLines[(size_t) (2 * channel + 1)];
    for (int n = 0; n < numSamples; ++n)
    {
        const auto g = x[n];
        auto sum = 0.0f;
        // Both lines get the same sample, and the delay is set anew before each read. At 48 kHz,
        // full depth and modulation 0.5, the taps sit at 28.8 * 1.425 = 41.0 and 28.8 * 0.575 =
        // 16.6 samples.
        for (auto [line, k] : { std::pair { &ahead, tapSpread }, std::pair { &behind, -tapSpread } })
        {
            line->setDelay (juce::jlimit (0.0f, (float) maximumDelaySamples, delayScale * d[n] * (1.0f + k * modulation[n])));
            line->pushSample (0, g);
            sum += line->popSample (0);
        }
        x[n] = sum;
    }

    // Comes before the amplitude modulation, so the gain acts on the dry and the wet part alike.
    mixer.mixWetSamples (block);

    // Amplitude modulation: B v + (1 - B) with v = (m + 1) / 2.
    for (int n = 0; n < numSamples; ++n)
        x[n] *= b[n] * (0.5f * modulation[n] + 0.5f) + (1.0f - b[n]);
}

void Rotary::processAudioBypassed (juce::AudioBuffer<float>& buffer)
{
    // The chain, the taps and the depth ramps are not run here, so they go on from their old
    // states when processing resumes.
    ports.processBypassed (*this, buffer.getNumSamples());
    outputBufferSlot (0) = &ports.getAudioOutput();
    outputBufferSlot (1) = &ports.getModulation();
}

FERROX_PROCESSOR_FACTORY (Rotary);
