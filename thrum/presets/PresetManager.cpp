/*
 * Keeps compiled-in factory presets and the presets of the user's folder in one map, and turns the
 * processor graph into preset state and back. Construction registers the factory presets and loads
 * the default one before the user preset config file is set. A rescan reads the folder, clears the
 * map of what is not a factory preset and adds the sorted result; changing the user's vendor name
 * re-saves the files and ends in such a rescan. Map entries are erased and renamed under
 * presetsLock, with file access outside it. Loading a preset state opens an undo transaction with
 * a ChangePresetAction, then has the chain load the graph.
 */
#include "PresetManager.h"

#include <thrum/core/gui/ErrorMessageView.h>
#include <thrum/graph/ProcessorChain.h>
#include <thrum/graph/ProcessorChainStateHelper.h>

#include <FactoryPresetTexts.h>

#include <algorithm>

namespace
{
const juce::Identifier stateVersionTag { "state_plugin_version" };

// Vendor decides first, then category, then name. Code-point order puts "Zoo" before "abc", since
// 'Z' is 0x5A and 'a' is 0x61, and an empty category comes before the named ones of its vendor.
bool comesBefore (const ferrox::Preset& a, const ferrox::Preset& b)
{
    // juce::String::compare is a code-point comparison.
    if (a.getVendor() != b.getVendor())
        return a.getVendor().compare (b.getVendor()) < 0;
    if (a.getCategory() != b.getCategory())
        return a.getCategory().compare (b.getCategory()) < 0;
    if (a.getCategory().isEmpty())
        return a.getName().compare (b.getName()) > 0;
    return a.getName().compare (b.getName()) < 0;
}

bool isFactoryPreset (const ferrox::Preset& preset, const std::vector<ferrox::Preset>& factoryPresets)
{
    // Compares by value, not by address: the map's entries and the list handed in are separate
    // objects.
    return std::any_of (factoryPresets.begin(), factoryPresets.end(), [&preset] (const auto& factory) { return factory == preset; });
}

/** Removes the folders that a move left empty, from the file's folder up to (not including) the top folder. */
void removeEmptyFoldersAbove (const juce::File& oldFile, const juce::File& topFolder)
{
    // With a file at top/Vendor/Category, Category is tried first, then Vendor, and the walk ends
    // at top because a folder is not its own child. A file outside the top folder gives no pass at
    // all.
    for (auto folder = oldFile.getParentDirectory(); folder.isAChildOf (topFolder); folder = folder.getParentDirectory())
    {
        // Deleting a folder that still holds anything fails and stops here.
        if (! folder.isDirectory() || folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories) > 0 || ! folder.deleteFile())
            break;
    }
}
} // namespace

//==============================================================================
PresetManager::PresetManager (juce::AudioProcessorValueTreeState& parameterTree, ProcessorChain* chain)
    : ferrox::PresetManager (parameterTree),
      procChain (chain)
{
    addPresets (getFactoryPresets());
    setDefaultPreset (getDefaultFactoryPreset());

    // While this is set, loadPresetState takes loadChainStateNow instead of loadChainState. The
    // default preset has to be set before the load below asks for it.
    constructing = true;
    loadDefaultPreset();
    constructing = false;

    // The start-up load is not the user's to undo.
    if (vts.undoManager != nullptr)
        vts.undoManager->clearUndoHistory();

    setUserPresetConfigFile (userPresetRecordPath);
}

PresetManager::~PresetManager() = default;

//==============================================================================
std::vector<ferrox::Preset> PresetManager::getFactoryPresets()
{
    // The texts are compiled in: read once per process. Every instance gets
    // copies that share the states read here.
    static const auto factoryPresets = readFactoryPresets();
    // Initialising a function-local static is thread-safe, so instances constructed at the same
    // time still share a single read.
    return factoryPresets;
}

ferrox::Preset PresetManager::getDefaultFactoryPreset()
{
    static const ferrox::Preset defaultPreset { FactoryPresetTexts::Default_ferxpreset,
                                                (size_t) FactoryPresetTexts::Default_ferxpresetSize };
    return defaultPreset;
}

