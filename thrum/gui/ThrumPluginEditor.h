#pragma once

#include <thrum/core/LNFAllocator.h>
#include <thrum/core/gui/ErrorMessageView.h>
#include <thrum/core/gui/HostContextProvider.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class Thrum;

/**
    The plug-in's editor window: the top-level component the host embeds.
    A full-window message overlay lies over everything in it; the window's
    look is the shared ThrumLNF, which every child inherits.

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
    ErrorMessageView errorMessageView;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThrumPluginEditor)
};
