#pragma once

#include "HostContextProvider.h"

#include <thrum/core/FloatParameter.h>
#include <thrum/core/LNFAllocator.h>

#include <memory>

/**
    A parameter control drawn as text only (the parameter's name, a colon and
    its value), for the global parameters of the tool bar, in BottomBarLNF.
    Dragging changes the value; a single click opens the value editor after a
    short delay that lets a double click through (which resets the value);
    a right click opens the host's context menu. Message thread only.
*/
class TextSlider : public juce::Slider
{
public:
    TextSlider (ferrox::FloatParameter& param, ferrox::HostContextProvider& hostContextProvider);
    ~TextSlider() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void resized() override;

    /** How long a single click waits for a second one before the value editor opens. */
    static constexpr int textEditDelayMs = 270;

private:
    bool multiClicked = false;
    std::shared_ptr<ferrox::LNFAllocator> lnfAllocator;
    ferrox::FloatParameter* param;
    ferrox::HostContextProvider& hostContextProvider;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextSlider)
};
