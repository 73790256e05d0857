#pragma once

#include <thrum/core/Version.h>

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

/**
    The designs of the factory presets: which processors each one has, how
    they are wired and set. The build turns every design whose processors
    all exist into a preset text (FactoryPresetWriter), so a preset follows
    its processors' parameters whenever they change.
*/
namespace FactoryPresetDesigns
{
/**
    One processor of a design: its store name, board position and the
    parameters it sets, as plain values meant to play (the writer turns them
    into the form the preset's load version stores).
*/
struct ProcessorDesign
{
    juce::String name;
    float x = 0.0f;
    float y = 0.0f;
    std::vector<std::pair<juce::String, float>> settings;

    /** State attributes (first) that take the text of an embedded resource (second, a BinaryData name), restored by the processor itself. */
    std::vector<std::pair<juce::String, juce::String>> embeddedResources;
};

/** Processor indices of a cable; these two stand for the graph's input and output processors. */
constexpr int graphInput = -1;
constexpr int graphOutput = -2;

struct CableDesign
{
    int from;
    int fromPort;
    int to;
    int toPort;
};

struct PresetDesign
{
    juce::String name;
    juce::String vendor;
    juce::String category;

    /** The plug-in version the preset says made it. */
    juce::String version;

    /** Whether the graph element carries "state_plugin_version" (equal to the version). */
    bool graphCarriesVersion = false;

    std::vector<ProcessorDesign> processors;

    /** Empty: the processors in a row from the input to the output, port 0 to port 0. */
    std::vector<CableDesign> cables;

    /** The cables this design is made with (its own, or the row). */
    [[nodiscard]] std::vector<CableDesign> getCables() const;

    /** Presets from 1.0.2 on carry an (empty) "extra_info" element. */
    [[nodiscard]] bool hasExtraInfo() const;

    /** The version the graph loads as: its own when it carries it, else the reader's default for states without one. */
    [[nodiscard]] ferrox::Version getLoadVersion() const;
};

/** Every factory preset design; the first is "Default". */
const std::vector<PresetDesign>& getDesigns();

/** The file the build writes a design's text to: "Default.ferxpreset" for the first, then "FactoryPreset01.ferxpreset" on. */
juce::String getFileName (int designIndex);
} // namespace FactoryPresetDesigns
