#pragma once

#include <thrum/core/Preset.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace ferrox
{
/**
    The framework's preset manager: every preset the plug-in knows in one map
    ordered by key, which preset is current and whether it was modified since
    it was loaded, the loads (by index, by reference, from a file), the user
    preset folder remembered in a small record file, and listeners told of
    every change. What a preset's state means is left to the product's
    manager, which overrides savePresetState and loadPresetState.

    Keys: a preset goes under the smallest free key at or above its vendor's
    base index. Only the user vendor ("User" at first) has a base, 1000000,
    so factory and foreign presets take the low keys and the user's own the
    keys from 1000000 up. Key order is the order of presets everywhere (host
    programs, menus, arrows).

    The map holds its presets through shared pointers, and so do the current
    preset, the default preset and the product's undo actions: a rescan or a
    new external preset takes entries out of the map, but a preset that is
    still current, default or remembered by an undo step stays alive.

    Operations that change presets run on the message thread; listeners are
    called synchronously from the operation that changed the state. A host
    asks for its programs, and saves the current preset, from threads of its
    own: the preset list and the current preset are changed under a lock
    that those readers (the program queries and currentPresetToXml) take as
    well. The audio thread never touches the manager.
*/
class PresetManager : private juce::AudioProcessorValueTreeState::Listener
{
public:
    struct Listener
    {
        virtual ~Listener() = default;

        /** Presets were added to or removed from the map. */
        virtual void presetListUpdated() {}

        /** The dirty flag was set, also to the value it had. */
        virtual void presetDirtyStatusChanged() {}

        /** The current preset changed. */
        virtual void selectedPresetChanged() {}
    };

    using PresetPtr = std::shared_ptr<Preset>;
    using PresetMap = std::map<int, PresetPtr>;

    static constexpr int userPresetsBaseIndex = 1000000;

    /** Listens to every ranged parameter of the tree's processor; the user vendor is "User". */
    explicit PresetManager (juce::AudioProcessorValueTreeState& parameterTree);
    ~PresetManager() override;

    //==============================================================================
    /**
        Stores the preset under the key rule and returns the stored preset.
        Does not notify. An invalid preset is not stored (null is returned).
    */
    const Preset* addPreset (Preset&& preset);

    /** Adds every valid preset in order (invalid ones are skipped), then notifies presetListUpdated once. */
    void addPresets (std::vector<Preset>&& presets);

    /** The first map entry equal to the preset becomes the default; when none is, the preset is added. Does not notify. */
    void setDefaultPreset (Preset&& preset);

    /** Sets the record path (relative to the user application-data folder) and scans the folder it names, if any. */
    void setUserPresetConfigFile (const juce::String& recordPath);

    //==============================================================================
    /**
        Makes the preset current, applies its state, clears the dirty flag,
        notifies presetDirtyStatusChanged then selectedPresetChanged, and
        tells a non-VST3 host that the program changed. The preset must be a
        map entry, the default or the owned external preset; an invalid
        preset is never loaded.
    */
    void loadPreset (const Preset& preset);

    /**
        Loads the preset at this position in key order. Nothing happens when
        the index is out of range, or when the preset at the index is already
        current (no notification either). Program 0 is reachable while a
        preset from outside the map is current.
    */
    void loadPresetFromIndex (int index);

    /** Loads the default preset; nothing when there is none. */
    void loadDefaultPreset();

    /**
        Takes ownership of a preset from outside the map (a file, the project
        state, the clipboard, a preset just saved) and loads it. A missing or
        invalid preset is refused: nothing changes and false is returned, so a
        caller can fall back (the project-state restore loads the default).
    */
    bool loadExternalPreset (std::unique_ptr<Preset> preset);

    //==============================================================================
    [[nodiscard]] const Preset* getCurrentPreset() const noexcept { return currentPreset.get(); }
    [[nodiscard]] const Preset* getDefaultPreset() const noexcept { return defaultPreset.get(); }
    [[nodiscard]] const PresetMap& getPresetMap() const noexcept { return presetMap; }

    /** Any thread. */
    [[nodiscard]] int getNumPresets() const;

    /** The position in key order of the first entry equal to the current preset; 0 when there is none (as the host is told). Any thread. */
    [[nodiscard]] int getCurrentPresetIndex() const;

    /** The same position, or nothing when no preset is current or no entry equals it. Any thread. */
    [[nodiscard]] std::optional<int> findCurrentPresetIndex() const;

    /** The preset at a position in key order, or null. Message thread: the pointer is only good until the next change. */
    [[nodiscard]] const Preset* getPresetAtIndex (int index) const;

    /** The name of the preset at a position in key order; empty outside the list. Any thread. */
    [[nodiscard]] juce::String getPresetNameAtIndex (int index) const;

    /** The current preset as XML, or null when none is current. Any thread. */
    [[nodiscard]] std::unique_ptr<juce::XmlElement> currentPresetToXml() const;

    [[nodiscard]] bool getIsDirty() const noexcept { return isDirty.load(); }

    /** Stores the flag and tells the listeners, whether or not it changed. */
    void setIsDirty (bool shouldBeDirty);

    [[nodiscard]] const juce::String& getUserPresetName() const noexcept { return userPresetVendor; }

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    //==============================================================================
    /**
        The user preset folder named in the record file, read on every call;
        an empty File when the record is missing, is a folder, is empty or
        does not hold an absolute path. The folder may not exist.
    */
    [[nodiscard]] juce::File getUserPresetPath() const;

    /** The record file itself: the record path under the user application-data folder (empty File without a path). */
    [[nodiscard]] juce::File getUserPresetConfigFile() const;

    /**
        Remembers the folder in the record file (its full path as UTF-8,
        without byte-order mark or line end, replacing the record through a
        temporary file) and scans it. A folder with an empty path changes
        nothing. Returns false when the record could not be written.
    */
    bool setUserPresetPath (const juce::File& folder);

    //==============================================================================
    /** Reads one preset file; a "preset_file" inside it is trusted only inside the user preset folder. */
    Preset loadPresetFromFile (const juce::File& file) const;

    /** Rescans the user preset folder: the user's own presets are replaced by those read from it. */
    virtual void loadUserPresetsFromFolder (const juce::File& folder);

    /** Renames the user vendor, re-saving the user's presets under the new name. */
    virtual void setUserPresetName (const juce::String& newName);

    /** The state a new preset stores. */
    virtual std::unique_ptr<juce::XmlElement> savePresetState();

    /** Applies a preset's state (called by every load, after the preset became current). */
    virtual void loadPresetState (const juce::XmlElement* stateXml);

    /** Default: marks a clean preset dirty. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

protected:
    /**
        Re-points the current preset without loading it, sets the dirty flag
        (notifying), then notifies selectedPresetChanged: undo and redo of a
        preset load.
    */
    void restoreCurrentPreset (PresetPtr preset, bool dirty);

    /** The current preset as the shared pointer that keeps it alive. */
    [[nodiscard]] const PresetPtr& getCurrentPresetPtr() const noexcept { return currentPreset; }

    /** Removes the unbroken run of keys from the vendor's base up (the base is made 0 when missing). */
    void removePresetsFromBase (const juce::String& vendor);

    /** The key of the preset when it is a map entry (by identity). */
    [[nodiscard]] std::optional<int> findKeyOf (const Preset& preset) const;

    /** The shared pointer that holds this preset: a map entry, the default or the external preset. */
    [[nodiscard]] PresetPtr findHolderOf (const Preset& preset) const;

    juce::AudioProcessorValueTreeState& vts;
    juce::AudioProcessor& processor;

    /**
        Held while the map, the current, default or external preset, or a
        stored preset's fields change (message thread), and by the readers on
        other threads; never while a preset's state is applied.
    */
    mutable juce::CriticalSection presetsLock;
    PresetMap presetMap;
    std::unordered_map<juce::String, int> vendorBaseIndex;
    juce::String userPresetVendor { PresetIDs::userPresetsName };
    PresetPtr externalPreset;
    PresetPtr currentPreset;
    juce::ListenerList<Listener> listeners;
    std::atomic<bool> isDirty { false };
    PresetPtr defaultPreset;
    juce::String userPresetRecordPath;

private:
    void notify (void (Listener::*callback)());

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
} // namespace ferrox
