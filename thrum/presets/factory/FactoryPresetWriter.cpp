/*
 * Builds a working processor graph from a preset design and saves that graph as preset XML.
 * writePresetText drives the work: it creates the processors from the registry, loads their
 * embedded resources, sets their parameters, hands them to a chain, draws the cables and wraps the
 * saved chain state in a preset element. Resources go in before parameters, and cables come last
 * because they refer to processors already in the chain. A design that does not fit the processors
 * ends in fail, which throws, so no partial text is returned.
 */
#include "FactoryPresetWriter.h"

#include <thrum/core/GraphIOStage.h>
#include <thrum/core/ParameterLayout.h>
#include <thrum/core/Preset.h>
#include <thrum/graph/JuceProcWrapper.h>
#include <thrum/graph/ProcessorChain.h>
#include <thrum/graph/ProcessorChainStateHelper.h>

#include <BinaryData.h>

#include <map>
#include <stdexcept>

namespace FactoryPresetWriter
{
namespace
{
using namespace FactoryPresetDesigns;

/** The plug-in's global parameters, which the graph's input/output stage looks up. */
class GraphHost : public JuceProcWrapper
{
public:
    GraphHost()
        : JuceProcWrapper ("Factory preset graph"),
          vts (*this, &undoManager, "Parameters", ferrox::toParameterLayout (makeParameters()))
    {
    }

    static ParameterList makeParameters()
    {
        ParameterList params;
        GraphIOStage::addParameters (params);
        return params;
    }

