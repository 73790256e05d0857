/*
 * Tests how the preset manager stores, numbers, selects and reloads presets, and how a plugin
 * offers them to the host as programs. Most tests use RecordingManager, which notes the preset it
 * is told to apply, together with ListenerLog, which notes notifications in order, so both effects
 * can be compared exactly. Keys and indexes are different things here: a key is the number a
 * preset is stored under, an index its position in key order. User presets also pass through real
 * files in a temporary folder, and a small record file remembers which folder that is. The
 * PresetManagerDefaults test uses the plain manager, since the recording one never touches the
 * parameter tree.
 */
#include <thrum/core/PresetManager.h>

#include <support/PresetTestPlugin.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
using ferrox::Preset;

using PresetPlugin = ferrox::test::PresetTestPlugin;

/** Records what it is asked to apply instead of touching the tree. */
class RecordingManager : public ferrox::PresetManager
{
public:
    using ferrox::PresetManager::PresetManager;

    void loadPresetState (const juce::XmlElement* stateXml) override
    {
        // The id attribute identifies the preset that was applied. A null state gets its own
        // entry, so such a call would still be visible in the record.
        applied.push_back (stateXml != nullptr ? stateXml->getStringAttribute ("id") : juce::String ("<none>"));
    }

    // Takes an entry straight out of the inherited map without any notification. The rescan test
    // uses it to make a gap in the user's keys.
    void eraseKey (int key) { presetMap.erase (key); }

    std::vector<juce::String> applied;
};

/** Every listener call, in order. */
struct ListenerLog : ferrox::PresetManager::Listener
{
    void presetListUpdated() override { calls.push_back ("list"); }
    void presetDirtyStatusChanged() override { calls.push_back ("dirty"); }
    void selectedPresetChanged() override { calls.push_back ("selected"); }

    std::vector<juce::String> calls;
};

// Builds a preset whose state carries an id for RecordingManager to report. By default it is
// vendor/category/name, so an empty category leaves a double slash: "F2" from "FERX" gives
// "FERX//F2".
Preset makePreset (const juce::String& name, const juce::String& vendor, const juce::String& category = {}, const juce::String& id = {})
{
    juce::XmlElement state ("state");
    state.setAttribute ("id", id.isEmpty() ? vendor + "/" + category + "/" + name : id);
    return Preset { name, vendor, state, category };
}

// Lists the keys in the map's own iteration order, so comparisons check both which keys exist and
// that they ascend.
std::vector<int> keysOf (const ferrox::PresetManager& manager)
{
    std::vector<int> keys;
    for (const auto& [key, preset] : manager.getPresetMap())
        keys.push_back (key);
    return keys;
}

juce::File userDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

/** A user preset folder under the per-process home, removed again by the destructor. */
struct UserFolder
{
    // The sibling call gives a second live UserFolder a path of its own, "Presets (2)". Both share
    // the parent PresetManagerTest, and the destructor deletes that parent, so the first one
    // destroyed removes the other's files too. Keep two of them in the same scope.
    UserFolder() : folder (userDataFolder().getChildFile ("PresetManagerTest/Presets").getNonexistentSibling()) { folder.createDirectory(); }
    ~UserFolder() { folder.getParentDirectory().deleteRecursively(); }

    juce::File folder;
};

class PresetManagerTest : public ::testing::Test
{
protected:
    PresetPlugin plugin;
    // Initialised from plugin, so it has to be declared after it.
    RecordingManager& manager = plugin.install<RecordingManager>();
    ListenerLog log;

    void SetUp() override { manager.addListener (&log); }
    // The manager holds a plain pointer to log, and log is destroyed before plugin because it is
    // declared later. Removing the listener here keeps the manager from calling a dead object.
    void TearDown() override { manager.removeListener (&log); }

    // Adds F0, F1 and so on as one batch. In an empty manager their keys and indexes are both 0 to
    // count - 1, which the tests rely on.
    void addFactoryLike (int count)
    {
        std::vector<Preset> presets;
        for (int i = 0; i < count; ++i)
            presets.push_back (makePreset ("F" + juce::String (i), "FERX"));
        manager.addPresets (std::move (presets));
    }
};
} // namespace

