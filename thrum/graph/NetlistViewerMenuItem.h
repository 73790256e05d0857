#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class BaseProcessor;

namespace netlist
{
/** Item id of "Show netlist" in a processor's menu. */
inline constexpr int netlistViewerMenuItemID = 99091;

/**
    The "Show netlist" item of a circuit processor's menu. Its action logs
    "Showing netlist for module: " and the processor's name, then opens the
    netlist viewer in a window inside the plug-in editor that holds the
    processor's board editor, and hands the window to the processor (which
    deletes the window it held before). Nothing is shown when the processor
    has no editor on the board, or that editor is not inside a plug-in editor.

    The first opening ever asks for the user's consent with a nested message
    loop; the processor, its board editor and the plug-in editor are held
    through weak references and checked again once it returns.
*/
juce::PopupMenu::Item createNetlistViewerPopupMenuItem (BaseProcessor& processor);
} // namespace netlist
