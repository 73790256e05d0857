/*
 * Runs up to two channels through one state-variable filter and mixes its low-pass, band-pass and
 * high-pass outputs with three weights. For each block the parameters give a cutoff, a Q and a
 * single blend position. Cutoff and blend pass through smoothers, and the weights are derived from
 * the smoothed blend. While neither smoother moves, coefficients and weights are worked out once
 * per block, otherwise once per sample. prepare has to run before audio, since it sizes the ramps
 * for the sample rate. States of versions up to 1.0.1 get special treatment when loaded or stored.
 */
#include "StateVariableFilter.h"
#include <thrum/graph/ProcessorStore.h>
#include "SVFModeControl.h"

#include <thrum/core/ParamUtils.h>
#include <thrum/core/ProjectLinks.h>

namespace
{
const juce::String multiModeTag = "multi_mode";

ParameterList createParameterLayout()
{
    ParameterList params;
    createOnOffParameter (params, true);
    ferrox::ParamUtils::createFreqParameter (params, juce::ParameterID { "freq", 0 }, "Freq.", 20.0f, 20000.0f, 2000.0f, 8000.0f);

    // The skew puts Q = 0.7071 at the middle of the knob.
    params.push_back (std::make_unique<ferrox::FloatParameter> (juce::ParameterID { "q_value", 0 }, "Q",
                                                                juce::NormalisableRange<float> { 0.2f, 5.0f, 0.0f, 0.3083857f }, 0.7071f,
                                                                &ferrox::ParamUtils::formatTwoDecimals, &ferrox::ParamUtils::parseFloatText));

    // The order of the names fixes the indices that getBlendTarget switches on: 0 low-pass, 1
    // high-pass, 2 band-pass. This is not their order along the blend.
    createModeParameter (params, "mode", juce::StringArray { "LPF", "HPF", "BPF" }, 0);
    createPlainBoolParameter (params, multiModeTag, "Multi-Mode", true);
    ferrox::ParamUtils::createPercentParameter (params, juce::ParameterID { "multi_mode_type", 0 }, "Mode", 0.0f);
    return params;
}

// States up to this version have no continuous mode.
constexpr auto threeWayModeVersion = ferrox::Version (1, 0, 1);
} // namespace

StateVariableFilter::StateVariableFilter (juce::UndoManager* undoManager)
    : BaseProcessor ("SVF", createParameterLayout(), undoManager)
{
    auto& vts = getVTS();
    freqParam = dynamic_cast<ferrox::FloatParameter*> (vts.getParameter ("freq"));
    qParam = dynamic_cast<ferrox::FloatParameter*> (vts.getParameter ("q_value"));
    multiModeTypeParam = dynamic_cast<ferrox::FloatParameter*> (vts.getParameter ("multi_mode_type"));
    // The raw values are atomics holding plain values, an index from 0 to 2 here and 0 or 1 for
    // the switch, so the audio thread reads them without a lock.
    modeValue = vts.getRawParameterValue ("mode");
    multiModeValue = vts.getRawParameterValue (multiModeTag);
    jassert (freqParam != nullptr && qParam != nullptr && multiModeTypeParam != nullptr);
    jassert (modeValue != nullptr && multiModeValue != nullptr);

    addPopupMenuParameter (multiModeTag);

    // No source: the blend is fed each block and starts at 0 (low-pass).
    blendSmooth.setRampLengthSeconds (0.025);

    uiOptions.backgroundColour = juce::Colours::blanchedalmond;
    uiOptions.powerColour = juce::Colours::red.darker (0.25f);
    uiOptions.description = "A state variable filter, with lowpass, highpass, and bandpass modes.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
    uiOptions.infoLink = ferrox::projectWebPage;
}

bool StateVariableFilter::getCustomComponents (juce::OwnedArray<juce::Component>& components, ferrox::HostContextProvider& hostContextProvider)
{
    components.add (std::make_unique<ModeControl> (getVTS(), hostContextProvider));
    return false;
}

// A sine crossfade in two halves: jmin and jmax hold the low-pass weight at zero above m = 0.5 and
// the high-pass weight at zero below it, so at most two outputs sound together. In the order low,
// band, high, m = 0 gives (1, 0, 0), 0.25 about (0.707, 1, 0), 0.5 gives (0, 1.414, 0) and 1 gives
// (0, 0, 1).
StateVariableFilter::BlendGains StateVariableFilter::blendGains (float m) noexcept
{
    constexpr auto halfPi = juce::MathConstants<float>::halfPi;
    return {
        std::sin (halfPi * (1.0f - 2.0f * juce::jmin (m, 0.5f))),
        juce::MathConstants<float>::sqrt2 * std::sin (halfPi * (1.0f - std::abs (2.0f * m - 1.0f))),
        std::sin (halfPi * (2.0f * juce::jmax (m, 0.5f) - 1.0f)),
    };
}