//==============================================================================
TEST_F (PresetManagerTest, AssignsKeysFromEachVendorsBase)
{
    EXPECT_EQ (manager.getUserPresetName(), "User");

    // Vendors without a base interleave from 0, in the order added.
    manager.addPreset (makePreset ("a", "FERX"));
    manager.addPreset (makePreset ("b", "Guest"));
    manager.addPreset (makePreset ("c", "FERX"));
    EXPECT_EQ (keysOf (manager), (std::vector<int> { 0, 1, 2 }));

    // The user's own start at 1000000; a foreign vendor afterwards takes 3.
    manager.addPreset (makePreset ("u1", "User"));
    // The next key is the first free one from the vendor's base, not one above the highest key in
    // use. That is why 3 is chosen although 1000000 is already taken.
    manager.addPreset (makePreset ("f", "Foreign"));
    EXPECT_EQ (keysOf (manager), (std::vector<int> { 0, 1, 2, 3, 1000000 }));
    EXPECT_EQ (manager.getPresetMap().at (3)->getName(), "f");

    // "user" is another vendor: the lookup is exact.
    manager.addPreset (makePreset ("lower", "user"));
    EXPECT_EQ (manager.getPresetMap().at (4)->getName(), "lower");

    manager.addPreset (makePreset ("u2", "User"));
    manager.addPreset (makePreset ("u3", "User"));
    EXPECT_EQ (manager.getPresetMap().at (1000002)->getName(), "u3");

    // An invalid preset is never stored; addPresets skips it and notifies once.
    EXPECT_EQ (manager.addPreset (Preset { static_cast<const juce::XmlElement*> (nullptr) }), nullptr);
    log.calls.clear();
    std::vector<Preset> batch;
    batch.push_back (Preset { static_cast<const juce::XmlElement*> (nullptr) });
    batch.push_back (makePreset ("g", "Guest"));
    manager.addPresets (std::move (batch));
    EXPECT_EQ (log.calls, (std::vector<juce::String> { "list" }));
    // Five vendor spellings, nine presets: a, b, c, f, lower and g counted from 0, and u1, u2 and
    // u3 from 1000000.
    EXPECT_EQ (manager.getNumPresets(), 9);
}

TEST_F (PresetManagerTest, TheDefaultIsTheFirstEqualEntryOrIsAdded)
{
    addFactoryLike (3);
    // A freshly built equal preset, not the stored object. The manager has to find it by comparing
    // contents and then use its own entry, so the count stays at 3.
    manager.setDefaultPreset (makePreset ("F1", "FERX"));
    EXPECT_EQ (manager.getDefaultPreset(), manager.getPresetMap().at (1).get());
    EXPECT_EQ (manager.getNumPresets(), 3);

    // No entry equals this one, so it is added first and takes the next free key, 3.
    manager.setDefaultPreset (makePreset ("New", "FERX"));
    EXPECT_EQ (manager.getNumPresets(), 4);
    EXPECT_EQ (manager.getDefaultPreset(), manager.getPresetMap().at (3).get());

    // Cleared only now, because adding presets above has already notified.
    log.calls.clear();
    manager.loadDefaultPreset();
    EXPECT_EQ (manager.getCurrentPreset(), manager.getDefaultPreset());
    EXPECT_EQ (manager.applied.back(), "FERX//New");
    // The dirty flag is reset before the selection is announced, so a listener reacting to the new
    // preset already sees a clean state.
    EXPECT_EQ (log.calls, (std::vector<juce::String> { "dirty", "selected" }));
}

TEST_F (PresetManagerTest, LoadsByIndexAndNotifiesOnlyForARealChange)
{
    manager.loadDefaultPreset(); // none set: nothing
    EXPECT_EQ (manager.getCurrentPreset(), nullptr);
    EXPECT_EQ (manager.getCurrentPresetIndex(), 0);

    addFactoryLike (3);
    // Set beforehand so that the load has something to clear; otherwise the check for a clean flag
    // below would pass without proof.
    manager.setIsDirty (true);
    log.calls.clear();
    manager.loadPresetFromIndex (2);
    EXPECT_EQ (manager.getCurrentPreset()->getName(), "F2");
    EXPECT_EQ (manager.getCurrentPresetIndex(), 2);
    EXPECT_FALSE (manager.getIsDirty());
    EXPECT_EQ (manager.applied, (std::vector<juce::String> { "FERX//F2" }));
    EXPECT_EQ (log.calls, (std::vector<juce::String> { "dirty", "selected" }));

    log.calls.clear();
    manager.loadPresetFromIndex (2); // current already
    manager.loadPresetFromIndex (3); // one past the end
    manager.loadPresetFromIndex (-1);
    EXPECT_TRUE (log.calls.empty());
    // Still just the first load: the repeated index, the one past the end and the negative one
    // neither apply nor notify.
    EXPECT_EQ (manager.applied.size(), 1u);

    // The flag notifies even when it keeps its value.
    manager.setIsDirty (false);
    manager.setIsDirty (false);
    EXPECT_EQ (log.calls, (std::vector<juce::String> { "dirty", "dirty" }));
}

