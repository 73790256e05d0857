#include "HighCut.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/core/ProjectLinks.h>
#include <thrum/dsp/MatchedFilterDesign.h>

namespace
{
ParameterList createParameterLayout()
{
    ParameterList params;
    createOnOffParameter (params, true);
    ferrox::ParamUtils::createFreqParameter (params, juce::ParameterID { "cutoff", 0 }, "Cutoff", 30.0f, 20000.0f, 2000.0f, 5000.0f);
    return params;
}

constexpr float capacitance = 1.0e-8f;
constexpr float fixedResistance = 1500.0f;

// 2 pi C as one constant, so the resistance comes out the same on every build.
constexpr float twoPiC = 6.2831852e-8f;

// States up to this version stored the cutoff in radians per second.
constexpr auto radianCutoffVersion = ferrox::Version (1, 0, 1);
constexpr float radiansPerHz = 6.2831855f;
} // namespace

HighCut::HighCut (juce::UndoManager* undoManager)
    : BaseProcessor ("High Cut", createParameterLayout(), undoManager)
{
    cutoffParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("cutoff"));
    jassert (cutoffParam != nullptr);

    uiOptions.backgroundColour = juce::Colour (0xffff8b3d);
    uiOptions.powerColour = juce::Colours::blue;
    uiOptions.description = "A simple high-cut filter with adjustable cutoff frequency.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
    uiOptions.infoLink = ferrox::projectWebPage;
}

float HighCut::resistanceForCutoff (float cutoffHz) noexcept
{
    return 1.0f / (cutoffHz * twoPiC) - fixedResistance;
}

HighCut::Filter HighCut::designFilter (float R, float sampleRate) noexcept
{
    // The RC network's low-pass 1 / (tau s + 1), discretised with its pole
    // where the network has it and its magnitude matched up to near Nyquist,
    // so the cutoff sounds the same at every processing rate (the bilinear
    // transform would pull everything above a few kHz down at 44.1 kHz).
    const auto tau = (double) (R + fixedResistance) * (double) capacitance;
    const auto design = ferrox::matched::lowpass (1.0 / (juce::MathConstants<double>::twoPi * tau), (double) sampleRate);

    Filter f;
    f.b0 = (float) design.b0;
    f.b1 = (float) design.b1;
    f.a1 = (float) design.a1;
    return f;
}

void HighCut::updateCoefficients (float R) noexcept
{
    const auto design = designFilter (R, fs);
    for (auto& f : filters)
    {
        f.a1 = design.a1;
        f.b0 = design.b0;
        f.b1 = design.b1;
    }
}

void HighCut::prepare (double sampleRate, int /*samplesPerBlock*/)
{
    fs = (float) sampleRate;
    resistanceSmooth.reset ((int) (0.025 * sampleRate));
    resistanceSmooth.setCurrentAndTargetValue (resistanceForCutoff (cutoffParam->getCurrentValue()));

    updateCoefficients (resistanceSmooth.getTargetValue());
    for (auto& f : filters)
        f.z = 0.0f;
}

void HighCut::processAudio (juce::AudioBuffer<float>& buffer)
{
    jassert (buffer.getNumChannels() <= 2);
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());
    const auto numSamples = buffer.getNumSamples();

    resistanceSmooth.setTargetValue (resistanceForCutoff (cutoffParam->getCurrentValue()));
    if (!resistanceSmooth.isSmoothing())
    {
        updateCoefficients (resistanceSmooth.getTargetValue());
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* x = buffer.getWritePointer (ch);
            for (int n = 0; n < numSamples; ++n)
                x[n] = filters[(size_t) ch].process (x[n]);
        }
        return;
    }

    for (int n = 0; n < numSamples; ++n)
    {
        updateCoefficients (resistanceSmooth.getNextValue());
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* x = buffer.getWritePointer (ch);
            x[n] = filters[(size_t) ch].process (x[n]);
        }
    }
}

void HighCut::fromXML (const juce::XmlElement* xml, const ferrox::Version& version, bool loadPosition)
{
    BaseProcessor::fromXML (xml, version, loadPosition);

    if (version <= radianCutoffVersion)
    {
        const auto storedCutoff = cutoffParam->get();
        cutoffParam->setValueNotifyingHost (cutoffParam->convertTo0to1 (storedCutoff / radiansPerHz));
    }
}

std::optional<BaseProcessor::PlainValues> HighCut::storedFormForVersion (const ferrox::Version& version, PlainValues intended) const
{
    const auto cutoff = intended.find ("cutoff");
    if (version > radianCutoffVersion || cutoff == intended.end())
        return intended;

    // The stored value is clamped to the cutoff's range before it is divided.
    const auto stored = cutoff->second * radiansPerHz;
    const auto& range = cutoffParam->getNormalisableRange();
    if (stored < range.start || stored > range.end)
        return std::nullopt;
    cutoff->second = stored;
    return intended;
}

FERROX_PROCESSOR_FACTORY (HighCut);
