/*
 * Runs what the graph's modules have in common, so a concrete module adds little more than its
 * parameters and DSP. On the audio path, processAudioBlock meters the inputs, pushes pending
 * circuit values into the DSP and then picks the normal or bypass routine; prepareProcessing must
 * have sized the input buffers and meters first. State travels as one XML element: toXML adds
 * position, forwarding slot and circuit values to the parameter tree, and fromXML takes them apart
 * again. The atomic needsUpdate flag of a circuit quantity ties edits to the audio path, and both
 * the next block and fromXML clear it.
 */
#include "BaseProcessor.h"

#include <thrum/core/ParameterLayout.h>
#include <thrum/core/SharedObjects.h>
#include <thrum/core/gui/NetlistViewer.h>
#include <thrum/core/state/NumberText.h>

#include <cmath>

namespace
{
// These strings are part of the saved format: changing one makes states saved earlier lose that
// value. The "Parameters" tag is also the type of the parameter tree, and fromXML and
// loadPositionFromXML ignore an element with another tag.
const juce::String onOffParamID { "on_off" };
const juce::Identifier xPositionAttribute { "x_pos" };
const juce::Identifier yPositionAttribute { "y_pos" };
const juce::Identifier forwardingSlotAttribute { "forwarding_params_slot_index" };
const juce::String circuitElementsTag { "circuit_elements" };
const juce::Identifier parametersTag { "Parameters" };

/** Port meters follow the cable's level with these time constants at the processing rate. */
constexpr float meterAttackMs = 15.0f;
constexpr float meterReleaseMs = 150.0f;

/** The meters' floor and their "nothing measured yet" reading. */
constexpr float silenceDB = -100.0f;
} // namespace

void createOnOffParameter (ParameterList& params, bool defaultOn)
{
    params.push_back (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { onOffParamID, 0 }, "On/Off", defaultOn));
}

//==============================================================================
BaseProcessor::BaseProcessor (const juce::String& processorName,
                              ParameterList&& layout,
                              const PortTypeList& inputPorts,
                              const PortTypeList& outputPorts,
                              juce::UndoManager* undoManager)
    : JuceProcWrapper (processorName),
      vts (*this, undoManager, parametersTag, ferrox::toParameterLayout (std::move (layout))),
      lnfAllocator (ferrox::getSharedLNFAllocator()),
      numInputs (inputPorts.size()),
      numOutputs (outputPorts.size()),
      inputLevels ((size_t) inputPorts.size()),
      inputPortTypes (inputPorts),
      outputPortTypes (outputPorts)
{
    // The pointer is looked up once so that the audio thread needs no search by id. The layout
    // must contain the switch, because processAudioBlock dereferences the pointer without a check.
    onOffParam = vts.getRawParameterValue (onOffParamID);
    jassert (onOffParam != nullptr); // every layout starts with createOnOffParameter

    // There is at least one slot, even without outputs: an analyser has numOutputs = 0 and still
    // gets slot 0, holding null. The connection lists have no such extra entry.
    outputBuffers.assign ((size_t) juce::jmax (numOutputs, 1), nullptr);
    outputConnections.resize ((size_t) numOutputs);
    // Only the number of buffers is fixed here; prepareProcessing gives them their size.
    inputBuffers.resize ((size_t) numInputs);
}

BaseProcessor::BaseProcessor (const juce::String& processorName, ParameterList&& layout, juce::UndoManager* undoManager)
    : BaseProcessor (processorName, std::move (layout), PortTypeList { PortType::Audio }, PortTypeList { PortType::Audio }, undoManager)
{
}

// The last argument carries no data; its type alone selects this overload.
BaseProcessor::BaseProcessor (const juce::String& processorName, ParameterList&& layout, juce::UndoManager* undoManager, AnalyserPorts)
    : BaseProcessor (processorName, std::move (layout), PortTypeList { PortType::Audio }, PortTypeList::none(), undoManager)
{
}

