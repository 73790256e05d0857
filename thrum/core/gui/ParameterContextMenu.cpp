/*
 * Turns a popup-menu press into the host's context menu for the parameter; a control's mouseDown
 * calls it first and goes on with its own handling only when it returns false.
 */
#include "ParameterContextMenu.h"

#include "ThrumLNF.h"

#include <thrum/core/LNFAllocator.h>
#include <thrum/core/SharedObjects.h>

namespace ferrox
{
bool showParameterContextMenuOnPopupClick (const juce::MouseEvent& e,
                                           HostContextProvider& hostContextProvider,
                                           const juce::RangedAudioParameter& param)
{
    if (! e.mods.isPopupMenu())
        return false;

    auto* lookAndFeel = getSharedLNFAllocator()->getLookAndFeel<ThrumLNF>();
    hostContextProvider.showParameterContextPopup (param, juce::PopupMenu::Options(), lookAndFeel);
    return true;
}
} // namespace ferrox