// Reduces both controls to one position, so changing the mode or flipping "multi_mode" is ramped
// like a turn of the knob.
float StateVariableFilter::getBlendTarget() const noexcept
{
    if (multiModeValue->load() == 1.0f)
        return multiModeTypeParam->getCurrentValue();

    switch ((int) modeValue->load())
    {
        case 1: // "HPF"
            return 1.0f;
        case 2: // "BPF"
            return 0.5f;
        case 0: // "LPF"
        default:
            return 0.0f;
    }
}

void StateVariableFilter::updateCoefficients (float cutoffHz) noexcept
{
    filter.cutoffFrequency = cutoffHz;
    filter.updateCoefficients();
}

void StateVariableFilter::setBlend (float m) noexcept
{
    const auto gains = blendGains (m);
    lpGain = gains.lowpass;
    bpGain = gains.bandpass;
    hpGain = gains.highpass;
}

void StateVariableFilter::prepare (double sampleRate, int samplesPerBlock)
{
    filter.cutoffFrequency = freqParam->getCurrentValue();
    filter.prepare ({ sampleRate, (juce::uint32) samplesPerBlock, 2u });

    // 10 ms in samples, 480 at 48 kHz. The next line starts the ramp at its target, so prepare
    // causes no sweep. A multiplicative ramp moves by ratios and must never touch 0, which the 20
    // Hz lower limit ensures.
    cutoffSmooth.reset ((int) (0.01 * sampleRate));
    cutoffSmooth.setCurrentAndTargetValue (freqParam->getCurrentValue());

    // Keeps its present value: a restored high-pass setting is reached by a ramp
    // from there.
    blendSmooth.prepare (sampleRate, samplesPerBlock);
}

void StateVariableFilter::processAudio (juce::AudioBuffer<float>& buffer)
{
    jassert (buffer.getNumChannels() <= 2);
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());
    const auto numSamples = buffer.getNumSamples();

    cutoffSmooth.setTargetValue (freqParam->getCurrentValue());
    const auto Q = qParam->getCurrentValue();
    filter.resonance = Q;
    // The lower Q limit of 0.2 keeps this division finite, with k at most 5. Q is not smoothed: a
    // change applies from the start of the block.
    filter.k = 1.0f / Q;

    blendSmooth.process (getBlendTarget(), numSamples);

    const auto processSample = [this] (int ch, float x) noexcept {
        const auto out = filter.processSample (ch, x);
        return hpGain * out.highpass + lpGain * out.lowpass + bpGain * out.bandpass;
    };

    // Tested only after both targets are set, so a change since the last block already counts as a
    // ramp.
    if (!cutoffSmooth.isSmoothing() && !blendSmooth.isRamping())
    {
        updateCoefficients (cutoffSmooth.getCurrentValue());
        setBlend (blendSmooth.getCurrentValue());
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* x = buffer.getWritePointer (ch);
            for (int n = 0; n < numSamples; ++n)
                x[n] = processSample (ch, x[n]);
        }
        return;
    }

    const auto* blend = blendSmooth.getBuffer();
    // Samples form the outer loop because both channels share the coefficients and weights. With
    // channels outermost, the second channel would get later values of the cutoff ramp than the
    // first.
    for (int n = 0; n < numSamples; ++n)
    {
        updateCoefficients (cutoffSmooth.getNextValue());
        setBlend (blend[n]);
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* x = buffer.getWritePointer (ch);
            x[n] = processSample (ch, x[n]);
        }
    }
}

void StateVariableFilter::fromXML (const juce::XmlElement* xml, const ferrox::Version& version, bool loadPosition)
{
    BaseProcessor::fromXML (xml, version, loadPosition);

    // Done after the base class has restored the state, so that the restore cannot overwrite it.
    // With the switch off, the old "mode" value decides the output again.
    if (version <= threeWayModeVersion)
        if (auto* multiMode = getVTS().getParameter (multiModeTag))
            multiMode->setValueNotifyingHost (0.0f);
}

std::optional<BaseProcessor::PlainValues> StateVariableFilter::storedFormForVersion (const ferrox::Version& version, PlainValues intended) const
{
    // A missing entry or a value below 0.5 counts as off and passes. With the switch at 1, a
    // request for 1.0.1 gives nullopt, while one for 1.0.2 returns the values unchanged.
    if (const auto multiMode = intended.find (multiModeTag); version <= threeWayModeVersion && multiMode != intended.end() && multiMode->second >= 0.5f)
        return std::nullopt;
    return intended;
}

FERROX_PROCESSOR_FACTORY (StateVariableFilter);