// Members are destroyed in reverse order of declaration, and netlistWindow is declared before
// netlist. Without the explicit reset the circuit would therefore go first, while the window was
// still open.
BaseProcessor::~BaseProcessor()
{
    // The viewer shows the circuit's quantities, so it goes before them.
    netlistWindow.reset();
    uiOptionsChanged.clear();
}

// The static pointer is weak, so it finds a living queue without keeping it alive. The lock covers
// both lookup and creation, so two threads asking at once can't each start a queue.
std::shared_ptr<BaseProcessor::ConvolutionMessageQueue> BaseProcessor::getSharedConvolutionQueue()
{
    // One loader thread for every impulse response of every instance in the
    // process; it stops with the last processor that holds it.
    static std::weak_ptr<ConvolutionMessageQueue> sharedQueue;
    static juce::SpinLock sharedQueueLock;

    const juce::SpinLock::ScopedLockType lock (sharedQueueLock);
    if (auto queue = sharedQueue.lock())
        return queue;

    // Built with new rather than make_shared, the queue has its own allocation, which is released
    // with its last owner even though the static weak pointer still holds on to the control block.
    std::shared_ptr<ConvolutionMessageQueue> queue (new ConvolutionMessageQueue());
    sharedQueue = queue;
    return queue;
}

BaseProcessor::ConvolutionMessageQueue& BaseProcessor::getConvolutionMessageQueue() const
{
    // Filled on the first call and kept until the processor is destroyed, so the returned
    // reference stays valid that long. The test and the assignment are not synchronised, so calls
    // on one processor must not overlap.
    if (convolutionQueue == nullptr)
        convolutionQueue = getSharedConvolutionQueue();
    return *convolutionQueue;
}

//==============================================================================
bool BaseProcessor::isInputConnected (int portIndex) const
{
    return std::find (inputsConnected.begin(), inputsConnected.end(), portIndex) != inputsConnected.end();
}

void BaseProcessor::setPortMagnitudesOn (bool shouldBeOn) noexcept
{
    portMagnitudesOn.store (shouldBeOn);
    for (auto& portLevel : inputLevels)
    {
        portLevel.detector.reset();
        portLevel.levelDB.store (silenceDB);
    }
}

void BaseProcessor::prepareProcessing (double sampleRate, int samplesPerBlock)
{
    prepare (sampleRate, samplesPerBlock);

    for (auto& inputBuffer : inputBuffers)
    {
        // Buffers are always stereo and are reallocated only when the block size has changed.
        if (inputBuffer.getNumChannels() != 2 || inputBuffer.getNumSamples() != samplesPerBlock)
            inputBuffer.setSize (2, samplesPerBlock);
        // Clearing also drops audio left from before the prepare, and it sets the flag that
        // measurePortLevel reads as silence.
        inputBuffer.clear();
    }

    for (auto& portLevel : inputLevels)
    {
        portLevel.detector.prepare (sampleRate, samplesPerBlock);
        portLevel.detector.setParameters (meterAttackMs, meterReleaseMs);
        portLevel.levelDB.store (silenceDB);
    }
}