TEST_F (PresetManagerTest, ProgramZeroLoadsWhileAnExternalPresetIsCurrent)
{
    addFactoryLike (3);
    manager.loadPresetFromIndex (0);
    // The external preset becomes current without entering the map, so no index belongs to it. The
    // optional lookup says so with nullopt, while the host-facing getter has to return a number
    // and falls back to 0.
    ASSERT_TRUE (manager.loadExternalPreset (std::make_unique<Preset> (makePreset ("From a file", "Someone"))));
    EXPECT_EQ (manager.getCurrentPreset()->getName(), "From a file");
    EXPECT_EQ (manager.findCurrentPresetIndex(), std::nullopt);
    EXPECT_EQ (manager.getCurrentPresetIndex(), 0) << "the host is still told program 0";

    // The check for "already current" must rest on the optional lookup. If it used the fallback 0,
    // choosing program 0 here would look like a repeat and F0 could not be loaded.
    manager.loadPresetFromIndex (0);
    EXPECT_EQ (manager.getCurrentPreset()->getName(), "F0");
    EXPECT_EQ (manager.applied.back(), "FERX//F0");

    // An external preset equal to an entry is that entry's program.
    ASSERT_TRUE (manager.loadExternalPreset (std::make_unique<Preset> (makePreset ("F1", "FERX"))));
    EXPECT_EQ (manager.findCurrentPresetIndex(), 1);
    // Taken after the external load, which was itself applied. Equality then makes index 1 current
    // already, so loading it must add nothing.
    const auto loads = manager.applied.size();
    manager.loadPresetFromIndex (1);
    EXPECT_EQ (manager.applied.size(), loads);
}

TEST_F (PresetManagerTest, AMissingOrInvalidExternalPresetIsNeverApplied)
{
    addFactoryLike (2);
    manager.loadPresetFromIndex (1);
    manager.setIsDirty (true);
    log.calls.clear();

    EXPECT_FALSE (manager.loadExternalPreset (nullptr));
    // Three ways to fail: no preset object at all, a Preset element with too little in it to be
    // valid, and a null element because the child does not exist.
    const auto stateElement = juce::XmlDocument::parse (R"(<Preset_State preset_dirty="0"><Preset name="X" plugin="Thrum"/></Preset_State>)");
    EXPECT_FALSE (manager.loadExternalPreset (std::make_unique<Preset> (stateElement->getChildByName ("Preset"))));
    EXPECT_FALSE (manager.loadExternalPreset (std::make_unique<Preset> (stateElement->getChildByName ("Missing"))));

    // A refusal has to come before any change: the current preset, the dirty flag, the applied
    // states and the listeners are all as they were.
    EXPECT_EQ (manager.getCurrentPreset()->getName(), "F1");
    EXPECT_TRUE (manager.getIsDirty());
    EXPECT_EQ (manager.applied.size(), 1u);
    EXPECT_TRUE (log.calls.empty());
}

TEST_F (PresetManagerTest, CurrentAndDefaultPresetsOutliveTheirMapEntries)
{
    UserFolder user;
    ASSERT_TRUE (makePreset ("Mine", "User").toFile (user.folder.getChildFile ("Mine.ferxpreset")));
    manager.loadUserPresetsFromFolder (user.folder);
    ASSERT_EQ (keysOf (manager), (std::vector<int> { 1000000 }));
    manager.setDefaultPreset (makePreset ("Mine", "User"));
    // Index 0 is the position in the map; the key of this single entry is 1000000.
    manager.loadPresetFromIndex (0);
    // Kept as a plain pointer to show later that the very same object is still current, not a
    // copy. For that the manager must share ownership with the map, or the rescan would leave this
    // pointer dangling.
    const auto* loaded = manager.getCurrentPreset();

    // Deleting the file and rescanning takes the entry out of the map ...
    user.folder.getChildFile ("Mine.ferxpreset").deleteFile();
    manager.loadUserPresetsFromFolder (user.folder);
    EXPECT_EQ (manager.getNumPresets(), 0);

    // ... but the current and the default preset are still whole.
    ASSERT_EQ (manager.getCurrentPreset(), loaded);
    EXPECT_EQ (loaded->getName(), "Mine");
    // Nothing in the map equals the current preset any more, so this is the fallback value and not
    // a match.
    EXPECT_EQ (manager.getCurrentPresetIndex(), 0);
    manager.loadDefaultPreset();
    EXPECT_EQ (manager.applied.back(), "User//Mine");

    // A rescan that reads the file again finds the current preset by equality.
    ASSERT_TRUE (makePreset ("Mine", "User").toFile (user.folder.getChildFile ("Mine.ferxpreset")));
    manager.loadUserPresetsFromFolder (user.folder);
    EXPECT_EQ (manager.findCurrentPresetIndex(), 0);
}

