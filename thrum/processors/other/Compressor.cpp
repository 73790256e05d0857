/*
 * Derives one gain per sample from a level signal and multiplies every channel of the audio by it.
 * In processAudio the level buffer is filled first, then the gain computer turns it into gains,
 * then the input is copied and scaled, and the make-up gain comes last. The level and audio
 * buffers are members whose addresses are handed to the output slots, so they carry the result
 * after the call returns. prepare has to run before the first block, because the gain buffer is
 * sized there and nowhere else.
 */
#include "Compressor.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/core/ProjectLinks.h>
#include <thrum/processors/common/PortBuffers.h>

#include <cmath>

namespace
{
constexpr double thresholdRampSeconds = 0.05;
constexpr double makeupRampSeconds = 0.02;
// Gains at or below -100 dB count as zero, and a gain of zero reads as -100 dB, so the conversions
// below never yield minus infinity.
constexpr float floorDB = -100.0f;

ParameterList createParameterLayout()
{
    using namespace ferrox::ParamUtils;
    ParameterList params;
    createOnOffParameter (params, true);
    createGainDBParameter (params, { "thresh", 0 }, "Threshold", -30.0f, 6.0f, 0.0f, -1000.0f);
    createRatioParameter (params, { "ratio", 0 }, "Ratio", { 1.0f, 10.0f, 0.0f, getCentreSkew (1.0f, 10.0f, 2.0f) });
    createGainDBParameter (params, { "knee", 0 }, "Knee", 0.0f, 18.0f, 6.0f, -1000.0f);
    createTimeMsParameter (params, { "attack", 0 }, "Attack", { 1.0f, 100.0f, 0.0f, getCentreSkew (1.0f, 100.0f, 10.0f) }, 10.0f);
    createTimeMsParameter (params, { "release", 0 }, "Release", { 10.0f, 1000.0f, 0.0f, getCentreSkew (10.0f, 1000.0f, 100.0f) }, 100.0f);
    createGainDBParameter (params, { "makeup", 0 }, "Gain", -12.0f, 12.0f, 0.0f, -1000.0f);
    return params;
}

float toDecibels (float gain) noexcept
{
    return juce::Decibels::gainToDecibels (gain, floorDB);
}

float toGain (float dB) noexcept
{
    return juce::Decibels::decibelsToGain (dB, floorDB);
}
} // namespace

/** Level to gain: the threshold and ratio as multiplicative glides, the knee in dB. */
struct Compressor::GainComputer
{
    // A multiplicative glide cannot start from, pass through or reach zero. The parameter ranges
    // respect this: the lowest threshold, -30 dB, is a gain of about 0.032, and the ratio starts
    // at 1.
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> threshold { 1.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> ratio { 1.0f };
    float kneeDB = 1.0f;
    juce::AudioBuffer<float> gains;

    // Resetting the glides also makes them jump to their targets, so a ramp still under way does
    // not survive a new prepare.
    void prepare (double sampleRate, int samplesPerBlock)
    {
        gains.setSize (1, samplesPerBlock, false, false, true);
        gains.setNotClear();
        threshold.reset (sampleRate, thresholdRampSeconds);
        ratio.reset (sampleRate, thresholdRampSeconds);
    }

    // Writes numSamples gains without resizing the buffer, so numSamples must not exceed the
    // samplesPerBlock given to prepare.
    void process (const float* levels, int numSamples) noexcept
    {
        // The knee bounds follow the threshold block by block, from where it stands now.
        const auto [lower, upper] = kneeBounds (threshold.getCurrentValue(), kneeDB);

        auto* out = gains.getWritePointer (0);
        for (int n = 0; n < numSamples; ++n)
        {
            const auto t = threshold.getNextValue();
            const auto r = ratio.getNextValue();
            out[n] = computeGain (levels[n], t, r, kneeDB, lower, upper);
        }
    }
};

Compressor::Compressor (juce::UndoManager* undoManager)
    : BaseProcessor ("Compressor", createParameterLayout(), PortTypeList { PortType::Audio, PortType::Level },
                     PortTypeList { PortType::Audio, PortType::Level }, undoManager),
      gainComputer (std::make_unique<GainComputer>())
{
    auto& tree = getVTS();
    // The cast gives null for an unknown id as well as for a parameter of another type, and the
    // assertion below reports both in debug builds.
    const auto lookUp = [&tree] (const char* id) { return dynamic_cast<ferrox::FloatParameter*> (tree.getParameter (id)); };
    threshParam = lookUp ("thresh");
    ratioParam = lookUp ("ratio");
    kneeParam = lookUp ("knee");
    attackParam = lookUp ("attack");
    releaseParam = lookUp ("release");
    makeupParam = lookUp ("makeup");
    jassert (threshParam != nullptr && ratioParam != nullptr && kneeParam != nullptr && attackParam != nullptr
             && releaseParam != nullptr && makeupParam != nullptr);

    // Gold darkened by 0.1, cyan brightened by 0.1.
    uiOptions.backgroundColour = juce::Colour { 0xFFE7C300 };
    uiOptions.powerColour = juce::Colour { 0xFF17FFFF };
    uiOptions.description = "A dynamic range compressor.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
    uiOptions.infoLink = ferrox::projectWebPage;
    uiOptions.paramIDsToSkip.addArray ({ "knee", "makeup" });

    // A cable on the level input replaces the follower these shape.
    disabledWhenConnected[levelPort] = juce::StringArray { "attack", "release" };
}

Compressor::~Compressor() = default;

// The knee is centred on the threshold in decibels. A threshold of 1.0 with a 6 dB knee gives -3
// dB and +3 dB, about 0.708 and 1.413.
std::pair<float, float> Compressor::kneeBounds (float threshold, float kneeDB) noexcept
{
    const auto thresholdDB = toDecibels (threshold);
    return { toGain (thresholdDB - 0.5f * kneeDB), toGain (thresholdDB + 0.5f * kneeDB) };
}

// Below the knee the gain is 1, and above it the level follows the ratio. For x = 2, threshold 1
// and ratio 2 the gain is 2^(-0.5), about 0.707, so +6 dB comes out as +3 dB. With a knee of 0 dB
// both bounds coincide, so finite levels return before the division by kneeDB.
float Compressor::computeGain (float x, float threshold, float ratio, float kneeDB, float lowerBound, float upperBound) noexcept
{
    if (lowerBound >= x)
        return 1.0f;

    if (upperBound <= x)
        return std::pow (x / threshold, 1.0f / ratio - 1.0f);

    // overDB runs from 0 at the lower bound to kneeDB at the upper one, and its square joins both
    // branches without a step. With ratio 2 and a 6 dB knee, the upper bound gives -(0.5 / 12) *
    // 36 = -1.5 dB, the same as the ratio law 3 dB above the threshold.
    const auto overDB = toDecibels (x / threshold) + 0.5f * kneeDB;
    return toGain (-(1.0f - 1.0f / ratio) / (2.0f * kneeDB) * overDB * overDB);
}

void Compressor::prepare (double sampleRate, int samplesPerBlock)
{
    audioOutput.setSize (2, samplesPerBlock);
    levelBuffer.setSize (1, samplesPerBlock);
    audioOutput.clear();
    levelBuffer.clear();

    levelDetector.prepare (sampleRate, samplesPerBlock);
    gainComputer->prepare (sampleRate, samplesPerBlock);

    makeupGain.prepare ({ sampleRate, (juce::uint32) samplesPerBlock, 2 });
    makeupGain.setRampDurationSeconds (makeupRampSeconds);
}

void Compressor::fillLevel (int numSamples)
{
    // The last flag keeps the existing memory when it is large enough, so blocks up to the
    // prepared size do not allocate here.
    levelBuffer.setSize (1, numSamples, false, false, true);

    if (isInputConnected (levelPort))
    {
        ferrox::processors::averageChannels (getInputBuffer (levelPort), levelBuffer, numSamples);
        juce::FloatVectorOperations::clip (levelBuffer.getWritePointer (0), levelBuffer.getReadPointer (0), 0.0f, maxLevelInput, numSamples);
        return;
    }

    if (isInputConnected (audioPort))
    {
        levelDetector.setParameters (attackParam->getCurrentValue(), releaseParam->getCurrentValue());
        levelDetector.processBlock (ferrox::BlockView { getInputBuffer (audioPort), numSamples }, levelBuffer.getWritePointer (0));
        return;
    }

    levelBuffer.clear();
}

void Compressor::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    fillLevel (numSamples);