// Takes each channel's RMS in dB, averages the dB values and lets the detector move towards that
// mean for the length of the block. The mean is one of decibels, not of power: one channel at RMS
// 1.0 (0 dB) and one silent channel (-100 dB) give a target of -50 dB.
void BaseProcessor::measurePortLevel (PortLevel& portLevel, const juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    // Without samples the mean square below would be 0 / 0, so the detector is not advanced.
    if (numSamples < 1)
    {
        portLevel.levelDB.store (0.0f);
        return;
    }

    auto levelSumDB = 0.0f;
    const auto numChannels = buffer.getNumChannels();
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto channelDB = silenceDB;
        // A buffer flagged as cleared holds only zeros, so its samples needn't be read and the
        // channel stays at the floor.
        if (! buffer.hasBeenCleared())
        {
            const auto* samples = buffer.getReadPointer (ch);
            auto sumOfSquares = 0.0;
            for (int i = 0; i < numSamples; ++i)
                sumOfSquares += (double) samples[i] * (double) samples[i];

            const auto rms = (float) std::sqrt (sumOfSquares / (double) numSamples);
            // The test keeps log10 away from 0, which would give minus infinity, and sends a NaN
            // to the floor as well, since its comparison is false. An RMS of 0.1 gives -20 dB;
            // 0.000001 would give -120 dB and is raised to -100 dB.
            channelDB = rms > 0.0f ? juce::jmax (silenceDB, 20.0f * std::log10 (rms)) : silenceDB;
        }
        levelSumDB += channelDB;
    }

    const auto target = numChannels > 0 ? levelSumDB / (float) numChannels : silenceDB;
    portLevel.levelDB.store (portLevel.detector.processConstant (target, numSamples));
}

void BaseProcessor::applyPendingNetlistEdits()
{
    if (netlist == nullptr)
        return;

    for (auto& quantity : netlist->quantities)
    {
        // Must be set anew for each quantity, because a failed exchange overwrites it with false.
        auto expected = true;
        // The flag is lowered before the setter runs. An edit that raises it during the setter is
        // then picked up by the next block; lowering it afterwards would lose that edit.
        if (quantity.needsUpdate.compare_exchange_strong (expected, false))
            quantity.setter (quantity);
    }
}

void BaseProcessor::processAudioBlock (juce::AudioBuffer<float>& buffer)
{
    if (portMagnitudesOn.load())
    {
        // A single input arrives in the block's own buffer, while several ports each have their
        // own input buffer. Metering comes before the processing, which may overwrite the buffer
        // in place.
        if (numInputs == 1)
            measurePortLevel (inputLevels[0], buffer);
        else
            for (int port = 0; port < numInputs; ++port)
                measurePortLevel (inputLevels[(size_t) port], inputBuffers[(size_t) port]);
    }

    // Done ahead of the on/off choice, so circuit edits also take effect while the module is
    // bypassed.
    applyPendingNetlistEdits();

    // -0.0 == 0.0, so a negative zero bypasses as well.
    if (onOffParam->load() == 0.0f)
        processAudioBypassed (buffer);
    else
        processAudio (buffer);
}

//==============================================================================
bool BaseProcessor::getCustomComponents (juce::OwnedArray<juce::Component>&, ferrox::HostContextProvider&)
{
    return false;
}

void BaseProcessor::addPopupMenuParameter (const juce::String& paramID)
{
    // Both lists ignore duplicates, so adding a parameter twice still gives one menu entry.
    uiOptions.paramIDsToSkip.addIfNotAlreadyThere (paramID);
    popupMenuParams.addIfNotAlreadyThere (paramID);
}