//==============================================================================
TEST_F (PresetManagerTest, TheDefaultRescanReplacesOnlyTheUnbrokenRunFromTheUserBase)
{
    for (const auto* name : { "u0", "u1", "u2", "u3" })
        manager.addPreset (makePreset (name, "User"));
    manager.addPreset (makePreset ("foreign", "Other"));
    // Makes the gap: u2 is gone, while u3 stays behind it at 1000003.
    manager.eraseKey (1000002);
    ASSERT_EQ (keysOf (manager), (std::vector<int> { 0, 1000000, 1000001, 1000003 }));

    // Any file name is read, folders recursively; files that are not presets are skipped.
    UserFolder user;
    ASSERT_TRUE (makePreset ("Deep", "User", "Cat").toFile (user.folder.getChildFile ("Cat/deep.anything")));
    ASSERT_TRUE (user.folder.getChildFile ("junk.txt").replaceWithText ("not a preset"));

    log.calls.clear();
    manager.loadUserPresetsFromFolder (user.folder);
    EXPECT_EQ (log.calls, (std::vector<juce::String> { "list" }));
    // The rescan removes keys upwards from 1000000 and stops at the first one missing. So 1000000
    // and 1000001 go, the gap at 1000002 ends the run, and 1000003 stays. The one preset read from
    // the folder then takes 1000000.
    EXPECT_EQ (keysOf (manager), (std::vector<int> { 0, 1000000, 1000003 }));
    EXPECT_EQ (manager.getPresetMap().at (1000000)->getName(), "Deep");
    EXPECT_EQ (manager.getPresetMap().at (1000003)->getName(), "u3");
    EXPECT_EQ (manager.getPresetMap().at (0)->getName(), "foreign");

    // With 1000000 and 1000003 in use the next user preset fills 1000001.
    manager.addPreset (makePreset ("next", "User"));
    EXPECT_EQ (manager.getPresetMap().at (1000001)->getName(), "next");
}

//==============================================================================
TEST_F (PresetManagerTest, TheRecordNamesTheUserFolderWithoutALineEnd)
{
    UserFolder user;
    ASSERT_TRUE (makePreset ("Mine", "User").toFile (user.folder.getChildFile ("Mine.ferxpreset")));

    // No record path, and a record path without a record: no folder.
    EXPECT_EQ (manager.getUserPresetPath(), juce::File());
    // The relative path is resolved under the user's application data folder, which the next two
    // lines confirm.
    manager.setUserPresetConfigFile ("FerroxAudio/Thrum/UserPresets.txt");
    const auto record = userDataFolder().getChildFile ("FerroxAudio/Thrum/UserPresets.txt");
    EXPECT_EQ (manager.getUserPresetConfigFile(), record);
    // Gets rid of any record already at this path, so that the empty answer below really comes
    // from a missing file.
    record.deleteFile();
    EXPECT_EQ (manager.getUserPresetPath(), juce::File());
    EXPECT_EQ (manager.getNumPresets(), 0);

    // Choosing a folder writes its path alone, and scans it.
    log.calls.clear();
    ASSERT_TRUE (manager.setUserPresetPath (user.folder));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (record.loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), user.folder.getFullPathName());
    // The UTF-8 length leaves out the terminator, so equal sizes rule out a trailing zero or line
    // break that the text comparison alone might miss.
    EXPECT_EQ (bytes.getSize(), (size_t) user.folder.getFullPathName().getNumBytesAsUTF8());
    EXPECT_EQ (manager.getUserPresetPath(), user.folder);
    EXPECT_EQ (manager.getNumPresets(), 1);
    EXPECT_EQ (log.calls, (std::vector<juce::String> { "list" }));

    // A new manager reads the record and scans the folder when it sets the record path.
    {
        PresetPlugin other;
        auto& second = other.install<RecordingManager>();
        second.setUserPresetConfigFile ("FerroxAudio/Thrum/UserPresets.txt");
        EXPECT_EQ (second.getNumPresets(), 1);
    }

    // A path with a line end names no folder, so nothing is scanned.
    ASSERT_TRUE (record.replaceWithText (user.folder.getFullPathName() + "\n"));
    EXPECT_FALSE (manager.getUserPresetPath().isDirectory());
    {
        PresetPlugin other;
        auto& second = other.install<RecordingManager>();
        second.setUserPresetConfigFile ("FerroxAudio/Thrum/UserPresets.txt");
        EXPECT_EQ (second.getNumPresets(), 0);
    }

    // Empty text, relative text and a record that is a folder name nothing.
    ASSERT_TRUE (record.replaceWithText (""));
    EXPECT_EQ (manager.getUserPresetPath(), juce::File());
    ASSERT_TRUE (record.replaceWithText ("relative/folder"));
    EXPECT_EQ (manager.getUserPresetPath(), juce::File());
    // The file has to go before a folder can take its name. The folder is removed again at the end
    // so that later tests can write a record at this path.
    record.deleteFile();
    record.createDirectory();
    EXPECT_EQ (manager.getUserPresetPath(), juce::File());
    record.deleteRecursively();

    EXPECT_FALSE (manager.setUserPresetPath (juce::File()));
}

