#pragma once

#include "HostContextProvider.h"

namespace ferrox
{
/**
    A press with the popup-menu button (the right button) on a parameter
    control: shows the host's context menu for the parameter in the shared
    ThrumLNF and returns true, so the control itself never sees the press.
    Returns false for any other press.
*/
bool showParameterContextMenuOnPopupClick (const juce::MouseEvent& e,
                                           HostContextProvider& hostContextProvider,
                                           const juce::RangedAudioParameter& param);
} // namespace ferrox
