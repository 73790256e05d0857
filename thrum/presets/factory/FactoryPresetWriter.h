#pragma once

#include "FactoryPresetDesigns.h"

#include <thrum/graph/ProcessorStore.h>

/**
    Turns a factory preset design into its preset text by building the graph
    from the registry's own processors and saving it as presets are saved.
    A build-time step: the plug-in carries the texts, not the designs.
*/
namespace FactoryPresetWriter
{
/** The design's processors that the registry does not have, each named once. */
juce::StringArray findMissingProcessors (const FactoryPresetDesigns::PresetDesign& design, const ProcessorRegistry& registry);

/**
    The ".ferxpreset" text of a design whose processors all exist: UTF-8,
    CR LF line ends, the "Preset" element with name, plugin, vendor,
    category and version, the graph, and "extra_info" from 1.0.2 on.

    Throws std::runtime_error, naming the preset, when a processor is
    missing, a setting names a parameter the processor does not have, or a
    cable names a port or processor that does not exist.
*/
juce::String writePresetText (const FactoryPresetDesigns::PresetDesign& design, const ProcessorRegistry& registry);
} // namespace FactoryPresetWriter
