#pragma once

#include <thrum/core/PresetManager.h>

#include <memory>
#include <vector>

class ProcessorChain;

/**
    Thrum's preset manager: presets hold the processor graph ("proc_chain").

    It supplies the factory presets compiled into the plug-in and the
    "Default" preset, loads a preset by rebuilding the graph as one undoable
    transaction (a ChangePresetAction followed by the graph's own edit
    actions), rescans the user preset folder for ".ferxpreset" files, moves
    the user's presets when the user vendor is renamed, and says where a
    user preset is stored.

    At construction it loads the factory presets, makes "Default" current and
    loads it, clears the undo history, and scans the folder named in the user
    preset folder record. The Default graph is built before the constructor
    returns, on whichever thread the host constructs the plug-in on: nothing
    else can reach the instance yet, and a rebuild deferred to the message
    thread would land after the load had cleared the dirty flag, marking a
    fresh instance modified and putting the start-up load in the undo history.
*/
class PresetManager : public ferrox::PresetManager
{
public:
    /** The user preset folder record, under the user application-data folder. */
    static constexpr const char* userPresetRecordPath = "FerroxAudio/Thrum/UserPresets.txt";

    PresetManager (juce::AudioProcessorValueTreeState& parameterTree, ProcessorChain* chain);
    ~PresetManager() override;

    /** The factory presets, sorted (presets whose text is empty or invalid are left out). */
    static std::vector<ferrox::Preset> getFactoryPresets();

    /** The "Default" preset, read from its text. */
    static ferrox::Preset getDefaultFactoryPreset();

    /**
        Sorts by vendor, then category, then name; names ascending within a
        category, descending where the category is empty. Exact code-point
        comparisons.
    */
    static void sortPresets (std::vector<ferrox::Preset>& presets);

    /**
        Where a user preset is stored: in the user preset folder, a folder for
        the vendor, one for the category (none when it is empty), and the name
        with ".ferxpreset". Each part is made safe to be one path element
        first (see makePathElement), so no text can lead out of the folder.
        An empty File when there is no user preset folder.
    */
    [[nodiscard]] juce::File getPresetFile (const juce::String& vendor, const juce::String& category, const juce::String& name) const;

    /**
        One path element from a vendor, category or name: control characters
        are dropped, "/" and "\" become "_", surrounding blanks are trimmed, a
        leading "~" (a home folder to JUCE) becomes "_", and a text of only
        dots ("." or "..") has its dots replaced by "_". An empty text stays
        empty.
    */
    static juce::String makePathElement (const juce::String& text);

    /**
        Loads a usable preset as the external preset. A missing or invalid one
        is reported ("Preset Load Failure" / "Unable to load preset!", in the
        component's editor when there is one, always in the log) and changes
        nothing. Returns whether it was loaded.
    */
    bool loadPresetSafe (std::unique_ptr<ferrox::Preset> preset, juce::Component* component);

    /** Parameter changes reach the dirty flag through the graph instead. */
    void parameterChanged (const juce::String&, float) override {}

    /**
        Keeps the factory presets, replaces every other preset by the
        ".ferxpreset" files found below the folder, sorted.
    */
    void loadUserPresetsFromFolder (const juce::File& folder) override;

    /**
        Moves the user's presets to the new vendor: each is written to its
        new file before its old file is deleted, so a failed write loses
        nothing. Factory presets stay, whatever the new name.
    */
    void setUserPresetName (const juce::String& newName) override;

    /** The graph without forwarding slots, marked with this plug-in's version. */
    std::unique_ptr<juce::XmlElement> savePresetState() override;

    /** One undo transaction: a ChangePresetAction, then the graph's rebuild. */
    void loadPresetState (const juce::XmlElement* stateXml) override;

private:
    friend class ChangePresetAction;

    /** Parses the compiled-in texts; getFactoryPresets keeps the result. */
    static std::vector<ferrox::Preset> readFactoryPresets();

    ProcessorChain* procChain = nullptr;

    /** Set while the constructor loads the Default preset. */
    bool constructing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};

/**
    The undo step of a preset load. Its first perform, inside the load,
    remembers the preset being loaded and the dirty flag from before the
    load; every later perform (undo and redo alike) swaps the manager's
    current preset and dirty flag with the remembered ones. The remembered
    preset is held, so it outlives rescans and newer external presets.
*/
class ChangePresetAction : public juce::UndoableAction
{
public:
    explicit ChangePresetAction (PresetManager& presetManager);

    bool perform() override;
    bool undo() override { return perform(); }
    int getSizeInUnits() override { return 500; }

private:
    PresetManager& manager;
    ferrox::PresetManager::PresetPtr rememberedPreset;
    bool rememberedDirty = false;
    bool hasRemembered = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChangePresetAction)
};
