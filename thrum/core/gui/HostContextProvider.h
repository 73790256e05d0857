#pragma once

#include <thrum/core/ForwardingParameter.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace ferrox
{
/**
    Connects the plug-in's controls to the host's per-parameter services: it
    shows the host's context menu for the parameter behind a control, and it
    remembers which parameter each control edits, so that the editor can tell
    the host which parameter lies under the mouse.

    Lives as long as the editor; message thread only.
*/
class HostContextProvider : private juce::ComponentListener
{
public:
    /** Copies the plug-in's CLAP flag: knobs animate modulation only where the host can modulate. */
    HostContextProvider (const juce::AudioProcessor& plugin, juce::AudioProcessorEditor& editor);
    ~HostContextProvider() override;

    /** The host's context menu for the parameter, or none when the editor has no host context. */
    virtual std::unique_ptr<juce::HostProvidedContextMenu> getContextMenuForParameter (const juce::RangedAudioParameter& param) const;

    /** Records that the component edits the parameter (a later registration replaces an earlier one). */
    virtual void registerParameterComponent (juce::Component& component, const juce::RangedAudioParameter& param);

    /**
        Shows the host's menu for the parameter as an ordinary popup menu,
        parented to the editor, when it has an enabled item; lookAndFeel may
        be null.
    */
    void showParameterContextPopup (const juce::RangedAudioParameter& param,
                                    juce::PopupMenu::Options options,
                                    juce::LookAndFeel* lookAndFeel) const;

    /** The index of the parameter the component edits, or -1 when it is not registered. */
    int getParameterIndexForComponent (const juce::Component& component) const;

    /** True when the plug-in runs where the host can modulate parameters (the CLAP wrapper). */
    bool supportsParameterModulation = false;

protected:
    juce::AudioProcessorEditor& editor;

private:
    void componentBeingDeleted (juce::Component& component) override;

    /** 64-bit FNV-1a over the 8 bytes of the component's address. */
    struct ComponentAddressHash
    {
        std::size_t operator() (const juce::Component* component) const noexcept;
    };

    std::unordered_map<const juce::Component*, int, ComponentAddressHash> componentToParameterIndex;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostContextProvider)
};
} // namespace ferrox

/**
    Thrum's provider. The host knows only the plug-in's global parameters and
    the forwarding parameters; a processor parameter reaches the host through
    the forwarding parameter bound to it, so every request is translated
    first. A parameter with no forwarding parameter bound gets no host menu
    and no registration.
*/
class HostContextProvider : public ferrox::HostContextProvider
{
public:
    /**
        pluginParameters is the plug-in's own tree ("Parameters");
        forwardingParameters are the host-visible forwarding parameters in host
        order (fixed for the plug-in's life; only their bindings change).
    */
    HostContextProvider (const juce::AudioProcessor& plugin, juce::AudioProcessorEditor& editor,
                         const juce::AudioProcessorValueTreeState& pluginParameters,
                         std::vector<ferrox::ForwardingParameter*> forwardingParameters);

    std::unique_ptr<juce::HostProvidedContextMenu> getContextMenuForParameter (const juce::RangedAudioParameter& param) const override;
    void registerParameterComponent (juce::Component& component, const juce::RangedAudioParameter& param) override;

    /**
        The host-visible parameter standing for param: param itself when the
        plug-in's tree has its identifier, else the first forwarding parameter
        bound to it, else null.
    */
    const juce::RangedAudioParameter* getHostParameterFor (const juce::RangedAudioParameter& param) const;

private:
    const juce::AudioProcessorValueTreeState& pluginParameters;
    const std::vector<ferrox::ForwardingParameter*> forwardingParameters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostContextProvider)
};