TEST_F (PresetManagerTest, RenamingTheUserVendorResavesTheUsersPresetsInTheirOwnFiles)
{
    UserFolder user;
    manager.setUserPresetConfigFile ("FerroxAudio/Thrum/UserPresets.txt");
    // The folder is still empty when it is chosen. The two files are written afterwards, so the
    // explicit load further down is what brings them into the map.
    ASSERT_TRUE (manager.setUserPresetPath (user.folder));
    const auto fileA = user.folder.getChildFile ("a.ferxpreset");
    const auto fileB = user.folder.getChildFile ("Sub/b.ferxpreset");
    // The explicit ids keep the states independent of the vendor name, which is about to change.
    ASSERT_TRUE (makePreset ("A", "User", "", "a").toFile (fileA));
    ASSERT_TRUE (makePreset ("B", "User", "", "b").toFile (fileB));

    // A user-vendor preset whose file lies outside the folder is renamed but never written.
    UserFolder elsewhere;
    const auto outside = elsewhere.folder.getChildFile ("outside.ferxpreset");
    // Deliberately not a preset, so any write by the rename would be noticed as changed text.
    ASSERT_TRUE (outside.replaceWithText ("keep me"));
    manager.loadUserPresetsFromFolder (user.folder);
    auto stray = makePreset ("Stray", "User");
    // Gives the preset a file outside the user folder. With the vendor "User" it takes key
    // 1000002, directly after the two loaded ones.
    stray.setPresetFile (outside);
    manager.addPreset (std::move (stray));
    ASSERT_EQ (manager.getNumPresets(), 3);

    manager.setUserPresetName ("Me");
    EXPECT_EQ (manager.getUserPresetName(), "Me");
    // Read back from disk, which shows that the new vendor was saved and not just changed in
    // memory.
    EXPECT_EQ (Preset (fileA).getVendor(), "Me");
    EXPECT_EQ (Preset (fileB).getVendor(), "Me");
    EXPECT_EQ (outside.loadFileAsString(), "keep me");
    // The rename ends in a rescan. The stray preset was part of the unbroken run of user keys and
    // has no file in the folder, so it drops out and two entries remain.
    EXPECT_EQ (keysOf (manager), (std::vector<int> { 1000000, 1000001 }));

    // The same name again is nothing; an empty name goes back to "User".
    log.calls.clear();
    manager.setUserPresetName ("Me");
    EXPECT_TRUE (log.calls.empty());
    manager.setUserPresetName ("");
    EXPECT_EQ (manager.getUserPresetName(), "User");
    EXPECT_EQ (Preset (fileA).getVendor(), "User");
    EXPECT_EQ (keysOf (manager), (std::vector<int> { 1000000, 1000001 }));
}

