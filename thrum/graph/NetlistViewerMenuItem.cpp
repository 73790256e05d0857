#include "NetlistViewerMenuItem.h"

#include "BaseProcessor.h"

#include <thrum/core/gui/NetlistViewer.h>

namespace netlist
{
namespace
{
void openNetlistViewer (const juce::WeakReference<BaseProcessor>& processor)
{
    // The menu may have outlived the processor.
    if (processor == nullptr)
        return;

    juce::Logger::writeToLog ("Showing netlist for module: " + processor->getName());

    const juce::Component::SafePointer<juce::Component> processorEditor (processor->editor.getComponent());
    auto* quantities = processor->getNetlist();
    if (processorEditor == nullptr || quantities == nullptr)
        return;

    auto* pluginEditor = processorEditor->findParentComponentOfClass<juce::AudioProcessorEditor>();
    if (pluginEditor == nullptr)
        return;

    // A graph load during the consent question removes the processor's
    // editor from the board (and may delete the processor itself).
    auto window = openNetlistWindow (*pluginEditor, *quantities,
                                     [processor, processorEditor] { return processor != nullptr && processorEditor != nullptr; });
    if (window != nullptr)
        processor->netlistWindow = std::move (window);
}
} // namespace

juce::PopupMenu::Item createNetlistViewerPopupMenuItem (BaseProcessor& processor)
{
    juce::PopupMenu::Item item ("Show netlist");
    item.setID (netlistViewerMenuItemID);
    item.setEnabled (true);
    item.setAction ([safeProcessor = juce::WeakReference<BaseProcessor> (&processor)] { openNetlistViewer (safeProcessor); });
    return item;
}
} // namespace netlist
