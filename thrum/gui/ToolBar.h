#pragma once

#include <thrum/core/gui/HostContextProvider.h>

#include <juce_gui_basics/juce_gui_basics.h>

class Thrum;

/**
    The band along the bottom of the editor window: undo and redo, the strip
    of global parameter controls with the oversampling menu, the preset menu,
    the CPU meter and the settings button, from left to right.

    Built once by the editor window on the message thread; lives as long as
    the window and keeps no state of its own.
*/
class ToolBar : public juce::Component
{
public:
    /** hostContextProvider is the editor's; the strip's controls register with it. */
    ToolBar (Thrum& plugin, ferrox::HostContextProvider& hostContextProvider);
    ~ToolBar() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr juce::uint32 backgroundColour = 0x3A000000;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToolBar)
};
