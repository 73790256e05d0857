/*
 * Finds which components a circuit's drawing must show, taking them from the built processor or
 * from the pending table. Both places are looked up before either is used, so a circuit held by
 * both is reported instead of one silently winning.
 */
#include "ElementTables.h"

#include <BinaryData.h>
#include <thrum/processors/ProcessorRegistry.h>

#include <stdexcept>

namespace schematic
{
std::vector<Element> findElementTable (const std::string& processorName, const std::string& resourceName, const PendingNetlists& pending)
{
    const auto pendingTable = pending.find (processorName);
    const auto& registry = getProcessorRegistry();
    const auto entry = registry.find (juce::String (processorName));

    std::vector<Element> elements;
    if (entry != registry.end())
    {
        if (pendingTable != pending.end())
            throw std::runtime_error ("\"" + processorName
                                      + "\" is built: its netlist comes from the processor now, so its table in PendingNetlists.cpp must go");

        const auto processor = entry->second.factory (nullptr);
        const auto* list = processor->getNetlist();
        // A processor without a netlist yields an empty table, and its drawing is not compared.
        if (list == nullptr)
            return elements;

        int size = 0;
        const auto* drawing = BinaryData::getNamedResource (resourceName.c_str(), size);
        // getNamedResource gives null for a name that is not embedded, so a misspelt file name
        // ends here too.
        if (drawing == nullptr || list->schematicSVG != drawing)
            throw std::runtime_error ("\"" + processorName + "\" does not show the drawing " + resourceName);

        for (const auto& quantity : list->quantities)
            elements.push_back ({ quantity.name, quantity.type });
        return elements;
    }

    // A missing table is an error, whereas a present but empty one simply gives no elements.
    if (pendingTable == pending.end())
        throw std::runtime_error ("no element table for \"" + processorName + "\": neither the registry nor PendingNetlists.cpp has it");

    for (const auto& row : pendingTable->second)
        elements.push_back ({ row.name, row.type });
    return elements;
}
} // namespace schematic
