/*
 * Turns the "ir" choice into an embedded impulse response and leaves convolution, gain and mix to
 * irPath. A choice index becomes a name through getIRNames, and the name finds the data in irData.
 * The constructor loads the first response directly, while later changes go from parameterChanged
 * through irChoice, which calls back into loadIR.
 */
#include "LofiIrs.h"

#include <thrum/graph/ProcessorStore.h>

namespace
{
const juce::String irTag { "ir" };
const juce::String gainTag { "gain" };
const juce::String mixTag { "mix" };
} // namespace

const juce::StringArray& LofiIrs::getIRNames()
{
    // Position is the choice index and the text is the lookup key, so index 2 loads "Cassette
    // Speaker". A name without an entry in irData loads nothing.
    static const juce::StringArray names { "Casio 1", "Casio 2", "Cassette Speaker", "Toy Circuits", "Toy Mic",
                                           "Toy Speaker", "Yamaha 1", "Yamaha 2", "Yamaha 3", "Yamaha 4" };
    return names;
}

LofiIrs::LofiIrs (juce::UndoManager* undoManager)
    : BaseProcessor ("LoFi IRs", ferrox::tone::createIRProcessorLayout (getIRNames()), undoManager),
      irData (ferrox::tone::findEmbeddedIRs (getIRNames())),
      irPath (getConvolutionMessageQueue()),
      irChoice ([this] (int index) { loadIR (index); })
{
    mixParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter (mixTag));
    gainParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter (gainTag));
    jassert (mixParam != nullptr && gainParam != nullptr);

    getVTS().addParameterListener (irTag, this);

    // Loaded now, whichever thread constructs (nobody else sees the processor
    // yet), so that the first prepare starts with the chosen response instead
    // of fading over to it.
    loadIR ((int) getVTS().getRawParameterValue (irTag)->load());

    uiOptions.backgroundColour = juce::Colours::darkgrey.brighter (0.15f);
    uiOptions.powerColour = juce::Colours::red.darker (0.1f);
    uiOptions.description = "A collection of impulse responses from vintage toys and keyboards.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
}

LofiIrs::~LofiIrs()
{
    // Done before the members are destroyed, so that no later parameter change reaches irChoice or
    // irPath.
    getVTS().removeParameterListener (irTag, this);
}

void LofiIrs::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID != irTag)
        return;

    irChoice.choose ((int) newValue);
}

// An index outside 0 to 9 or a name without data returns early, and the response loaded before
// stays in use.
void LofiIrs::loadIR (int index)
{
    const auto& names = getIRNames();
    if (index < 0 || index >= names.size())
        return;

    const auto ir = irData.find (names.getReference (index));
    if (ir == irData.end())
        return;

    irPath.loadEmbeddedIR (ir->second);
}

void LofiIrs::prepare (double sampleRate, int samplesPerBlock)
{
    irPath.prepare (sampleRate, samplesPerBlock);
}

void LofiIrs::processAudio (juce::AudioBuffer<float>& buffer)
{
    // Mix and gain are read once per block, so irPath gets one value of each for the whole buffer.
    irPath.process (buffer, mixParam->getCurrentValue(), gainParam->getCurrentValue());
}

FERROX_PROCESSOR_FACTORY (LofiIrs);