void BaseProcessor::addToPopupMenu (juce::PopupMenu& menu)
{
    // The item actions hold raw pointers to these attachments, so items of an earlier menu must
    // not be triggered once this has run again.
    popupAttachments.clear();

    for (const auto& paramID : popupMenuParams)
    {
        auto enabled = true;
        for (int port = 0; port < numInputs && enabled; ++port)
        {
            // One connected port that lists the parameter is enough to grey it; entries for
            // unconnected ports have no effect.
            const auto disabled = disabledWhenConnected.find (port);
            if (isInputConnected (port) && disabled != disabledWhenConnected.end() && disabled->second.contains (paramID))
                enabled = false;
        }

        // An unknown id gives null, and both casts then give null too. Such an id, or a parameter
        // that is neither a choice nor a bool, adds only the separator.
        auto* param = vts.getParameter (paramID);
        if (auto* choiceParam = dynamic_cast<juce::AudioParameterChoice*> (param))
        {
            menu.addSectionHeader (choiceParam->name);
            // The callback is empty because the attachment serves only to send values, as one
            // complete gesture with the undo manager. The menu shows the state from when it was
            // built.
            auto* attachment = popupAttachments.add (std::make_unique<juce::ParameterAttachment> (*choiceParam, [] (float) {}, vts.undoManager));

            for (int index = 0; index < choiceParam->choices.size(); ++index)
            {
                juce::PopupMenu::Item item { choiceParam->choices[index] };
                item.setEnabled (enabled);
                item.setColour (choiceParam->getIndex() == index ? uiOptions.powerColour : juce::Colours::white);
                item.setAction ([attachment, index] { attachment->setValueAsCompleteGesture ((float) index); });
                menu.addItem (item);
            }
        }
        else if (auto* boolParam = dynamic_cast<juce::AudioParameterBool*> (param))
        {
            auto* attachment = popupAttachments.add (std::make_unique<juce::ParameterAttachment> (*boolParam, [] (float) {}, vts.undoManager));
            const auto isOn = boolParam->get();

            juce::PopupMenu::Item item { boolParam->name };
            item.setEnabled (enabled);
            item.setColour (isOn ? uiOptions.powerColour : juce::Colours::white);
            // Reads the parameter at the click rather than using isOn, so the toggle is right even
            // if the value changed while the menu was open.
            item.setAction ([attachment, boolParam] { attachment->setValueAsCompleteGesture (boolParam->get() ? 0.0f : 1.0f); });
            menu.addItem (item);
        }

        menu.addSeparator();
    }

    if (netlist != nullptr)
    {
        menu.addItem (netlist::createNetlistViewerPopupMenuItem (*this));
        menu.addSeparator();
    }
}

juce::String BaseProcessor::getPortName (int portIndex, bool isInput) const
{
    const auto& types = isInput ? inputPortTypes : outputPortTypes;
    if (portIndex < 0 || portIndex >= types.size())
        return {};
    return getPortTypeName (types[portIndex]) + (isInput ? " Input" : " Output");
}

//==============================================================================
std::unique_ptr<juce::XmlElement> BaseProcessor::toXML()
{
    auto xml = vts.copyState().createXml();
    // The fallback carries the tag that fromXML requires, so position and circuit values can still
    // be restored from it.
    if (xml == nullptr)
        xml = std::make_unique<juce::XmlElement> (parametersTag);

    // After a fromXML the tree already holds these attributes as properties, so the copy may
    // contain old values; setting them here overwrites those.
    xml->setAttribute (xPositionAttribute, (double) editorPosition.x);
    xml->setAttribute (yPositionAttribute, (double) editorPosition.y);
    xml->setAttribute (forwardingSlotAttribute, forwardingParamsSlotIndex);

    if (netlist != nullptr)
    {
        auto* circuitElements = xml->createNewChildElement (circuitElementsTag);
        // The quantity's name is the key in the saved state, so names must be valid XML names and
        // distinct within a circuit. A renamed quantity falls back to its default when an older
        // state is loaded.
        for (const auto& quantity : netlist->quantities)
            circuitElements->setAttribute (juce::Identifier { quantity.name.c_str() }, (double) quantity.value.load());
    }

    return xml;
}