    // Declared before vts, because members are constructed in declaration order and vts is given a
    // pointer to this undo manager.
    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState vts;
};

// Being noreturn, it lets callers use a pointer or optional right after the check that calls it,
// with no return path of their own.
[[noreturn]] void fail (const PresetDesign& design, const juce::String& problem)
{
    throw std::runtime_error (("factory preset \"" + design.name + "\": " + problem).toStdString());
}

/** Hands the resources' texts to the processor as a state of this version would carry them. */
void embedResources (const PresetDesign& design, const ProcessorDesign& processorDesign, BaseProcessor& processor)
{
    // Starts from the state the processor writes itself and replaces just the named attributes, so
    // the rest of what fromXML reads is what the processor had. Leaves the processor untouched
    // when the design embeds nothing.
    if (processorDesign.embeddedResources.empty())
        return;

    auto state = processor.toXML();
    for (const auto& [attribute, resourceName] : processorDesign.embeddedResources)
    {
        int numBytes = 0;
        const auto* data = BinaryData::getNamedResource (resourceName.toRawUTF8(), numBytes);
        if (data == nullptr)
            fail (design, "no embedded resource named " + resourceName);
        state->setAttribute (attribute, juce::String::fromUTF8 (data, numBytes));
    }
    processor.fromXML (state.get(), ferrox::currentPluginVersion, false);
}

/**
    Sets every parameter to the value the preset stores: the design's
    intended values (defaults where it sets none), turned by the
    processor's inverse of its version mends into the form that loads as
    them.
*/
void setStoredValues (const PresetDesign& design, const ProcessorDesign& processorDesign, BaseProcessor& processor, const ferrox::Version& loadVersion)
{
    // Keyed by parameter ID and filled from the processor first, so a parameter the design does
    // not mention still takes part in the conversion with its present value.
    BaseProcessor::PlainValues intended;
    std::map<juce::String, juce::RangedAudioParameter*> parameters;
    for (auto* p : processor.getParameters())
        if (auto* param = dynamic_cast<juce::RangedAudioParameter*> (p))
        {
            parameters[param->getParameterID()] = param;
            // getValue is normalised to 0..1, while designs and storedFormForVersion work in plain
            // units. In a linear range of 20 to 220, for example, 0.5 becomes 120 here.
            intended[param->getParameterID()] = param->convertFrom0to1 (param->getValue());
        }

    for (const auto& [id, plainValue] : processorDesign.settings)
    {
        // A misspelt or renamed parameter ID stops the build here; without the check, the
        // assignment below would quietly add an entry that no parameter uses.
        if (parameters.count (id) == 0)
            fail (design, processorDesign.name + " has no parameter \"" + id + "\"");
        intended[id] = plainValue;
    }

    const auto stored = processor.storedFormForVersion (loadVersion, intended);
    if (! stored)
        fail (design, processorDesign.name + "'s values cannot be stored in a state that loads as " + loadVersion.toString());

    // The stored form may differ from the intended values, and an ID in it that matches no
    // parameter is skipped. Values go back to 0..1 because that is what setValueNotifyingHost
    // takes.
    for (const auto& [id, plainValue] : *stored)
        if (const auto param = parameters.find (id); param != parameters.end())
            param->second->setValueNotifyingHost (param->second->convertTo0to1 (plainValue));
}
} // namespace

juce::StringArray findMissingProcessors (const PresetDesign& design, const ProcessorRegistry& registry)
{
    juce::StringArray missing;
    for (const auto& processor : design.processors)
        if (registry.count (processor.name) == 0)
            missing.addIfNotAlreadyThere (processor.name);
    return missing;
}

juce::String writePresetText (const PresetDesign& design, const ProcessorRegistry& registry)
{
    // Checked before anything is built, so the loop below asks the store just for names the
    // registry has.
    if (const auto missing = findMissingProcessors (design, registry); ! missing.isEmpty())
        fail (design, "no processor named " + missing.joinIntoString (", "));

    // The order of these locals matters: the store uses the host's undo manager, and the chain
    // uses the store and the host's parameters. They are destroyed in reverse, so the chain goes
    // before what it refers to.
    GraphHost host;
    ProcessorStore store { &host.undoManager, registry };
    std::unique_ptr<ferrox::PresetManager> noPresets;
    ProcessorChain chain { store, host.vts, noPresets, [] (int) {} };

    const auto loadVersion = design.getLoadVersion();
    std::vector<BaseProcessor*> processors;
    for (const auto& processorDesign : design.processors)
    {
        auto processor = store.createProcByName (processorDesign.name);
        embedResources (design, processorDesign, *processor);
        setStoredValues (design, processorDesign, *processor, loadVersion);
        processor->setPosition ({ processorDesign.x, processorDesign.y });
        // The plain pointer is noted before the move below empties the unique_ptr. The position in
        // this list is the index that cables use.
        processors.push_back (processor.get());
        chain.addProcessor (std::move (processor));
    }

    const auto processorAt = [&] (int index) -> BaseProcessor*
    {
        if (index == graphInput)
            return &chain.getInputProcessor();
        if (index == graphOutput)
            return &chain.getOutputProcessor();
        if (index < 0 || index >= (int) processors.size())
            fail (design, "a cable names processor " + juce::String (index));
        return processors[(size_t) index];
    };

    for (const auto& cable : design.getCables())
    {
        auto* start = processorAt (cable.from);
        auto* end = processorAt (cable.to);
        // Ports count from 0, so a processor with one output accepts fromPort 0 and rejects 1.
        if (cable.fromPort < 0 || cable.fromPort >= start->getNumOutputs() || cable.toPort < 0 || cable.toPort >= end->getNumInputs())
            fail (design, "a cable names a port that " + start->getName() + " or " + end->getName() + " does not have");
        chain.addConnection ({ start, cable.fromPort, end, cable.toPort });
    }

    auto graph = chain.getStateHelper().saveChainState (true);
    if (graph == nullptr)
        fail (design, "the graph saved no state");
    if (design.graphCarriesVersion)
        graph->setAttribute ("state_plugin_version", design.version);

    // As the plug-in of that version wrote it: no "preset_file", and
    // "extra_info" only from the version that introduced it.
    juce::XmlElement preset (ferrox::PresetIDs::presetTag);
    preset.setAttribute (ferrox::PresetIDs::nameTag, design.name);
    preset.setAttribute (ferrox::PresetIDs::pluginTag, ferrox::PresetIDs::pluginName);
    preset.setAttribute (ferrox::PresetIDs::vendorTag, design.vendor);
    preset.setAttribute (ferrox::PresetIDs::categoryTag, design.category);
    preset.setAttribute (ferrox::PresetIDs::versionTag, design.version);
    // release passes ownership of the graph element to the preset element, which deletes its
    // children.
    preset.addChildElement (graph.release());
    if (design.hasExtraInfo())
        preset.createNewChildElement (ferrox::PresetIDs::extraInfoTag);

    juce::MemoryOutputStream text;
    preset.writeTo (text, juce::XmlElement::TextFormat());
    return text.toUTF8();
}
} // namespace FactoryPresetWriter
