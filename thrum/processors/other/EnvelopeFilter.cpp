/*
 * A level signal sweeps the cutoff of a state-variable filter over a mono or stereo input. For
 * each block processAudio fills levelBuffer from one source, the knob, the Level cable or the
 * envelope follower, then clips it and lets filterChannel read it while filtering a copy of the
 * input. Both buffers are members that publishOutputs hands to the output ports, so the level that
 * moved the filter is also sent on. Follower and filter state carry over from block to block, and
 * each is reset if a non-finite value gets into it.
 */
#include "EnvelopeFilter.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/core/ProjectLinks.h>
#include <thrum/processors/common/ControlSlider.h>
#include <thrum/processors/common/ParameterLookup.h>
#include <thrum/processors/common/PortBuffers.h>

#include <cmath>

namespace
{
using ferrox::processors::findParameter;

// The layout, the parameter lookup and the custom knob share these ids. Saved states store them
// too, so changing one drops that setting from existing sessions.
const juce::String freqTag = "freq";
const juce::String resTag = "res";
const juce::String senseTag = "sense";
const juce::String speedTag = "speed";
const juce::String freqModTag = "freq_mod";
const juce::String filterTypeTag = "filter_type";
const juce::String directControlTag = "direct_control";

constexpr float minCutoffHz = 20.0f;
constexpr float maxCutoffHz = 20000.0f;

// Keeps the cutoff clear of Nyquist at rates below 40 kHz; at 44.1 kHz and
// above the 20 kHz limit is the lower one.
constexpr double maxCutoffRatio = 0.48;

ParameterList createParameterLayout()
{
    using namespace ferrox::ParamUtils;
    ParameterList params;
    createOnOffParameter (params, true);
    createPercentParameter (params, { resTag, 0 }, "Resonance", 0.5f);
    createFreqParameter (params, { freqTag, 0 }, "Freq.", 100.0f, 1000.0f, 250.0f, 250.0f);
    createPercentParameter (params, { speedTag, 0 }, "Speed", 0.5f);
    createPercentParameter (params, { senseTag, 0 }, "Sensitivity", 0.5f);
    createPercentParameter (params, { freqModTag, 0 }, "Freq. Mod", 0.0f);
    // The order has to match the filter type constants tested in processAudio, since the raw value
    // is the index into this list.
    params.push_back (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { filterTypeTag, 0 }, "Type",
                                                                    juce::StringArray { "Lowpass", "Bandpass", "Highpass" }, 0));
    createPlainBoolParameter (params, directControlTag, "Direct Control", false);
    return params;
}

// Keeps the existing allocation when it is large enough, so blocks up to the prepared size do not
// allocate on the audio thread. Old contents are neither kept nor cleared: the caller has to fill
// or clear the buffer.
void sizeBuffer (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples)
{
    buffer.setSize (numChannels, numSamples, false, false, true);
}
} // namespace

EnvelopeFilter::EnvelopeFilter (juce::UndoManager* undoManager)
    : BaseProcessor ("Envelope Filter", createParameterLayout(), PortTypeList { PortType::Audio, PortType::Level },
                     PortTypeList { PortType::Audio, PortType::Level }, undoManager)
{
    auto& vts = getVTS();
    freqParam = findParameter<ferrox::FloatParameter> (vts, freqTag);
    resParam = findParameter<ferrox::FloatParameter> (vts, resTag);
    senseParam = findParameter<ferrox::FloatParameter> (vts, senseTag);
    speedParam = findParameter<ferrox::FloatParameter> (vts, speedTag);
    freqModParam = findParameter<ferrox::FloatParameter> (vts, freqModTag);
    filterTypeParam = vts.getRawParameterValue (filterTypeTag);
    directControlParam = vts.getRawParameterValue (directControlTag);

    uiOptions.backgroundColour = juce::Colour { 0xFFA448A4 };
    uiOptions.powerColour = juce::Colour { 0xFFE7E700 };
    uiOptions.description = "A envelope filter with lowpass, bandpass, and highpass filter types. Use the right-click menu to control the filter modulation directly";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
    uiOptions.infoLink = ferrox::projectWebPage;

    addPopupMenuParameter (directControlTag);
    disabledWhenConnected[levelPort] = juce::StringArray { speedTag };
}

EnvelopeFilter::~EnvelopeFilter() = default;

