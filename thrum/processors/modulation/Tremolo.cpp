/*
 * Builds a gain curve from the modulation signal and multiplies the audio by it. Each block
 * smooths rate and wave first, then fills the modulation buffer, and only then shapes the gain,
 * because each step reads what the one before it wrote. The LFO's phase, the low-pass state and
 * the smoothers carry over from block to block, so prepare must run before any audio. Loading and
 * storing treat states of older versions separately, so that those keep their first wave shape.
 */
#include "Tremolo.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
// Rounds off the jumps of the ramp and square shapes, which would click as a gain. It lies far
// above the highest rate of 20 Hz, so slow shapes pass almost unchanged.
constexpr float lfoCutoffHz = 250.0f;
constexpr double smootherRampSeconds = 0.01;

ParameterList createParameterLayout()
{
    using namespace ferrox::ParamUtils;
    ParameterList params;
    createOnOffParameter (params, true);
    createFreqParameter (params, juce::ParameterID { "rate", 0 }, "Rate", 2.0f, 20.0f, 10.0f, 10.0f);
    createPercentParameter (params, juce::ParameterID { "wave", 0 }, "Wave", 0.5f);
    createPercentParameter (params, juce::ParameterID { "depth", 0 }, "Depth", 0.5f);
    createBoolParameter (params, "stereo", "Stereo", false);
    createBoolParameter (params, "v1_wave", "V1 Wave", false);
    return params;
}

float signum (float x) noexcept
{
    return x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f);
}
} // namespace

const ferrox::Version Tremolo::lastVersionWithV1Wave = ferrox::Version::fromString ("1.1.7");

Tremolo::Tremolo (juce::UndoManager* undoManager)
    : BaseProcessor ("Tremolo",
                     createParameterLayout(),
                     PortTypeList { PortType::Audio, PortType::Modulation },
                     PortTypeList { PortType::Audio, PortType::Modulation },
                     undoManager)
{
    auto& tree = getVTS();
    // A cast gives null when the id or the type differs from createParameterLayout, so the two
    // must change together. The assertion below checks this in debug builds only.
    rateParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("rate"));
    waveParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("wave"));
    depthParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("depth"));
    stereoParam = dynamic_cast<ferrox::BoolParameter*> (tree.getParameter ("stereo"));
    v1WaveParam = dynamic_cast<ferrox::BoolParameter*> (tree.getParameter ("v1_wave"));
    jassert (rateParam != nullptr && waveParam != nullptr && depthParam != nullptr && stereoParam != nullptr && v1WaveParam != nullptr);

    addPopupMenuParameter ("stereo");
    addPopupMenuParameter ("v1_wave");

    // Orange darkened by 0.1, cyan brightened by 0.4.
    uiOptions.backgroundColour = juce::Colour { 0xFFE79600 };
    uiOptions.powerColour = juce::Colour { 0xFF48FFFF };
    uiOptions.description = "A simple tremolo effect.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };

    // A cable on the modulation input takes the place of the LFO these shape.
    disabledWhenConnected[ferrox::modulation::ModulationPorts::modulationPort] = juce::StringArray { "rate", "wave" };
}

void Tremolo::fromXML (const juce::XmlElement* xml, const ferrox::Version& version, bool loadPosition)
{
    // The base class restores first, so the switch forced on below wins over whatever value the
    // state brought with it.
    BaseProcessor::fromXML (xml, version, loadPosition);

    // Inclusive: 1.1.7 itself still made the first wave.
    if (version <= lastVersionWithV1Wave)
        v1WaveParam->setValueNotifyingHost (1.0f);
}

std::optional<BaseProcessor::PlainValues> Tremolo::storedFormForVersion (const ferrox::Version& version, PlainValues intended) const
{
    // fromXML would switch "v1_wave" on again for such a version, so a state meant to have it off
    // could not be read back as intended. For 1.1.7, a value of 0 gives nullopt, while 1 or an
    // absent entry passes through unchanged.
    if (const auto v1Wave = intended.find ("v1_wave"); version <= lastVersionWithV1Wave && v1Wave != intended.end() && v1Wave->second < 0.5f)
        return std::nullopt;
    return intended;
}