    // Both slots are set before the early return below, so the level is published even without
    // audio. The slots point at the buffer objects, so the later resize in copyInput leaves them
    // valid.
    outputBufferSlot (audioPort) = &audioOutput;
    outputBufferSlot (levelPort) = &levelBuffer;

    // The threshold, ratio and make-up glides do not advance while no audio is connected.
    if (! isInputConnected (audioPort))
    {
        ferrox::processors::makeSilent (audioOutput, numSamples);
        return;
    }

    gainComputer->threshold.setTargetValue (toGain (threshParam->getCurrentValue()));
    gainComputer->ratio.setTargetValue (ratioParam->getCurrentValue());
    gainComputer->kneeDB = kneeParam->getCurrentValue();
    gainComputer->process (levelBuffer.getReadPointer (0), numSamples);

    // This also sets audioOutput to exactly numSamples, which the make-up stage relies on because
    // its block spans the whole buffer.
    copyInput (numSamples);
    const auto* gains = gainComputer->gains.getReadPointer (0);
    for (int ch = 0; ch < audioOutput.getNumChannels(); ++ch)
        juce::FloatVectorOperations::multiply (audioOutput.getWritePointer (ch), gains, numSamples);

    makeupGain.setGainDecibels (makeupParam->getCurrentValue());
    auto block = juce::dsp::AudioBlock<float> { audioOutput };
    makeupGain.process (juce::dsp::ProcessContextReplacing<float> { block });
}

void Compressor::copyInput (int numSamples)
{
    const auto& input = getInputBuffer (audioPort);
    const auto numChannels = input.getNumChannels();
    audioOutput.setSize (numChannels, numSamples, false, false, true);
    for (int ch = 0; ch < numChannels; ++ch)
        audioOutput.copyFrom (ch, 0, input, ch, 0, numSamples);
}

// Neither the gain computer nor the make-up gain runs here, so their glides resume from where they
// stood. Without a cable the level output is silent, even while audio is connected.
void Compressor::processAudioBypassed (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();

    // The cable's level passes on as it came, unclipped; the follower stays where it is.
    levelBuffer.setSize (1, numSamples, false, false, true);
    if (isInputConnected (levelPort))
        ferrox::processors::averageChannels (getInputBuffer (levelPort), levelBuffer, numSamples);
    else
        ferrox::processors::makeSilent (levelBuffer, numSamples);

    if (isInputConnected (audioPort))
        copyInput (numSamples);
    else
        ferrox::processors::makeSilent (audioOutput, numSamples);

    outputBufferSlot (audioPort) = &audioOutput;
    outputBufferSlot (levelPort) = &levelBuffer;
}

FERROX_PROCESSOR_FACTORY (Compressor);
