/*
 * Applies a ramped gain whose size comes from one of two dB parameters and whose sign carries the
 * polarity. The audio path reads the parameters once per block, getLinearGain folds level and
 * polarity into one factor, and the JUCE gain ramps to it, so prepare must run first. The editor
 * path lays two knobs over each other and shows the one for the active range. Both paths meet only
 * in the parameter tree.
 */
#include "CleanGain.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/core/gui/ModulatableSlider.h>

#include <array>

namespace
{
ParameterList createCleanGainLayout()
{
    ParameterList params;
    createOnOffParameter (params, true);
    ferrox::ParamUtils::createGainDBParameter (params, { "gain", 0 }, "Gain", -18.0f, 18.0f, 0.0f, -1000.0f);
    // The skew puts 0 dB at the middle of the travel: (60 / 90)^1.7095115 is 0.5. The bottom reads
    // "-inf dB" because getLinearGain turns -60 dB into true silence, so the two thresholds must
    // stay equal.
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
    // Only the colour changes here; processAudio reads the parameter for itself. The attachment
    // calls back on the message thread and sends no value on construction, so the starting colour
    // is set separately below.
    invertAttachment = std::make_unique<juce::ParameterAttachment> (
        *tree.getParameter ("invert"),
        [this] (float newValue) {
            uiOptions.powerColour = newValue > 0.5f ? invertedPowerColour : normalPowerColour;
            uiOptionsChanged();
        },
        undoManager);

    // The tree owns the parameters, so these are plain pointers. A mismatched id or type gives
    // null, which the assertion catches in debug builds; processAudio relies on all four being
    // set.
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
    // Stops listening before the base class and its parameter tree are destroyed, since the
    // callback writes to this object.
    invertAttachment.reset();
}

void CleanGain::prepare (double sampleRate, int samplesPerBlock)
{
    gain.prepare ({ sampleRate, (juce::uint32) samplesPerBlock, 2 });
    gain.setRampDurationSeconds (0.01);
}

bool CleanGain::getCustomComponents (juce::OwnedArray<juce::Component>& components, ferrox::HostContextProvider& hostContextProvider)
{
    /**
        Holds one knob per gain parameter and shows the one "extend" selects,
        so the box keeps a single gain knob whichever range is in use. Its own
        slider value is unused: the board styles and colours it like any knob
        and it hands those settings on to the knob it shows.
    */
    class GainSlider : public juce::Slider
    {
    public:
        GainSlider (juce::AudioProcessorValueTreeState& vts,
                    ferrox::FloatParameter& gainParam,
                    ferrox::FloatParameter& extendedGainParam,
                    ferrox::HostContextProvider& hcp)
            : gainSlider (gainParam, hcp),
              extendedGainSlider (extendedGainParam, hcp),
              parameters (vts)
        {
            // Added without being made visible, since showKnobFor decides which of the two
            // appears.
            for (auto* child : getChildren())
                addChildComponent (child);

            gainSlider.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (vts, "gain", gainSlider);
            extendedGainSlider.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (vts, "gain_extended", extendedGainSlider);

            // Reports later changes only; the first choice is made in visibilityChanged.
            extendAttachment = std::make_unique<juce::ParameterAttachment> (
                *vts.getParameter ("extend"),
                [this] (float newValue) { showKnobFor (newValue); },
                vts.undoManager);
        }

        ModulatableSlider gainSlider;
        ModulatableSlider extendedGainSlider;

    private:
        std::array<ModulatableSlider*, 2> getChildren() { return { &gainSlider, &extendedGainSlider }; }

        void showKnobFor (float extendValue)
        {
            // The two conditions are exact opposites, so one knob is visible at a time.
            gainSlider.setVisible (extendValue != 1.0f);
            extendedGainSlider.setVisible (extendValue == 1.0f);
            setName ("Gain");
        }

        void visibilityChanged() override
        {
            // Runs when this component is shown or hidden, so the visible knob matches the value
            // already stored in "extend".
            showKnobFor (parameters.getRawParameterValue ("extend")->load());
        }

        void resized() override
        {
            // Style and text box are copied only when they differ, so a plain resize does not set
            // them again. Both knobs get the full area, so the hidden one is already in place when
            // "extend" flips.
            for (auto* child : getChildren())
            {
                if (child->getSliderStyle() != getSliderStyle())
                    child->setSliderStyle (getSliderStyle());

                if (child->getTextBoxPosition() != getTextBoxPosition()
                    || child->getTextBoxWidth() != getTextBoxWidth()
                    || child->getTextBoxHeight() != getTextBoxHeight())
                    child->setTextBoxStyle (getTextBoxPosition(), false, getTextBoxWidth(), getTextBoxHeight());

                child->setBounds (0, 0, getWidth(), getHeight());
            }
        }

        void colourChanged() override
        {
            for (auto colourID : { juce::Slider::textBoxOutlineColourId,
                                   juce::Slider::textBoxTextColourId,
                                   juce::Slider::textBoxBackgroundColourId,
                                   juce::Slider::textBoxHighlightColourId,
                                   juce::Slider::thumbColourId })
                for (auto* child : getChildren())
                    child->setColour (colourID, findColour (colourID, false));
        }

        juce::AudioProcessorValueTreeState& parameters;
        std::unique_ptr<juce::ParameterAttachment> extendAttachment;

        JUCE_DECLARE_NON_COPYABLE (GainSlider)
    };

    auto gainComponent = std::make_unique<GainSlider> (getVTS(), *gainDBParam, *extendedGainDBParam, hostContextProvider);
    // Registration needs references to the two knobs, so it comes before the move below empties
    // gainComponent.
    hostContextProvider.registerParameterComponent (gainComponent->gainSlider, *gainDBParam);
    hostContextProvider.registerParameterComponent (gainComponent->extendedGainSlider, *extendedGainDBParam);

    // The board makes no knob for a parameter whose id followed by "__" appears in a custom component's name.
    gainComponent->setName (juce::String ("gain") + "__" + "gain_extended" + "__");
    components.add (std::move (gainComponent));
    return false;
}

float CleanGain::getLinearGain (float gainDB, bool invert) noexcept
{
    // Tested first, so -60 dB gives exactly 0 instead of 0.001, and the -100 dB floor below is
    // never reached. For example, 6 dB gives about 1.995, or -1.995 when inverting.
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

    // Because polarity is part of the factor, flipping it at 0 dB ramps from 1 to -1 and passes
    // through zero after about 5 ms instead of jumping.
    gain.setGainLinear (getLinearGain (gainDB, invert));
    juce::dsp::AudioBlock<float> block { buffer };
    gain.process (juce::dsp::ProcessContextReplacing<float> { block });
}

FERROX_PROCESSOR_FACTORY (CleanGain);
