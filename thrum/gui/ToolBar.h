#pragma once

#include "GlobalParamControls.h"
#include "SettingsButton.h"
#include "UndoRedoComponent.h"

#include <thrum/core/gui/CPUMeter.h>
#include <thrum/core/gui/HostContextProvider.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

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

    UndoRedoComponent& getUndoRedo() noexcept { return undoRedoComp; }
    GlobalParamControls& getGlobalParamControls() noexcept { return globalParamControls; }
    SettingsButton& getSettingsButton() noexcept { return settingsButton; }
    ferrox::CPUMeter& getCPUMeter() noexcept { return cpuMeter; }
    juce::Component& getPresetsComp() noexcept { return *presetsComp; }

    static constexpr juce::uint32 backgroundColour = 0x3A000000;
    static constexpr juce::uint32 cpuMeterBackgroundColour = 0xFF000000;
    static constexpr juce::uint32 cpuMeterBarColour = 0x90C8D02C;
    static constexpr juce::uint32 presetHighlightColour = 0xFFD0592C;

private:
    UndoRedoComponent undoRedoComp;
    GlobalParamControls globalParamControls;
    SettingsButton settingsButton;
    ferrox::CPUMeter cpuMeter;
    std::unique_ptr<juce::Component> presetsComp;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToolBar)
};
