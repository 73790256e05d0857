#pragma once

#include <thrum/core/LNFAllocator.h>
#include <thrum/core/gui/ErrorMessageView.h>
#include <thrum/core/gui/HostContextProvider.h>
#include <thrum/gui/BoardViewport.h>
#include <thrum/gui/TitleBar.h>
#include <thrum/gui/ToolBar.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class Thrum;

/**
    The plug-in's editor window: the top-level component the host embeds.
    Three bands, top to bottom: the title bar, the zoomable board and the
    tool bar; a full-window message overlay lies over everything. The
    window's look is the shared ThrumLNF, which every child inherits.

    Created by Thrum::createEditor on the message thread; the host owns it.
    The graph, the undo history and the presets live in the plug-in, so
    closing and reopening the window loses nothing but the widgets.
*/
class ThrumPluginEditor : public juce::AudioProcessorEditor
{
public:
    explicit ThrumPluginEditor (Thrum& plugin);
    ~ThrumPluginEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The forwarding (or global) parameter index the control edits, -1 for controls nobody registered. */
    int getControlParameterIndex (juce::Component& component) override;

    [[nodiscard]] HostContextProvider& getHostContextProvider() noexcept { return hostContextProvider; }
    [[nodiscard]] ErrorMessageView& getErrorMessageView() noexcept { return errorMessageView; }
    [[nodiscard]] TitleBar& getTitleBar() noexcept { return titleBar; }
    [[nodiscard]] BoardViewport& getBoardViewport() noexcept { return board; }
    [[nodiscard]] ToolBar& getToolBar() noexcept { return toolBar; }

    static constexpr juce::uint32 backgroundColour = 0xff2a2a2a;

    /** The host may size the window within these limits; any aspect ratio. */
    static constexpr int minimumWidth = 500;
    static constexpr int minimumHeight = 300;
    static constexpr int maximumWidth = 5000;
    static constexpr int maximumHeight = 3000;

private:
    Thrum& plugin;
    HostContextProvider hostContextProvider;
    juce::ComponentBoundsConstrainer constrainer;
    std::shared_ptr<ferrox::LNFAllocator> lnfAllocator;
    TitleBar titleBar;
    BoardViewport board;
    ToolBar toolBar;
    ErrorMessageView errorMessageView;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThrumPluginEditor)
};