bool EnvelopeFilter::getCustomComponents (juce::OwnedArray<juce::Component>& components, ferrox::HostContextProvider& hostContextProvider)
{
    // One knob place for "sense" and "freq_mod": direct control shows the second.
    components.add (std::make_unique<ControlSlider> (getVTS(), hostContextProvider, senseTag, freqModTag, directControlTag));
    return false;
}

// Higher speed means a shorter attack, hence 1 - speed. Speed 0 gives 100 ms and speed 1 gives 5
// ms; the skew puts 0.5 at 5 + 95 * 0.158, about 20 ms.
float EnvelopeFilter::attackTimeMs (float speed) noexcept
{
    static const juce::NormalisableRange<float> speedRange { 5.0f, 100.0f, 0.0f, 0.37552127f };
    return speedRange.convertFrom0to1 (1.0f - speed);
}

// The level raises the cutoff in proportion to the knob's frequency: 250 Hz with depth 10 and
// level 0.5 gives 250 * (1 + 5) = 1500 Hz. At 48 kHz, 1000 Hz with depth 20 and level 1 would be
// 21000 Hz and is held at 20000.
float EnvelopeFilter::cutoffFor (float freqHz, float depth, float level, double sampleRate) noexcept
{
    const auto upperLimit = juce::jmin (maxCutoffHz, (float) (maxCutoffRatio * sampleRate));
    return juce::jlimit (minCutoffHz, upperLimit, freqHz * (1.0f + depth * level));
}

void EnvelopeFilter::prepare (double sampleRate, int samplesPerBlock)
{
    filter.prepare ({ sampleRate, (juce::uint32) samplesPerBlock, 2 });
    follower.prepare (sampleRate, samplesPerBlock);

    levelBuffer.setSize (1, samplesPerBlock);
    levelBuffer.clear();
    audioOutBuffer.setSize (2, samplesPerBlock);
    audioOutBuffer.clear();
}

// Takes its length from levelBuffer, so the caller must have sized that to the block first.
void EnvelopeFilter::fillLevelFromInput()
{
    ferrox::processors::averageChannels (getInputBuffer (levelPort), levelBuffer, levelBuffer.getNumSamples());
}

void EnvelopeFilter::followAudio (int numSamples)
{
    auto& input = getInputBuffer (audioPort);
    auto* level = levelBuffer.getWritePointer (0);
    follower.processBlock (ferrox::BlockView { input, numSamples }, level);

    // A non-finite input would hold the follower at NaN for good.
    if (! std::isfinite (level[numSamples - 1]))
        follower.reset();
}

// The knob value is fixed for the block and goes through the follower, so a sudden turn reaches
// the cutoff as a glide with the attack and release times.
void EnvelopeFilter::followKnob (int numSamples)
{
    auto* level = levelBuffer.getWritePointer (0);
    const auto knob = freqModParam->getCurrentValue();
    for (int n = 0; n < numSamples; ++n)
        level[n] = follower.processSample (knob);
}

