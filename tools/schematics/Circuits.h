#pragma once

#include "Schematic.h"

#include <string>
#include <vector>

namespace schematic
{
/** One schematic the product embeds: its file, the processor that shows it, and its hand-made layout. */
struct SchematicSource
{
    const char* fileName; ///< in thrum/resources/schematics, e.g. "bassman_tone_schematic.svg"
    const char* processorName; ///< the processor's store name, e.g. "Bassman Tone"
    Sheet (*layout)();
};

/** Every embedded schematic, in file-name order. */
const std::vector<SchematicSource>& getSchematicSources();

/** The embedded resource name of a file: "bassman_tone_schematic.svg" is "bassman_tone_schematic_svg". */
std::string resourceNameOf (const std::string& fileName);

/**
    Lays out one schematic and checks it: every element of its circuit's
    netlist (findElementTable) is drawn with its label and as its kind of
    part, and the layout has no colliding or stray text. Returns the SVG
    text; throws std::runtime_error naming the schematic and what is wrong.
*/
std::string drawSchematic (const SchematicSource& source);

/** Draws every schematic into a folder, one file each; returns the paths written. */
std::vector<std::string> writeSchematics (const std::string& folder);
} // namespace schematic