void Tremolo::prepare (double sampleRate, int samplesPerBlock)
{
    // One channel is enough: runLfo filters a single signal, which all audio channels share.
    lfoFilter.prepare ({ sampleRate, (juce::uint32) samplesPerBlock, 1 });
    lfoFilter.setCutoffFrequency (lfoCutoffHz);

    ports.prepare (samplesPerBlock);

    // The smoothers have no source: they keep their last value, so only the
    // very first block after construction ramps up from 0 (a fade-in).
    for (auto* smoother : { &phaseIncrement, &waveValue, &depthGain, &depthOffset })
    {
        smoother->setRampLengthSeconds (smootherRampSeconds);
        smoother->prepare (sampleRate, samplesPerBlock);
    }

    fs = (float) sampleRate;
    // At phase 0 the sine and the triangle of waveShape are at their lowest point, -1.
    phase = 0.0f;
}

float Tremolo::waveShape (float phi, float w) noexcept
{
    const auto x = phi / pi;

    // The three ranges of w meet without a jump: at 1/3 both neighbours give 2|x| - 1, and at 2/3
    // both give x.
    if (w < 1.0f / 3.0f)
    {
        // Sine (-cos phi) to triangle.
        const auto f = juce::jmin (1.0f, 3.0f * w);
        return f * (2.0f * std::abs (x) - 1.0f) + (1.0f - f) * std::sin (phi - 0.5f * pi);
    }

    if (w < 2.0f / 3.0f)
    {
        // Triangle to rising ramp: the lowest point moves from phi = 0 to phi = -pi.
        const auto p = 1.0f - juce::jmin (1.0f, 3.0f * w - 1.0f);
        // u is the distance from the lowest point, and the divisor is the length of the side it
        // lies on: 2 - p when rising, p when falling. For w = 0.5, p is 0.5 and the low point sits
        // at x = -0.5; both ends, x = -1 and x = 1, then reach 1.
        const auto u = x + 1.0f - p;
        return 2.0f * std::abs (u) / (1.0f - (p - 1.0f) * signum (u)) - 1.0f;
    }

    // Ramp to square: the ramp steepens until it is a step at phi = 0. At
    // w = 1 the divisor is 0, where the limit is the step itself, 0 at phi = 0.
    const auto q = 1.0f - juce::jmin (1.0f, 3.0f * w - 2.0f);
    if (q <= 0.0f)
        return signum (x);
    // For w = 5/6, q is 0.5, so the ramp reaches 1 at phi = pi / 2 and stays there.
    return juce::jlimit (-1.0f, 1.0f, x / q);
}

float Tremolo::waveShapeV1 (float phi, float w) noexcept
{
    const auto x = phi / pi;
    // The approximation holds for -pi to pi only, the range runLfo keeps the phase in.
    const auto sine = juce::dsp::FastMathApproximations::sin (phi);
    const auto square = phi > 0.0f ? 1.0f : -1.0f;
    // The three weights add up to 1 for w in 0..1: w = 0 is pure sine, 0.25 half sine and half
    // ramp, 0.5 pure ramp and 1 pure square.
    return (1.0f - juce::jmin (1.0f, 2.0f * w)) * sine
           + (1.0f - 2.0f * std::abs (0.5f - w)) * x
           + juce::jmax (0.0f, 2.0f * (w - 0.5f)) * square;
}