//==============================================================================
TEST (PresetManagerDefaults, StateIsTheParameterTreeWithoutThePresetElement)
{
    PresetPlugin plugin;
    auto& manager = plugin.install<ferrox::PresetManager>();
    // Two extra children in the live tree: saving must leave out preset_state and nothing else, so
    // "kept" checks that other children pass through.
    plugin.paramTree.state.appendChild (juce::ValueTree ("preset_state"), nullptr);
    plugin.paramTree.state.appendChild (juce::ValueTree ("kept"), nullptr);

    // Saved before the parameter moves, so it holds the starting gain, which the load further down
    // has to bring back.
    const auto saved = manager.savePresetState();
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getTagName(), "Parameters");
    EXPECT_EQ (saved->getChildByName ("preset_state"), nullptr);
    EXPECT_NE (saved->getChildByName ("kept"), nullptr);

    // A parameter change marks the preset dirty, once.
    ListenerLog log;
    manager.addListener (&log);
    auto* gain = plugin.paramTree.getParameter ("gain");
    gain->setValueNotifyingHost (0.9f);
    gain->setValueNotifyingHost (0.8f);
    EXPECT_TRUE (manager.getIsDirty());
    // Two changes but one notification: the parameter path speaks up only when the state turns
    // dirty, unlike a direct setIsDirty call, which notifies each time.
    EXPECT_EQ (log.calls, (std::vector<juce::String> { "dirty" }));

    // Loading the saved state puts the parameter back and leaves no undo history.
    plugin.undoManager.beginNewTransaction();
    plugin.paramTree.state.setProperty ("x", 1, &plugin.undoManager);
    ASSERT_TRUE (plugin.undoManager.canUndo());
    manager.addPreset (Preset { "P", "V", *saved });
    manager.loadPresetFromIndex (0);
    // The gain was last at 0.8, so 0.5 shows that the saved tree was applied. Applying it changes
    // a parameter as well, yet the preset must not end up dirty.
    EXPECT_FLOAT_EQ (gain->getValue(), 0.5f);
    EXPECT_FALSE (plugin.undoManager.canUndo());
    EXPECT_FALSE (manager.getIsDirty());
    manager.removeListener (&log);
}

//==============================================================================
TEST (ProgramAdapter, TheHostsProgramsAreThePresetsInKeyOrder)
{
    PresetPlugin plugin;
    EXPECT_EQ (plugin.getNumPrograms(), 1);
    EXPECT_EQ (plugin.getCurrentProgram(), 0);
    EXPECT_EQ (plugin.getProgramName (0), "");

    auto& manager = plugin.install<RecordingManager>();
    // An installed manager without presets reports 0 programs, unlike the single unnamed one
    // reported when there is no manager.
    EXPECT_EQ (plugin.getNumPrograms(), 0);
    EXPECT_EQ (plugin.getProgramName (0), "");

    // Added first but listed last: its key 1000000 sorts behind the keys 0 and 1 of the two FERX
    // presets, so the host sees it as program 2.
    manager.addPreset (makePreset ("Mine", "User"));
    manager.addPreset (makePreset ("First", "FERX"));
    manager.addPreset (makePreset ("Second", "FERX"));
    ASSERT_EQ (plugin.getNumPrograms(), 3);
    EXPECT_EQ (plugin.getProgramName (0), "First");
    EXPECT_EQ (plugin.getProgramName (2), "Mine");
    EXPECT_EQ (plugin.getProgramName (3), "");
    EXPECT_EQ (plugin.getProgramName (-1), "");

    plugin.setCurrentProgram (2);
    EXPECT_EQ (manager.getCurrentPreset()->getName(), "Mine");
    EXPECT_EQ (plugin.getCurrentProgram(), 2);
    // Out of range, so the selection stays where it was and is not clamped to the last program.
    plugin.setCurrentProgram (7);
    EXPECT_EQ (plugin.getCurrentProgram(), 2);

    // Renaming by the host is accepted as a call but has no effect on the stored preset.
    plugin.changeProgramName (2, "Renamed");
    EXPECT_EQ (plugin.getProgramName (2), "Mine");

    manager.loadExternalPreset (std::make_unique<Preset> (makePreset ("Outside", "Someone")));
    EXPECT_EQ (plugin.getCurrentProgram(), 0);
    // The host was already told 0 for the external preset. Choosing 0 must still load the first
    // entry, or the host could not get back to it.
    plugin.setCurrentProgram (0);
    EXPECT_EQ (manager.getCurrentPreset()->getName(), "First");

    // Without the manager the plugin goes back to its single fallback program, so the count is
    // looked up at each call.
    plugin.removeManager();
    EXPECT_EQ (plugin.getNumPrograms(), 1);
}
