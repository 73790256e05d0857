#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace ferrox
{
/**
    The framework's preset manager, held in the preset-manager slot of
    PluginBase. The slot may be empty, and every user of it checks: a plug-in
    without presets shows the host one unnamed program.

    The graph's edits and parameter listener mark the current preset modified
    through setIsDirty; the preset menu follows the listeners.
*/
class PresetManager
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void presetListUpdated() {}
        virtual void presetDirtyStatusChanged() {}
        virtual void selectedPresetChanged() {}
    };

    virtual ~PresetManager() = default;

    [[nodiscard]] bool getIsDirty() const noexcept { return isDirty; }

    /** Stores the flag and tells the listeners, whether or not it changed. */
    void setIsDirty (bool shouldBeDirty)
    {
        isDirty = shouldBeDirty;
        listeners.call (&Listener::presetDirtyStatusChanged);
    }

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

protected:
    juce::ListenerList<Listener> listeners;
    bool isDirty = false;
};
} // namespace ferrox