void Tremolo::runLfo (float* destination, int numSamples) noexcept
{
    const auto* increments = phaseIncrement.getBuffer();
    const auto* waves = waveValue.getBuffer();
    const auto shape = v1WaveParam->get() ? &Tremolo::waveShapeV1 : &Tremolo::waveShape;

    for (int n = 0; n < numSamples; ++n)
    {
        destination[n] = shape (phase, waves[n]);

        phase += increments[n];
        // One subtraction is enough, since a step is at most 20 pi / fs, far less than a full
        // turn.
        if (phase > pi)
            phase -= 2.0f * pi;
    }

    for (int n = 0; n < numSamples; ++n)
        destination[n] = lfoFilter.processSample (0, destination[n]).lowpass;
}

void Tremolo::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();

    // Both run every block, whichever source drives the gain.
    phaseIncrement.process (rateParam->getCurrentValue() * pi / fs, numSamples);
    waveValue.process (waveParam->getCurrentValue(), numSamples);

    // Must follow the two smoothers, whose buffers runLfo reads for this same block.
    ports.fillModulation (*this, numSamples, [this] (float* destination, int n) { runLfo (destination, n); });

    if (ferrox::modulation::ModulationPorts::hasAudioInput (*this))
        applyGain (numSamples);
    else
        ports.silentAudioOutput (numSamples);

    outputBufferSlot (0) = &ports.getAudioOutput();
    outputBufferSlot (1) = &ports.getModulation();
}

void Tremolo::applyGain (int numSamples)
{
    const auto& input = getInputBuffer (ferrox::modulation::ModulationPorts::audioPort);
    const auto numInputChannels = input.getNumChannels();
    const auto stereo = stereoParam->get();
    // Stereo mode gives two channels even for mono input; the modulo in the last loop then feeds
    // input channel 0 to both.
    const auto numOutputChannels = stereo ? 2 : numInputChannels;

    auto& output = ports.getAudioOutput();
    ports.sizeForBlock (output, numOutputChannels, numSamples);

    // g0 = 1 - D (1 - m) / 2: unity at the top of the modulation, 1 - D at its bottom.
    auto* gain0 = output.getWritePointer (0);
    // The gain is built in the output buffer itself, so the audio is multiplied in last. With D =
    // 0.6, m = -1 gives 0.4, m = 0 gives 0.7 and m = 1 gives 1.
    juce::FloatVectorOperations::copyWithMultiply (gain0, ports.getModulation().getReadPointer (0), 0.5f, numSamples);
    juce::FloatVectorOperations::add (gain0, 0.5f, numSamples);

    // The power makes low settings act more strongly: a depth of 0.5 becomes about 0.8, so the
    // gain falls to about 0.2.
    const auto depth = std::pow (depthParam->getCurrentValue(), 0.33f);
    depthGain.process (depth, numSamples);
    depthOffset.process (1.0f - depth, numSamples);
    juce::FloatVectorOperations::multiply (gain0, depthGain.getBuffer(), numSamples);
    juce::FloatVectorOperations::add (gain0, depthOffset.getBuffer(), numSamples);

    for (int ch = 1; ch < numOutputChannels; ++ch)
    {
        auto* gain = output.getWritePointer (ch);
        if (stereo)
        {
            // The two sides' gains always sum to 1.
            juce::FloatVectorOperations::negate (gain, gain0, numSamples);
            juce::FloatVectorOperations::add (gain, 1.0f, numSamples);
        }
        else
        {
            juce::FloatVectorOperations::copy (gain, gain0, numSamples);
        }
    }

    for (int ch = 0; ch < numOutputChannels; ++ch)
        juce::FloatVectorOperations::multiply (output.getWritePointer (ch), input.getReadPointer (ch % numInputChannels), numSamples);
}

void Tremolo::processAudioBypassed (juce::AudioBuffer<float>& buffer)
{
    // The phase is not advanced here, so the LFO goes on from where it stood once the bypass ends.
    ports.processBypassed (*this, buffer.getNumSamples());
    outputBufferSlot (0) = &ports.getAudioOutput();
    outputBufferSlot (1) = &ports.getModulation();
}

FERROX_PROCESSOR_FACTORY (Tremolo);