std::vector<ferrox::Preset> PresetManager::readFactoryPresets()
{
    std::vector<ferrox::Preset> presets;
    for (int i = 0; i < FactoryPresetTexts::namedResourceListSize; ++i)
    {
        int size = 0;
        const auto* data = FactoryPresetTexts::getNamedResource (FactoryPresetTexts::namedResourceList[i], size);

        // A design whose processors are not all built yet has an empty text.
        if (data == nullptr || size == 0)
            continue;

        ferrox::Preset preset { data, (size_t) size };
        // An invalid text stops a debug build here; a release build leaves that preset out and
        // carries on.
        jassert (preset.isValid());
        if (preset.isValid())
            presets.push_back (std::move (preset));
    }

    sortPresets (presets);
    return presets;
}

void PresetManager::sortPresets (std::vector<ferrox::Preset>& presets)
{
    // Stable, so presets with equal vendor, category and name keep the order they came in.
    std::stable_sort (presets.begin(), presets.end(), comesBefore);
}

//==============================================================================
juce::String PresetManager::makePathElement (const juce::String& text)
{
    // Makes one folder or file name out of free text, so that it cannot add path levels: "a/b"
    // gives "a_b". The result can be empty, which callers have to handle.
    juce::String element;
    for (auto character : text)
    {
        if (character < 0x20 || character == 0x7f)
            continue;
        element += (character == '/' || character == '\\') ? juce::juce_wchar ('_') : character;
    }

    // Trimmed after the control characters are gone and before the first character is tested, so "
    // ~x" is seen as "~x" and becomes "_x". JUCE can take a path starting with '~' as absolute,
    // which would leave the parent folder.
    element = element.trim();
    if (element.startsWithChar ('~'))
        element = "_" + element.substring (1);
    // "." and ".." would resolve to the folder itself or its parent; ".." becomes "__".
    if (element.isNotEmpty() && element.containsOnly ("."))
        element = element.replaceCharacter ('.', '_');
    return element;
}

juce::File PresetManager::getPresetFile (const juce::String& vendor, const juce::String& category, const juce::String& name) const
{
    // Without a user folder the result is an empty File, which setUserPresetName tests for before
    // it writes.
    const auto userFolder = getUserPresetPath();
    if (userFolder == juce::File())
        return {};

    auto vendorElement = makePathElement (vendor);
    auto nameElement = makePathElement (name);
    // Vendor and name need a path element each, so an empty one becomes "_". An empty category
    // simply drops its folder level.
    if (vendorElement.isEmpty())
        vendorElement = "_";
    if (nameElement.isEmpty())
        nameElement = "_";

    auto folder = userFolder.getChildFile (vendorElement);
    if (const auto categoryElement = makePathElement (category); categoryElement.isNotEmpty())
        folder = folder.getChildFile (categoryElement);
    return folder.getChildFile (nameElement + ferrox::PresetIDs::presetFileExtension);
}

//==============================================================================
bool PresetManager::loadPresetSafe (std::unique_ptr<ferrox::Preset> preset, juce::Component* component)
{
    // A valid preset is handed over with its ownership, and the result is that of
    // loadExternalPreset. Null and invalid ones end in the message box and false.
    if (preset != nullptr && preset->isValid())
        return loadExternalPreset (std::move (preset));

    ErrorMessageView::showErrorMessage ("Preset Load Failure", "Unable to load preset!", "OK", component);
    return false;
}

void PresetManager::loadUserPresetsFromFolder (const juce::File& folder)
{
    // The files are read before the map is touched, so the lock is not held during disk access.
    // The search includes subfolders, where getPresetFile puts vendors and categories.
    std::vector<ferrox::Preset> presets;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*" + ferrox::PresetIDs::presetFileExtension))
        if (auto preset = loadPresetFromFile (file); preset.isValid())
            presets.push_back (std::move (preset));

    const auto factoryPresets = getFactoryPresets();
    {
        const juce::ScopedLock lock (presetsLock);
        for (auto entry = presetMap.begin(); entry != presetMap.end();)
        {
            if (isFactoryPreset (*entry->second, factoryPresets))
                ++entry;
            else
                entry = presetMap.erase (entry);
        }
    }
    removePresetsFromBase (userPresetVendor);

    // The folder search promises no particular order, so the presets are sorted before they are
    // added.
    sortPresets (presets);
    addPresets (std::move (presets));
}

