/*
 * Each block's MIDI is reduced to one controller value, which is scaled to a target that a
 * smoothed value ramps towards; the ramp is then written to the modulation output. The editor
 * reaches the audio side through atomics and the "bipolar" parameter, without locks. prepare() has
 * to run before any block, as it sets up the ramp and the output buffer.
 */
#include "MidiModulator.h"

#include <thrum/graph/ProcessorStore.h>

#include "MidiComp.h"

#include <thrum/core/ParamUtils.h>
#include <thrum/core/state/NumberText.h>

namespace
{
ParameterList createParameterLayout()
{
    ParameterList params;
    createOnOffParameter (params, true);
    ferrox::ParamUtils::createBoolParameter (params, "bipolar", "Bipolar", true);
    return params;
}

// A bipolar controller step is 1 / 63.5, about 0.016; the ramp spreads such jumps over time.
constexpr double rampSeconds = 0.025;
} // namespace

MidiModulator::MidiModulator (juce::UndoManager* undoManager)
    : BaseProcessor ("MIDI Modulator", createParameterLayout(), PortTypeList::none(), PortTypeList { PortType::Modulation }, undoManager)
{
    // Kept because processAudio() and isBipolar() dereference it without a check, so the id must
    // match the layout's.
    bipolarParam = dynamic_cast<ferrox::BoolParameter*> (getVTS().getParameter ("bipolar"));
    jassert (bipolarParam != nullptr);

    value.setRampLengthSeconds (rampSeconds);

    // Forest green brightened by 0.1.
    uiOptions.backgroundColour = juce::Colour { 0xFF369536 };
    uiOptions.powerColour = juce::Colour { 0xFFF5F5F5 };
    uiOptions.description = "Module that allows MIDI controller changes to be used as a modulation source.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };

    addPopupMenuParameter ("bipolar");
}

std::unique_ptr<juce::XmlElement> MidiModulator::toXML()
{
    auto xml = BaseProcessor::toXML();
    xml->setAttribute (controllerNumberAttribute, controllerNumber.load());
    return xml;
}

void MidiModulator::fromXML (const juce::XmlElement* xml, const ferrox::Version& version, bool loadPosition)
{
    BaseProcessor::fromXML (xml, version, loadPosition);
    // Null XML leaves the current number alone; the 1 matches the field's initial value.
    if (xml != nullptr)
        controllerNumber.store (ferrox::readIntAttribute (*xml, controllerNumberAttribute, 1));
}

bool MidiModulator::getCustomComponents (juce::OwnedArray<juce::Component>& components, ferrox::HostContextProvider&)
{
    // The component keeps a reference to this processor, so it must be destroyed first.
    components.add (std::make_unique<MidiComp> (*this));
    return false;
}

void MidiModulator::prepare (double sampleRate, int samplesPerBlock)
{
    value.prepare (sampleRate, samplesPerBlock);
    // Until a message arrives the target is the bottom of the range, -1 when bipolar and 0
    // otherwise. The learned number survives.
    controllerValue.exchange (0);
    output.prepare (samplesPerBlock);
}

float MidiModulator::scaleControllerValue (int controller, bool bipolar) noexcept
{
    // No whole controller value gives exactly 0 when bipolar: 63 gives about -0.008 and 64 about
    // 0.008.
    return bipolar ? (float) controller / 63.5f - 1.0f : (float) controller / 127.0f;
}

void MidiModulator::readControllerMessages() noexcept
{
    const auto* midi = getMidiBuffer();
    if (midi == nullptr)
        return;

    // Read once, so the whole block is handled in one mode.
    const auto learn = learning.load();
    for (const auto metadata : *midi)
    {
        // Control changes on any of the 16 channels; the last one of the block wins.
        if (metadata.numBytes < 3 || (metadata.data[0] & 0xF0) != 0xB0)
            continue;

        const auto number = (int) metadata.data[1];
        const auto controller = (int) metadata.data[2];
        // Take a block with CC 7 at 100, then CC 10 at 20. Learning ends on number 10 and value
        // 20; otherwise, with 7 learned, CC 10 is skipped and the value is 100.
        if (learn)
            controllerNumber.store (number);
        else if (number != controllerNumber.load())
            continue;

        controllerValue.exchange (controller);
    }
}

void MidiModulator::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    // Reading first lets a message act in its own block; its position within the block is not
    // used.
    readControllerMessages();
    value.process (scaleControllerValue (controllerValue.load(), bipolarParam->get()), numSamples);
    outputBufferSlot (0) = &output.write (value.getBuffer(), numSamples);
}

void MidiModulator::processAudioBypassed (juce::AudioBuffer<float>& buffer)
{
    // controllerValue is left as it was, so processing resumes towards the last value read.
    outputBufferSlot (0) = &output.silence (buffer.getNumSamples());
}

FERROX_PROCESSOR_FACTORY (MidiModulator);
