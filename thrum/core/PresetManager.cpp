/*
 * Keeps the list of presets, tracks which one is current and moves preset state in and out of the
 * parameter tree. Presets live in presetMap under integer keys, where a vendor's presets start at
 * its base in vendorBaseIndex and take the next free key. The current, default and external
 * presets are shared pointers, so a preset dropped from the map survives while one of them holds
 * it. Loading finds the owner by address, makes it current, replaces the tree's state and then
 * tells the listeners; later parameter changes mark it dirty. presetsLock guards changes to the
 * map and these pointers against the locked readers.
 */
#include "PresetManager.h"

namespace ferrox
{
// Listens to each ranged parameter so that a change reaches parameterChanged, and registers the
// user vendor's base before presets can be added. The destructor walks the same list to
// unregister.
PresetManager::PresetManager (juce::AudioProcessorValueTreeState& parameterTree)
    : vts (parameterTree),
      processor (parameterTree.processor)
{
    for (auto* param : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            vts.addParameterListener (ranged->paramID, this);

    vendorBaseIndex[userPresetVendor] = userPresetsBaseIndex;
}

PresetManager::~PresetManager()
{
    for (auto* param : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            vts.removeParameterListener (ranged->paramID, this);
}

//==============================================================================
const Preset* PresetManager::addPreset (Preset&& preset)
{
    if (! preset.isValid())
        return nullptr;

    // Starts at the vendor's base, or at 0 for a vendor without one, and walks to the first free
    // key. If the base is 0 and keys 0, 1 and 2 are taken, the new preset gets 3.
    const auto base = vendorBaseIndex.find (preset.getVendor());
    auto key = base != vendorBaseIndex.end() ? base->second : 0;
    while (presetMap.count (key) > 0)
        ++key;

    // The preset sits in its own shared allocation, so the returned address stays the same however
    // the map changes, for as long as an owner remains.
    auto stored = std::make_shared<Preset> (std::move (preset));
    auto* result = stored.get();
    const juce::ScopedLock lock (presetsLock);
    presetMap.emplace (key, std::move (stored));
    return result;
}

void PresetManager::addPresets (std::vector<Preset>&& presets)
{
    // Invalid presets are dropped by addPreset, and listeners hear once about the whole batch
    // rather than once per preset.
    for (auto& preset : presets)
        addPreset (std::move (preset));
    presets.clear();

    notify (&Listener::presetListUpdated);
}

void PresetManager::setDefaultPreset (Preset&& preset)
{
    // An equal preset already in the map becomes the default, which avoids listing it twice.
    for (const auto& [key, entry] : presetMap)
    {
        if (*entry == preset)
        {
            const juce::ScopedLock lock (presetsLock);
            defaultPreset = entry;
            return;
        }
    }

    if (const auto* added = addPreset (std::move (preset)))
    {
        // addPreset returns a plain pointer; this finds the shared owner, so the default stays
        // alive if the map later drops the entry.
        auto holder = findHolderOf (*added);
        const juce::ScopedLock lock (presetsLock);
        defaultPreset = std::move (holder);
    }
}

void PresetManager::setUserPresetConfigFile (const juce::String& recordPath)
{
    userPresetRecordPath = recordPath;

    // Without a usable record the path is an empty file, which is not a directory, so nothing is
    // loaded.
    const auto folder = getUserPresetPath();
    if (folder.isDirectory())
        loadUserPresetsFromFolder (folder);
}

//==============================================================================
void PresetManager::loadPreset (const Preset& preset)
{
    // The lookup goes by address, so an equal copy of a held preset is not accepted. The owner
    // found here also keeps the preset alive while currentPreset is replaced.
    auto holder = findHolderOf (preset);
    jassert (holder != nullptr); // only presets this manager holds can be loaded
    if (holder == nullptr || ! holder->isValid())
        return;

    {
        const juce::ScopedLock lock (presetsLock);
        currentPreset = std::move (holder);
    }
    // Replacing the state can change parameters and so call parameterChanged, which sets the dirty
    // flag. Clearing the flag has to come afterwards, or a freshly loaded preset would show as
    // edited.
    loadPresetState (currentPreset->getState());

    isDirty = false;
    notify (&Listener::presetDirtyStatusChanged);
    notify (&Listener::selectedPresetChanged);

    if (processor.wrapperType != juce::AudioProcessor::wrapperType_VST3)
        processor.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withProgramChanged (true));
}

void PresetManager::loadPresetFromIndex (int index)
{
    if (index < 0 || index >= getNumPresets())
        return;

    // Only a preset of the map counts as the current program: while a preset
    // from outside the map is current, every program (0 included) loads.
    if (currentPreset != nullptr && findCurrentPresetIndex() == index)
        return;

    if (const auto* preset = getPresetAtIndex (index))
        loadPreset (*preset);
}

void PresetManager::loadDefaultPreset()
{
    if (defaultPreset != nullptr)
        loadPreset (*defaultPreset);
}

bool PresetManager::loadExternalPreset (std::unique_ptr<Preset> preset)
{
    if (preset == nullptr || ! preset->isValid())
        return false;

    // The previous external preset lives on while it is current or an undo
    // step remembers it.
    {
        const juce::ScopedLock lock (presetsLock);
        // Has to be stored before loadPreset is called, because findHolderOf looks for the
        // preset's address among the held pointers.
        externalPreset = std::shared_ptr<Preset> (std::move (preset));
    }
    loadPreset (*externalPreset);
    return true;
}

//==============================================================================
int PresetManager::getNumPresets() const
{
    const juce::ScopedLock lock (presetsLock);
    return (int) presetMap.size();
}

// Matches by equality, so an external preset that equals a map entry counts as that entry, and of
// several equal entries the first is reported. The result is empty both when nothing is current
// and when the current preset is not in the map.
std::optional<int> PresetManager::findCurrentPresetIndex() const
{
    const juce::ScopedLock lock (presetsLock);
    if (currentPreset == nullptr)
        return std::nullopt;

    int index = 0;
    for (const auto& [key, entry] : presetMap)
    {
        if (*entry == *currentPreset)
            return index;
        ++index;
    }
    return std::nullopt;
}

// Folds "none" into 0, so callers that must tell it from the first program use
// findCurrentPresetIndex, as loadPresetFromIndex does.
int PresetManager::getCurrentPresetIndex() const
{
    return findCurrentPresetIndex().value_or (0);
}

const Preset* PresetManager::getPresetAtIndex (int index) const
{
    const juce::ScopedLock lock (presetsLock);
    if (index < 0 || index >= (int) presetMap.size())
        return nullptr;
    // The index is a position in the map's iteration order, not a key: keys may have gaps between
    // vendors, indices have none.
    return std::next (presetMap.begin(), index)->second.get();
}

juce::String PresetManager::getPresetNameAtIndex (int index) const
{
    // JUCE's critical section may be entered again by the same thread, so the nested lock in
    // getPresetAtIndex is fine; the outer one holds until the name has been copied.
    const juce::ScopedLock lock (presetsLock);
    const auto* preset = getPresetAtIndex (index);
    return preset != nullptr ? preset->getName() : juce::String();
}

std::unique_ptr<juce::XmlElement> PresetManager::currentPresetToXml() const
{
    const juce::ScopedLock lock (presetsLock);
    return currentPreset != nullptr ? currentPreset->toXml() : nullptr;
}

void PresetManager::setIsDirty (bool shouldBeDirty)
{
    isDirty = shouldBeDirty;
    notify (&Listener::presetDirtyStatusChanged);
}

// Changes only which preset counts as current and its dirty flag; the parameter state is left
// alone. A null preset leaves none current.
void PresetManager::restoreCurrentPreset (PresetPtr preset, bool dirty)
{
    {
        const juce::ScopedLock lock (presetsLock);
        currentPreset = std::move (preset);
    }
    setIsDirty (dirty);
    notify (&Listener::selectedPresetChanged);
}

//==============================================================================
juce::File PresetManager::getUserPresetConfigFile() const
{
    if (userPresetRecordPath.isEmpty())
        return {};
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile (userPresetRecordPath);
}

juce::File PresetManager::getUserPresetPath() const
{
    const auto record = getUserPresetConfigFile();
    if (record == juce::File() || ! record.existsAsFile())
        return {};

    // The record holds the bare path and nothing else; setUserPresetPath writes it without a
    // byte-order mark or line end.
    const auto path = record.loadFileAsString();
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return {};
    return juce::File (path);
}

bool PresetManager::setUserPresetPath (const juce::File& folder)
{
    const auto path = folder.getFullPathName();
    const auto record = getUserPresetConfigFile();
    if (path.isEmpty() || record == juce::File())
        return false;

    // Written through a temporary file beside the record: the old record
    // stays until the new one is complete.
    if (! record.getParentDirectory().createDirectory() || ! record.replaceWithText (path, false, false, "\r\n"))
        return false;

    loadUserPresetsFromFolder (folder);
    return true;
}

//==============================================================================
Preset PresetManager::loadPresetFromFile (const juce::File& file) const
{
    return Preset { file, getUserPresetPath() };
}

void PresetManager::removePresetsFromBase (const juce::String& vendor)
{
    auto [base, inserted] = vendorBaseIndex.try_emplace (vendor, 0);
    juce::ignoreUnused (inserted);
    const juce::ScopedLock lock (presetsLock);
    // Erases a run of neighbouring keys and stops at the first gap: with base, base + 1 and base +
    // 2 present, the fourth erase returns 0 and ends the loop. This relies on addPreset filling
    // keys without leaving holes.
    for (auto key = base->second; presetMap.erase (key) > 0; ++key)
    {
    }
}

void PresetManager::loadUserPresetsFromFolder (const juce::File& folder)
{
    std::vector<Preset> presets;
    // Subfolders are searched too and no extension is filtered; files that do not hold a preset
    // come out invalid and are dropped in addPreset.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*"))
        presets.push_back (loadPresetFromFile (file));

    // The old run has to go before the new one is added, otherwise the reloaded presets would take
    // the keys behind it and appear twice.
    removePresetsFromBase (userPresetVendor);
    addPresets (std::move (presets));
}

void PresetManager::setUserPresetName (const juce::String& name)
{
    if (name == userPresetVendor)
        return;

    const auto newName = name.isEmpty() ? PresetIDs::userPresetsName : name;
    const auto userFolder = getUserPresetPath();

    if (const auto base = vendorBaseIndex.find (userPresetVendor); base != vendorBaseIndex.end())
    {
        for (auto key = base->second;; ++key)
        {
            const auto entry = presetMap.find (key);
            if (entry == presetMap.end())
                break;

            auto& preset = *entry->second;
            {
                const juce::ScopedLock lock (presetsLock);
                // Equality compares vendors, so the change is made under the lock that
                // findCurrentPresetIndex holds while comparing.
                preset.setVendor (newName);
            }

            // Only files of the user preset folder are ever rewritten.
            const auto file = preset.getPresetFile();
            if (isPresetFileInsideFolder (file, userFolder))
                preset.toFile (file);
        }
    }

    // The base moves to the new name before the reload, which looks it up there both to erase the
    // old run and to place the presets read back. Those are placed by the vendor in their text, so
    // the files are rewritten first.
    vendorBaseIndex.erase (userPresetVendor);
    userPresetVendor = newName;
    vendorBaseIndex[newName] = userPresetsBaseIndex;

    loadUserPresetsFromFolder (getUserPresetPath());
}

std::unique_ptr<juce::XmlElement> PresetManager::savePresetState()
{
    auto xml = vts.copyState().createXml();
    if (xml == nullptr)
        return {};

    // Works on the XML copy, not the live tree. Removing a child deletes it, so its successor is
    // fetched beforehand.
    for (auto* child = xml->getFirstChildElement(); child != nullptr;)
    {
        auto* next = child->getNextElement();
        if (child->getTagName().equalsIgnoreCase (PresetIDs::presetStateTag.toString()))
            xml->removeChildElement (child, true);
        child = next;
    }
    return xml;
}

void PresetManager::loadPresetState (const juce::XmlElement* stateXml)
{
    if (stateXml == nullptr)
        return;

    // Under the tree's lock; the tree's undo history is cleared with it.
    vts.replaceState (juce::ValueTree::fromXml (*stateXml));
}

void PresetManager::parameterChanged (const juce::String&, float)
{
    // Only the first change after a load notifies; further changes find the flag already set.
    if (! isDirty)
        setIsDirty (true);
}

//==============================================================================
void PresetManager::notify (void (Listener::*callback)())
{
    // GCC 12 mistakes JUCE's iterator, which unlinks itself before the call
    // returns, for a dangling pointer.
#if defined(__GNUC__) && ! defined(__clang__)
    #pragma GCC diagnostic push
    #pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
    listeners.call (callback);
#if defined(__GNUC__) && ! defined(__clang__)
    #pragma GCC diagnostic pop
#endif
}

std::optional<int> PresetManager::findKeyOf (const Preset& preset) const
{
    for (const auto& [key, entry] : presetMap)
        if (entry.get() == &preset)
            return key;
    return std::nullopt;
}

// The three pointers are tried before the map because their preset may not be in it: an external
// one never has to be, and a rescan can drop the current one. The result is empty when nothing
// here owns that address.
PresetManager::PresetPtr PresetManager::findHolderOf (const Preset& preset) const
{
    for (const auto* holder : { &currentPreset, &defaultPreset, &externalPreset })
        if (holder->get() == &preset)
            return *holder;

    if (const auto key = findKeyOf (preset))
        return presetMap.at (*key);
    return {};
}
} // namespace ferrox