void PresetManager::setUserPresetName (const juce::String& name)
{
    if (name == userPresetVendor)
        return;

    // An empty name selects the default vendor, which may already be the current one; the steps
    // below also have to hold when old and new name are equal.
    const auto newName = name.isEmpty() ? ferrox::PresetIDs::userPresetsName : name;
    const auto userFolder = getUserPresetPath();

    if (const auto base = vendorBaseIndex.find (userPresetVendor); base != vendorBaseIndex.end())
    {
        // Visits consecutive keys from the vendor's base index; the first key without an entry
        // ends the walk.
        for (auto key = base->second;; ++key)
        {
            const auto entry = presetMap.find (key);
            if (entry == presetMap.end())
                break;

            auto& preset = *entry->second;
            const auto oldFile = preset.getPresetFile();
            {
                const juce::ScopedLock lock (presetsLock);
                preset.setVendor (newName);
            }

            // The new file first; the old one goes only once the new one is
            // written, and only when it is a preset file of the user folder.
            const auto newFile = getPresetFile (newName, preset.getCategory(), preset.getName());
            // Tested left to right: an empty path or a failed write leaves the old file alone.
            // Vendors "A/B" and "A_B" share one path, and there deleting the old file would delete
            // the one just written.
            if (newFile != juce::File() && preset.toFile (newFile) && oldFile != newFile && ferrox::isPresetFileInsideFolder (oldFile, userFolder))
            {
                oldFile.deleteFile();
                removeEmptyFoldersAbove (oldFile, userFolder);
            }
        }
    }

    // The re-saved presets come back with the rescan; factory presets stay
    // even when the new name is a factory vendor's.
    const auto factoryPresets = getFactoryPresets();
    {
        const juce::ScopedLock lock (presetsLock);
        for (auto entry = presetMap.begin(); entry != presetMap.end();)
        {
            if (entry->second->getVendor() == newName && ! isFactoryPreset (*entry->second, factoryPresets))
                entry = presetMap.erase (entry);
            else
                ++entry;
        }
    }

    // Erased before the new entry is made: with equal names the reverse order would remove the
    // index just stored. The vendor name must also be updated before the rescan, which passes it
    // to removePresetsFromBase.
    vendorBaseIndex.erase (userPresetVendor);
    vendorBaseIndex[newName] = userPresetsBaseIndex;
    userPresetVendor = newName;

    loadUserPresetsFromFolder (getUserPresetPath());
}

//==============================================================================
std::unique_ptr<juce::XmlElement> PresetManager::savePresetState()
{
    if (procChain == nullptr)
        return {};

    // Null without a chain, and also when the chain yields no state; the version attribute is set
    // only on a state that exists.
    auto xml = procChain->getStateHelper().saveChainState (true);
    if (xml != nullptr)
        xml->setAttribute (stateVersionTag, ferrox::currentPluginVersion.toString());
    return xml;
}

void PresetManager::loadPresetState (const juce::XmlElement* stateXml)
{
    if (const auto* current = getCurrentPreset())
        juce::Logger::writeToLog ("Loading preset: " + current->getName());

    // UndoManager takes ownership of the action and performs it at once. This comes before the
    // null check below, so a load without a state still records the preset change.
    if (auto* undoManager = vts.undoManager)
    {
        undoManager->beginNewTransaction();
        undoManager->perform (new ChangePresetAction (*this));
    }

    if (stateXml == nullptr || procChain == nullptr)
        return;

    // On the message thread the rebuild's actions join the transaction just
    // opened, so one undo reverts the whole load.
    const auto version = ferrox::readStateVersion (*stateXml);
    if (constructing)
        procChain->getStateHelper().loadChainStateNow (*stateXml, version, true, nullptr);
    else
        procChain->getStateHelper().loadChainState (stateXml, version, true);
}

//==============================================================================
ChangePresetAction::ChangePresetAction (PresetManager& presetManager)
    : manager (presetManager)
{
}

bool ChangePresetAction::perform()
{
    // The first call only records the current preset and its dirty mark. Returning false when
    // there is no preset makes UndoManager discard the action.
    if (! hasRemembered)
    {
        hasRemembered = true;
        rememberedPreset = manager.getCurrentPresetPtr();
        rememberedDirty = manager.getIsDirty();
        return rememberedPreset != nullptr;
    }

    // Later calls swap the remembered and current presets. With A remembered and B current, one
    // call makes A current and remembers B, and the next reverses that. The current pair must be
    // read before restoreCurrentPreset replaces it.
    auto previousPreset = manager.getCurrentPresetPtr();
    const auto previousDirty = manager.getIsDirty();
    manager.restoreCurrentPreset (std::move (rememberedPreset), rememberedDirty);
    rememberedPreset = std::move (previousPreset);
    rememberedDirty = previousDirty;
    return true;
}
