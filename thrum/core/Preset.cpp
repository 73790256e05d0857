/*
 * Turns presets into XML and back, and writes them to disk. The reading constructors hand their
 * element to initialise, which stops at the first failed check; state is filled last, so its
 * presence alone marks a complete read. toXml is the counterpart that toFile uses to produce the
 * text it saves, and it refuses a preset without state. Attribute names and child order are
 * therefore shared between initialise and toXml and have to change together.
 */
#include "Preset.h"

#include <thrum/core/state/StateXml.h>

namespace ferrox
{
namespace PresetIDs
{
    const juce::Identifier presetTag { "Preset" };
    const juce::Identifier nameTag { "name" };
    const juce::Identifier pluginTag { "plugin" };
    const juce::Identifier vendorTag { "vendor" };
    const juce::Identifier categoryTag { "category" };
    const juce::Identifier versionTag { "version" };
    const juce::Identifier presetFileTag { "preset_file" };
    const juce::Identifier extraInfoTag { "extra_info" };
    const juce::Identifier presetStateTag { "Preset_State" };
    const juce::Identifier presetDirtyTag { "preset_dirty" };
    const juce::String userPresetsName { "User" };
    const juce::String pluginName { "Thrum" };
    const juce::String presetFileExtension { ".ferxpreset" };
} // namespace PresetIDs

namespace
{
/** Preset files come from outside: their text is checked before JUCE's parser reads it. */
std::unique_ptr<juce::XmlElement> parseDocument (const juce::String& text)
{
    return parseStateXmlText (text);
}
} // namespace

// Compares paths only and never looks at the disk, so callers that need an existing file test that
// themselves. With the folder /presets, /presets/bass/a.ferxpreset passes at any depth, while
// /presets itself and /other/a.ferxpreset do not.
bool isPresetFileInsideFolder (const juce::File& presetFile, const juce::File& folder)
{
    if (folder == juce::File() || presetFile == juce::File())
        return false;
    return presetFile.hasFileExtension (PresetIDs::presetFileExtension) && presetFile.isAChildOf (folder);
}

//==============================================================================
Preset::Preset (const juce::String& presetName,
                const juce::String& presetVendor,
                const juce::XmlElement& stateXml,
                const juce::String& presetCategory,
                const juce::File& presetFile)
    : name (presetName),
      vendor (presetVendor),
      category (presetCategory),
      version (currentPluginVersion),
      state (std::make_unique<juce::XmlElement> (stateXml)),
      file (presetFile)
{
}

// Sets file before the text is read, so the path just opened stays in place when initialise does
// not accept the one in the text.
Preset::Preset (const juce::File& presetFile, const juce::File& trustedFolder)
    : version (currentPluginVersion),
      file (presetFile)
{
    const auto xml = parseDocument (presetFile.loadFileAsString());
    initialise (xml.get(), trustedFolder);
}

Preset::Preset (const juce::XmlElement* presetXml, const juce::File& trustedFolder)
    : version (currentPluginVersion)
{
    initialise (presetXml, trustedFolder);
}

Preset::Preset (const void* presetData, size_t presetDataSize, const juce::File& trustedFolder)
    : version (currentPluginVersion)
{
    if (presetData == nullptr)
        return;
    // The byte count bounds the read, so the data needs no terminating zero.
    const auto xml = parseDocument (juce::String::fromUTF8 (static_cast<const char*> (presetData), (int) presetDataSize));
    initialise (xml.get(), trustedFolder);
}

// Copying duplicates extraInfo in full but only adds an owner to state. A moved-from preset has
// lost its state and is invalid.
Preset::Preset (const Preset&) = default;
Preset& Preset::operator= (const Preset&) = default;
Preset::Preset (Preset&&) noexcept = default;
Preset& Preset::operator= (Preset&&) noexcept = default;
Preset::~Preset() = default;

//==============================================================================
void Preset::initialise (const juce::XmlElement* xml, const juce::File& trustedFolder)
{
    // Each check ends the reading at once, leaving the preset without state.
    if (xml == nullptr || xml->getTagName() != PresetIDs::presetTag.toString())
        return;

    // Fields are assigned as they are read, so an invalid preset may still carry a name or vendor;
    // only isValid tells whether they mean anything.
    name = xml->getStringAttribute (PresetIDs::nameTag);
    if (name.isEmpty())
        return;

    if (xml->getStringAttribute (PresetIDs::pluginTag) != PresetIDs::pluginName)
        return;

    vendor = xml->getStringAttribute (PresetIDs::vendorTag);
    if (vendor.isEmpty())
        return;

    // Unlike name and vendor, an empty category is accepted.
    category = xml->getStringAttribute (PresetIDs::categoryTag);

    const auto versionText = xml->getStringAttribute (PresetIDs::versionTag);
    if (versionText.isEmpty())
        return;
    version = Version (versionText);

    // The file the text says it came from: only a user preset file counts.
    const auto filePath = xml->getStringAttribute (PresetIDs::presetFileTag);
    // juce::File expects an absolute path, so this test comes before claimed is built.
    if (filePath.isNotEmpty() && juce::File::isAbsolutePath (filePath))
    {
        const juce::File claimed (filePath);
        if (claimed.existsAsFile() && isPresetFileInsideFolder (claimed, trustedFolder))
            file = claimed;
    }

    // The first match in any letter case wins; without one, extraInfo stays the empty element it
    // was initialised with.
    for (auto* child : xml->getChildIterator())
    {
        if (! child->isTextElement() && child->getTagName().equalsIgnoreCase (PresetIDs::extraInfoTag.toString()))
        {
            extraInfo = *child;
            break;
        }
    }

    // Stray text inside the root is not an element and is never the state.
    for (auto* child : xml->getChildIterator())
    {
        // The state is recognised by position, not by tag: it is the first real element, which is
        // why toXml adds it ahead of extraInfo.
        if (! child->isTextElement())
        {
            state = std::make_unique<juce::XmlElement> (*child);
            break;
        }
    }
}

std::unique_ptr<juce::XmlElement> Preset::toXml() const
{
    if (! isValid())
        return {};

    auto xml = std::make_unique<juce::XmlElement> (PresetIDs::presetTag);
    xml->setAttribute (PresetIDs::nameTag, name);
    xml->setAttribute (PresetIDs::pluginTag, PresetIDs::pluginName);
    xml->setAttribute (PresetIDs::vendorTag, vendor);
    xml->setAttribute (PresetIDs::categoryTag, category);
    xml->setAttribute (PresetIDs::versionTag, juce::String (version.major) + "." + juce::String (version.minor) + "." + juce::String (version.patch));
    // An empty attribute stands for no file, and initialise skips it when reading back.
    xml->setAttribute (PresetIDs::presetFileTag, file == juce::File() ? juce::String() : file.getFullPathName());
    // The parent takes ownership of its children, so both are added as copies; the shared state
    // has to stay with the preset.
    xml->addChildElement (new juce::XmlElement (*state));
    xml->addChildElement (new juce::XmlElement (extraInfo));
    return xml;
}

bool Preset::toFile (const juce::File& presetFile)
{
    // Set before toXml runs so that the saved "preset_file" names the new location. It stays set
    // even if a later step returns false.
    file = presetFile;

    const auto xml = toXml();
    if (xml == nullptr || presetFile == juce::File())
        return false;

    if (! presetFile.getParentDirectory().createDirectory())
        return false;

    // XML declaration with "UTF-8", lines wrapped at 60 columns, CR LF line ends.
    juce::MemoryOutputStream text;
    xml->writeTo (text, juce::XmlElement::TextFormat());

    // The old file stays until the new text is on disk in full: a short write
    // (a full disk, a file size limit) must not replace it with a stump.
    juce::TemporaryFile temporary (presetFile);
    {
        // The inner scope closes the stream before the size is checked and the file is moved over
        // the target.
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk())
            return false;
        if (! out.write (text.getData(), text.getDataSize()))
            return false;
        // Writes are buffered, so an error may show only once the buffer has been flushed.
        out.flush();
        if (out.getStatus().failed())
            return false;
    }

    if (temporary.getFile().getSize() != (juce::int64) text.getDataSize())
        return false;

    return temporary.overwriteTargetFileWithTemporary();
}

bool Preset::operator== (const Preset& other) const
{
    // An invalid preset is not equal even to itself, and this check also protects the use of state
    // below. An invalid other needs no check, since isEquivalentTo returns false for null.
    if (! isValid())
        return false;

    return name == other.name
           && vendor == other.vendor
           && category == other.category
           && version == other.version
           && state->isEquivalentTo (other.state.get(), true)
           && extraInfo.isEquivalentTo (&other.extraInfo, true);
}
} // namespace ferrox