void EnvelopeFilter::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();

    const auto attackMs = attackTimeMs (speedParam->getCurrentValue());
    // Set before any source is chosen, as both the knob and the audio path run the follower. The
    // release is four times the attack: about 80 ms at speed 0.5.
    follower.setParameters (attackMs, 4.0f * attackMs);

    sizeBuffer (levelBuffer, 1, numSamples);
    // With no source at all, the level stays 0 and the cutoff rests at the "freq" knob.
    levelBuffer.clear();

    const auto directControl = directControlParam->load() == 1.0f;
    // The order sets the priority: direct control wins over a Level cable, and a cable wins over
    // following the audio.
    if (directControl)
        followKnob (numSamples);
    else if (isInputConnected (levelPort))
        fillLevelFromInput();
    else if (isInputConnected (audioPort))
        followAudio (numSamples);

    // The level was filled first, so a knob or cable still drives the Level output when there is
    // no audio to filter.
    if (! isInputConnected (audioPort))
    {
        ferrox::processors::makeSilent (audioOutBuffer, numSamples);
        publishOutputs();
        return;
    }

    // Resonance moves Q exponentially: 0 gives 0.707, 0.5 gives about 1.88 and 1 gives 5. The
    // filter takes the inverse as damping, and k has to be set before filterChannel computes the
    // coefficients.
    const auto q = 0.70710677f * std::pow (7.0710678f, resParam->getCurrentValue());
    filter.k = 1.0f / q;
    // In direct control the knob is already the level, so the depth is fixed at 10, the same as a
    // sensitivity of 0.5 gives.
    const auto depth = directControl ? 10.0f : 20.0f * senseParam->getCurrentValue();

    // Written so that a NaN level clips to 0.
    auto* level = levelBuffer.getWritePointer (0);
    for (int n = 0; n < numSamples; ++n)
        level[n] = level[n] > 0.0f ? juce::jmin (level[n], maxLevel) : 0.0f;

    const auto& input = getInputBuffer (audioPort);
    const auto numChannels = juce::jmin (2, input.getNumChannels());
    sizeBuffer (audioOutBuffer, numChannels, numSamples);
    // Filtering works in place on this copy, which leaves the input buffer unchanged.
    for (int ch = 0; ch < numChannels; ++ch)
        audioOutBuffer.copyFrom (ch, 0, input, ch, 0, numSamples);

    switch ((int) std::round (filterTypeParam->load()))
    {
        case Bandpass:
            filter.lowpassWeight = 0.0f;
            filter.bandpassWeight = 1.4142135f;
            filter.highpassWeight = 0.0f;
            break;
        case Highpass:
            filter.lowpassWeight = 0.0f;
            filter.bandpassWeight = 0.0f;
            filter.highpassWeight = 1.0f;
            break;
        case Lowpass:
        default:
            filter.lowpassWeight = 1.0f;
            filter.bandpassWeight = 0.0f;
            filter.highpassWeight = 0.0f;
            break;
    }

    const auto freqHz = freqParam->getCurrentValue();
    // The channels share one filter object with separate state. Each pass starts by recomputing
    // the coefficients from the first level, so the second channel does not begin with the cutoff
    // the first one ended on.
    for (int ch = 0; ch < numChannels; ++ch)
        filterChannel (ch, numSamples, freqHz, depth);

    audioOutBuffer.applyGain (outputGain);
    publishOutputs();
}

// The cutoff is held for runs of coefficientInterval samples, taken from the level at the start of
// each run, because recomputing coefficients at every sample would be costly. The runs restart
// with each block and the last one may be shorter.
void EnvelopeFilter::filterChannel (int channel, int numSamples, float freqHz, float depth) noexcept
{
    const auto* level = levelBuffer.getReadPointer (0);
    auto* data = audioOutBuffer.getWritePointer (channel);

    for (int start = 0; start < numSamples; start += coefficientInterval)
    {
        filter.cutoffFrequency = cutoffFor (freqHz, depth, level[start], filter.sampleRate);
        filter.updateCoefficients();

        const auto end = juce::jmin (numSamples, start + coefficientInterval);
        for (int n = start; n < end; ++n)
        {
            const auto out = filter.processSample (channel, data[n]);
            data[n] = out.lowpass * filter.lowpassWeight + out.bandpass * filter.bandpassWeight + out.highpass * filter.highpassWeight;
        }
    }

    // A non-finite input would hold the integrators at NaN for good: start the channel again from rest.
    auto& s1 = filter.ic1eq[(size_t) channel];
    auto& s2 = filter.ic2eq[(size_t) channel];
    if (! std::isfinite (s1) || ! std::isfinite (s2))
    {
        s1 = 0.0f;
        s2 = 0.0f;
    }
}

// Audio passes through without the output gain. The follower does not run, so the Level output
// carries the cable's signal or, without a cable, silence.
void EnvelopeFilter::processAudioBypassed (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();

    sizeBuffer (levelBuffer, 1, numSamples);
    levelBuffer.clear();
    if (isInputConnected (levelPort))
        fillLevelFromInput();

    if (isInputConnected (audioPort))
    {
        const auto& input = getInputBuffer (audioPort);
        const auto numChannels = juce::jmin (2, input.getNumChannels());
        sizeBuffer (audioOutBuffer, numChannels, numSamples);
        for (int ch = 0; ch < numChannels; ++ch)
            audioOutBuffer.copyFrom (ch, 0, input, ch, 0, numSamples);
    }
    else
    {
        ferrox::processors::makeSilent (audioOutBuffer, numSamples);
    }

    publishOutputs();
}

// The slots hold pointers, not copies, so both buffers must keep their contents until the next
// block. Every path through the two process methods ends here.
void EnvelopeFilter::publishOutputs()
{
    outputBufferSlot (audioPort) = &audioOutBuffer;
    outputBufferSlot (levelPort) = &levelBuffer;
}

FERROX_PROCESSOR_FACTORY (EnvelopeFilter);