void BaseProcessor::fromXML (const juce::XmlElement* storedXml, const ferrox::Version&, bool loadPosition)
{
    // A null or foreign element leaves the processor exactly as it was.
    if (storedXml == nullptr || ! storedXml->hasTagName (vts.state.getType()))
        return;

    // Stored states come from outside: every number in them is made safe
    // for JUCE's reader before the parameters, the position or the circuit
    // values are read.
    auto bounded = std::make_unique<juce::XmlElement> (*storedXml);
    ferrox::boundNumberTexts (*bounded);
    const auto* xml = bounded.get();

    // Assigned rather than replaced: replacing would also clear the undo
    // history, which processors share with the whole plug-in (a duplicated
    // or replaced processor takes its state inside an undoable edit).
    // The circuit values are not parameters: toXML writes them anew, so a
    // copy kept in the tree would be saved once more with every save.
    auto state = juce::ValueTree::fromXml (*xml);
    // Looks the child up again after each removal, so several circuit elements would all go. No
    // undo manager is passed, as this tree is still a local one.
    for (auto circuit = state.getChildWithName (circuitElementsTag); circuit.isValid(); circuit = state.getChildWithName (circuitElementsTag))
        state.removeChild (circuit, nullptr);
    vts.state = state;
    forwardingParamsSlotIndex = xml->getIntAttribute (forwardingSlotAttribute, -1);

    if (loadPosition)
        loadPositionFromXML (xml);

    if (netlist == nullptr)
        return;

    // Read from the XML, because the circuit element has just been removed from the tree.
    const auto* circuitElements = xml->getChildByName (circuitElementsTag);
    for (auto& quantity : netlist->quantities)
    {
        const auto attribute = juce::Identifier { quantity.name.c_str() };
        const auto stored = circuitElements != nullptr && circuitElements->hasAttribute (attribute)
                                ? (float) circuitElements->getDoubleAttribute (attribute)
                                : quantity.defaultValue;

        // Restored values come from outside the program: a zero, negative or
        // non-finite component value would poison the circuit for good.
        quantity.value.store (quantity.sanitiseStoredValue (stored));
    }

    // A second pass, so that all values are in place before the first setter runs. Lowering
    // needsUpdate afterwards spares the next audio block from applying the same values again.
    for (auto& quantity : netlist->quantities)
    {
        quantity.setter (quantity);
        quantity.needsUpdate.store (false);
    }
}

void BaseProcessor::loadPositionFromXML (const juce::XmlElement* xml)
{
    if (xml == nullptr || ! xml->hasTagName (parametersTag))
        return;

    // A missing position reads as 0, as getDoubleAttribute's default would.
    editorPosition = { (float) ferrox::readNumber (xml->getStringAttribute (xPositionAttribute)),
                       (float) ferrox::readNumber (xml->getStringAttribute (yPositionAttribute)) };
}

//==============================================================================
juce::PopupMenu::Item netlist::createNetlistViewerPopupMenuItem (BaseProcessor& processor)
{
    juce::PopupMenu::Item item { "Show netlist" };
    item.itemID = 99091;
    item.setEnabled (true);
    // The action runs later, when the processor may be gone, so it holds a weak reference and
    // checks it first.
    item.setAction (
        [weakProcessor = juce::WeakReference<BaseProcessor> (&processor)]
        {
            auto* owner = weakProcessor.get();
            if (owner == nullptr || owner->getNetlist() == nullptr)
                return;

            juce::Logger::writeToLog ("Showing netlist for module: " + owner->getName());

            // The viewer lives inside the plug-in editor that holds the processor's box.
            auto* pluginEditor = owner->editor != nullptr ? owner->editor->findParentComponentOfClass<juce::AudioProcessorEditor>() : nullptr;
            if (pluginEditor == nullptr)
                return;

            // Asking the first-time warning runs a nested message loop, in
            // which the processor may be deleted (a graph load) or its box
            // taken off the board.
            const juce::Component::SafePointer<juce::Component> processorEditor (owner->editor.getComponent());
            auto window = openNetlistWindow (*pluginEditor, *owner->getNetlist(),
                                             [weakProcessor, processorEditor] { return weakProcessor != nullptr && processorEditor != nullptr; });
            // From here on the raw owner pointer must not be used, as the processor may have been
            // deleted in the meantime. In that case the new window is destroyed with the local
            // variable; a null result leaves a window already open in place.
            if (window != nullptr && weakProcessor != nullptr)
                weakProcessor->netlistWindow = std::move (window);
        });
    return item;
}
