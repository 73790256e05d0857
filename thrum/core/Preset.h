#pragma once

#include <thrum/core/Version.h>

#include <juce_core/juce_core.h>

#include <memory>

namespace ferrox
{
/** Names of the preset format and of the preset inside the project state. */
namespace PresetIDs
{
    extern const juce::Identifier presetTag;      // "Preset"
    extern const juce::Identifier nameTag;        // "name"
    extern const juce::Identifier pluginTag;      // "plugin"
    extern const juce::Identifier vendorTag;      // "vendor"
    extern const juce::Identifier categoryTag;    // "category"
    extern const juce::Identifier versionTag;     // "version"
    extern const juce::Identifier presetFileTag;  // "preset_file"
    extern const juce::Identifier extraInfoTag;   // "extra_info"
    extern const juce::Identifier presetStateTag; // "Preset_State"
    extern const juce::Identifier presetDirtyTag; // "preset_dirty"

    /** The vendor of the presets the user saves, until the user names another. */
    extern const juce::String userPresetsName; // "User"

    /** The value of "plugin" that every preset of this plug-in carries. */
    extern const juce::String pluginName; // "Thrum"

    /** The extension of preset files, with its dot. */
    extern const juce::String presetFileExtension; // ".ferxpreset"
} // namespace PresetIDs

/**
    One preset: name, vendor, category, the plug-in version that made it, the
    file it lives in, a free-form "extra_info" element carried from file to
    file, and the state element it restores (in Thrum the graph element).

    One XML form (root "Preset") serves preset files, the embedded factory
    presets, the project state, the clipboard and host requests; every writer
    goes through toXml and every reader through the constructors.

    A preset is valid exactly when it holds a state element; invalid presets
    are never stored in a preset list and never written. Presets are
    identified by equality (the file does not count). Copies share the state
    element, which nothing changes once it is read, so that a list read once
    (the factory presets) can be handed to every instance without a deep copy.
*/
class Preset
{
public:
    /**
        A new preset of the current plug-in version, holding a deep copy of
        the state.
    */
    Preset (const juce::String& presetName,
            const juce::String& presetVendor,
            const juce::XmlElement& stateXml,
            const juce::String& presetCategory = {},
            const juce::File& presetFile = {});

    /**
        Reads a preset file. The file read becomes the preset's file, unless
        the preset's own "preset_file" names a trusted file (see trustedFolder
        below).

        A "preset_file" inside the text is trusted only when it is an absolute
        path to an existing ".ferxpreset" file inside trustedFolder (the user
        preset folder); with no folder given it is never trusted. Text from
        elsewhere must not decide which file a later rename, resave or delete
        touches.
    */
    explicit Preset (const juce::File& presetFile, const juce::File& trustedFolder = {});

    /** Reads the preset element (may be null): the project state's preset, a pasted preset. */
    explicit Preset (const juce::XmlElement* presetXml, const juce::File& trustedFolder = {});

    /** Reads a preset from UTF-8 text of exactly that many bytes: the compiled-in factory presets. */
    Preset (const void* presetData, size_t presetDataSize, const juce::File& trustedFolder = {});

    Preset (const Preset&);
    Preset& operator= (const Preset&);
    Preset (Preset&&) noexcept;
    Preset& operator= (Preset&&) noexcept;
    ~Preset();

    [[nodiscard]] bool isValid() const noexcept { return state != nullptr; }

    /** The preset element, or null for an invalid preset. */
    [[nodiscard]] std::unique_ptr<juce::XmlElement> toXml() const;

    /**
        Makes the file the preset's file and writes the preset there. The text
        goes to a temporary file beside the target, which replaces the target
        only once it has been written in full, so a failed write leaves the
        previous file as it was. Returns false, and writes nothing, for an
        invalid preset, or when the folder cannot be made or the file cannot
        be written in full.
    */
    bool toFile (const juce::File& presetFile);

    /**
        Same name, vendor, category and version, equivalent state and extra
        information (attribute order ignored). Never true for an invalid preset.
    */
    bool operator== (const Preset& other) const;
    bool operator!= (const Preset& other) const { return ! operator== (other); }

    [[nodiscard]] const juce::String& getName() const noexcept { return name; }
    [[nodiscard]] const juce::String& getVendor() const noexcept { return vendor; }
    [[nodiscard]] const juce::String& getCategory() const noexcept { return category; }
    [[nodiscard]] const Version& getVersion() const noexcept { return version; }
    [[nodiscard]] const juce::File& getPresetFile() const noexcept { return file; }
    [[nodiscard]] const juce::XmlElement* getState() const noexcept { return state.get(); }
    [[nodiscard]] const juce::XmlElement& getExtraInfo() const noexcept { return extraInfo; }

    void setVendor (const juce::String& newVendor) { vendor = newVendor; }
    void setPresetFile (const juce::File& newFile) { file = newFile; }

private:
    void initialise (const juce::XmlElement* xml, const juce::File& trustedFolder);

    juce::XmlElement extraInfo { PresetIDs::extraInfoTag };
    juce::String name;
    juce::String vendor;
    juce::String category;
    Version version;
    std::shared_ptr<const juce::XmlElement> state;
    juce::File file;

    JUCE_LEAK_DETECTOR (Preset)
};

/**
    Whether a path may be a user preset's file: an absolute path to a
    ".ferxpreset" file strictly inside the folder. Paths with ".." are
    resolved before the check.
*/
bool isPresetFileInsideFolder (const juce::File& presetFile, const juce::File& folder);
} // namespace ferrox
