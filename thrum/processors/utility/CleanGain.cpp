#include "CleanGain.h"

#include <thrum/core/ParamUtils.h>

namespace
{
ParameterList createCleanGainLayout()
{
    ParameterList params;
    createOnOffParameter (params, true);
    ferrox::ParamUtils::createGainDBParameter (params, { "gain", 0 }, "Gain", -18.0f, 18.0f, 0.0f, -1000.0f);
    params.push_back (std::make_unique<ferrox::FloatParameter> (
        juce::ParameterID { "gain_extended", 0 },
        "Extended Gain",
        juce::NormalisableRange<float> { -60.0f, 30.0f, 0.0f, 1.7095115f },
        0.0f,
        [] (float valueDB) { return valueDB <= -60.0f ? juce::String ("-inf dB") : juce::String (valueDB, 2) + " dB"; },
        &ferrox::ParamUtils::parseFloatText));
    ferrox::ParamUtils::createBoolParameter (params, "invert", "Invert", false);
    ferrox::ParamUtils::createBoolParameter (params, "extend", "Extend", false);
    return params;
}

const juce::Colour normalPowerColour { 0xFFFFFF00 };
const juce::Colour invertedPowerColour { 0xFFFF0000 };
} // namespace

CleanGain::CleanGain (juce::UndoManager* undoManager)
    : UtilityProcessor ("Clean Gain", createCleanGainLayout(), undoManager)
{
    auto& tree = getVTS();
    invertAttachment = std::make_unique<juce::ParameterAttachment> (
        *tree.getParameter ("invert"),
        [this] (float newValue) {
            uiOptions.powerColour = newValue > 0.5f ? invertedPowerColour : normalPowerColour;
            uiOptionsChanged();
        },
        undoManager);

    gainDBParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("gain"));
    extendedGainDBParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("gain_extended"));
    invertParam = dynamic_cast<ferrox::BoolParameter*> (tree.getParameter ("invert"));
    extendParam = dynamic_cast<ferrox::BoolParameter*> (tree.getParameter ("extend"));
    jassert (gainDBParam != nullptr && extendedGainDBParam != nullptr && invertParam != nullptr && extendParam != nullptr);

    addPopupMenuParameter ("invert");
    addPopupMenuParameter ("extend");

    // Dark grey brightened by 0.35; the quarter-turn hue rotation leaves a grey as it is.
    uiOptions.backgroundColour = juce::Colour { 0xFF818181 };
    uiOptions.powerColour = normalPowerColour;
    uiOptions.description = "Simple linear gain boost.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
}

CleanGain::~CleanGain()
{
    invertAttachment.reset();
}

void CleanGain::prepare (double sampleRate, int samplesPerBlock)
{
    gain.prepare ({ sampleRate, (juce::uint32) samplesPerBlock, 2 });
    gain.setRampDurationSeconds (0.01);
}

float CleanGain::getLinearGain (float gainDB, bool invert) noexcept
{
    if (gainDB <= -60.0f)
        return 0.0f;
    const auto linear = juce::Decibels::decibelsToGain (gainDB, -100.0f);
    return invert ? -linear : linear;
}

void CleanGain::processAudio (juce::AudioBuffer<float>& buffer)
{
    const bool invert = invertParam->get();
    const bool extend = extendParam->get();
    const auto gainDB = extend ? extendedGainDBParam->getCurrentValue() : gainDBParam->getCurrentValue();

    gain.setGainLinear (getLinearGain (gainDB, invert));
    juce::dsp::AudioBlock<float> block { buffer };
    gain.process (juce::dsp::ProcessContextReplacing<float> { block });
}
