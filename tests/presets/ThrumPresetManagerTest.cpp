/*
 * Tests preset handling end to end on a real plug-in instance: factory presets, undo, saving, user
 * folder scans, vendor renames and load requests from the host. The fixture builds a new plug-in
 * and a scratch folder for each test, and the helpers turn the graph and the preset map into
 * values that are easy to compare. A test that works with the user's own presets calls
 * useUserFolder first, then writes files and calls loadUserPresetsFromFolder, since a written file
 * gets its place in the map from a rescan. Two numberings run side by side: map keys, where the
 * user's presets start at 1000000, and positions in the map, which the host's programs use.
 */
#include <thrum/plugin/ThrumPlugin.h>
#include <thrum/graph/ProcessorChainStateHelper.h>
#include <thrum/presets/PresetManager.h>

#include <support/CapturingLogger.h>

#include <gtest/gtest.h>

namespace
{
using ferrox::Preset;

juce::File userDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

/** A whole plug-in instance, its preset manager and a user preset folder of its own. */
class ThrumPresetsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // getNonexistentSibling picks a free name, for example "ThrumPresetsTest (2)" when the
        // plain one is taken, so files left by another run cannot affect this one.
        userFolder = userDataFolder().getChildFile ("ThrumPresetsTest").getNonexistentSibling();
        ASSERT_TRUE (userFolder.createDirectory());
    }

    void TearDown() override
    {
        userFolder.deleteRecursively();
        // The record of the chosen folder lies outside userFolder, so deleting the folder leaves
        // it behind. It has to go as well, because a later test expects a new instance to start
        // with no user folder.
        userDataFolder().getChildFile (PresetManager::userPresetRecordPath).deleteFile();
    }

    // Not part of SetUp, because some tests need an instance without a user folder. A failed
    // ASSERT here leaves just this helper, and the calling test runs on.
    void useUserFolder() { ASSERT_TRUE (presets().setUserPresetPath (userFolder)); }

    PresetManager& presets() { return *dynamic_cast<PresetManager*> (plugin.getPresetManager()); }
    ProcessorChain& chain() { return plugin.getProcChain(); }

    // Names in the order of the chain's own list. The fixed input and output processors are not in
    // it, so an empty result means a graph with nothing between them.
    std::vector<juce::String> processorNames()
    {
        std::vector<juce::String> names;
        for (const auto& processor : chain().getProcessors())
            names.push_back (processor->getName());
        return names;
    }

    // True when output 0 of the input processor has exactly one cable and that cable ends at the
    // output processor. A second cable beside the direct one makes it false.
    bool inputGoesStraightToOutput()
    {
        const auto& cables = chain().getInputProcessor().getOutputConnections (0);
        return cables.size() == 1 && cables[0].endProc == &chain().getOutputProcessor();
    }

    // Returns the position in key order, not the key, because that is what setCurrentProgram
    // takes. With n factory presets and one user preset at key 1000000, the user preset's index is
    // n. The first match wins if names repeat, and -1 means the name is absent.
    int indexOf (const juce::String& name)
    {
        int index = 0;
        for (const auto& [key, preset] : presets().getPresetMap())
        {
            if (preset->getName() == name)
                return index;
            ++index;
        }
        return -1;
    }

    /** A preset the user saved: the current graph under the user vendor, written where the manager keeps it. */
    juce::File saveUserPreset (const juce::String& name, const juce::String& category)
    {
        const auto state = presets().savePresetState();
        Preset preset { name, presets().getUserPresetName(), *state, category };
        // Needs useUserFolder to have run, since getPresetFile gives an empty File while no user
        // folder is set.
        const auto file = presets().getPresetFile (preset.getVendor(), category, name);
        // EXPECT and not ASSERT: the fatal macros return without a value, which does not compile
        // in a function that returns a File.
        EXPECT_TRUE (preset.toFile (file));
        return file;
    }

    Thrum plugin;
    juce::File userFolder;
};
} // namespace

//==============================================================================
TEST_F (ThrumPresetsTest, AFreshInstanceHoldsTheFactoryPresetsWithDefaultLoaded)
{
    const auto factory = PresetManager::getFactoryPresets();
    ASSERT_EQ (presets().getNumPresets(), (int) factory.size());

    // The map iterates in ascending key order, so counting along proves that the factory keys run
    // 0, 1, 2 and so on without a gap, in the order of getFactoryPresets.
    int key = 0;
    for (const auto& [k, preset] : presets().getPresetMap())
    {
        EXPECT_EQ (k, key);
        EXPECT_TRUE (*preset == factory[(size_t) key]);
        ++key;
    }

    ASSERT_NE (presets().getCurrentPreset(), nullptr);
    EXPECT_EQ (presets().getCurrentPreset()->getName(), "Default");
    // These two compare pointers: the current preset, the default preset and the map's entry at
    // key 0 are one object, not equal copies.
    EXPECT_EQ (presets().getCurrentPreset(), presets().getDefaultPreset());
    EXPECT_EQ (presets().getCurrentPreset(), presets().getPresetMap().at (0).get());
    EXPECT_FALSE (presets().getIsDirty());
    EXPECT_FALSE (plugin.getUndoManager().canUndo());
    EXPECT_TRUE (processorNames().empty());
    EXPECT_TRUE (inputGoesStraightToOutput());

    // The host's programs are the presets.
    EXPECT_EQ (plugin.getNumPrograms(), (int) factory.size());
    EXPECT_EQ (plugin.getCurrentProgram(), 0);
    EXPECT_EQ (plugin.getProgramName (0), "Default");
    // One past the last program is out of range and gives an empty name.
    EXPECT_EQ (plugin.getProgramName ((int) factory.size()), "");
}

TEST_F (ThrumPresetsTest, APresetLoadIsOneUndoStep)
{
    const auto tubeScreamer = indexOf ("Tube Screamer");
    ASSERT_GE (tubeScreamer, 0);

    // Set before the load so that undo has a flag to bring back: true, then false after the load,
    // true after undo and false again after redo.
    presets().setIsDirty (true);
    plugin.setCurrentProgram (tubeScreamer);
    EXPECT_EQ (processorNames(), (std::vector<juce::String> { "Tube Screamer", "TS-Tone", "Clean Gain" }));
    EXPECT_FALSE (inputGoesStraightToOutput());
    EXPECT_FALSE (presets().getIsDirty());
    EXPECT_EQ (plugin.getCurrentProgram(), tubeScreamer);

    // The preset's settings came with it.
    auto* gain = chain().getProcessors()[0]->getVTS().getParameter ("gain");
    // The parameter holds a normalised value from 0 to 1, so it is mapped back to its own range
    // before the comparison. The tolerance absorbs float rounding on the way.
    EXPECT_NEAR (gain->convertFrom0to1 (gain->getValue()), 0.55f, 1.0e-4f);

    // One undo: the previous graph and dirty flag; the loaded preset stays selected.
    ASSERT_TRUE (plugin.getUndoManager().canUndo());
    ASSERT_TRUE (plugin.getUndoManager().undo());
    EXPECT_TRUE (processorNames().empty());
    EXPECT_TRUE (inputGoesStraightToOutput());
    EXPECT_TRUE (presets().getIsDirty());
    EXPECT_EQ (presets().getCurrentPreset()->getName(), "Tube Screamer");
    // Nothing is left to undo after a single step, so the graph change, the parameters and the
    // flag were all grouped in one transaction.
    EXPECT_FALSE (plugin.getUndoManager().canUndo());

    ASSERT_TRUE (plugin.getUndoManager().redo());
    EXPECT_EQ (processorNames(), (std::vector<juce::String> { "Tube Screamer", "TS-Tone", "Clean Gain" }));
    EXPECT_FALSE (presets().getIsDirty());
}

TEST_F (ThrumPresetsTest, UndoStepsKeepTheirPresetsThroughRescansAndNewExternalPresets)
{
    // Builds up undo steps whose presets later disappear from the map. Each step must still lead
    // to a usable preset, so a rescan may not leave the history pointing at presets it has
    // destroyed.
    useUserFolder();
    plugin.setCurrentProgram (indexOf ("Tube Screamer"));
    const auto file = saveUserPreset ("Mine", "");
    presets().loadUserPresetsFromFolder (userFolder);
    plugin.setCurrentProgram (indexOf ("Mine"));
    ASSERT_EQ (presets().getCurrentPreset()->getName(), "Mine");

    // Two external presets in a row, then the user's file goes away.
    ASSERT_TRUE (presets().loadExternalPreset (std::make_unique<Preset> (file, userFolder)));
    ASSERT_TRUE (presets().loadExternalPreset (std::make_unique<Preset> (PresetManager::getDefaultFactoryPreset())));
    file.deleteFile();
    presets().loadUserPresetsFromFolder (userFolder);
    // Checks the setup: the walk below proves something about removed presets only if "Mine" has
    // really left the map.
    ASSERT_EQ (indexOf ("Mine"), -1);

    // Undo and redo walk through presets that are no longer in the map.
    auto& undo = plugin.getUndoManager();
    while (undo.canUndo())
    {
        ASSERT_TRUE (undo.undo());
        // Checked after every step, because a dangling or empty current preset could show up at
        // one step and be hidden again by the next.
        ASSERT_NE (presets().getCurrentPreset(), nullptr);
        EXPECT_TRUE (presets().getCurrentPreset()->isValid());
        EXPECT_FALSE (presets().getCurrentPreset()->getName().isEmpty());
    }
    while (undo.canRedo())
        ASSERT_TRUE (undo.redo());
    // Redo ends at the last load, the external copy of the default preset, whose graph is empty.
    EXPECT_EQ (presets().getCurrentPreset()->getName(), "Default");
    EXPECT_TRUE (processorNames().empty());
}

//==============================================================================
TEST_F (ThrumPresetsTest, SavingWritesTheGraphWithoutForwardingSlotsAndTheSavedPresetIsAProgram)
{
    useUserFolder();
    plugin.setCurrentProgram (indexOf ("Tube Screamer"));

    const auto state = presets().savePresetState();
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getTagName(), "proc_chain");
    EXPECT_EQ (state->getStringAttribute ("state_plugin_version"), "1.3.0");
    // The version is the sole attribute on the root element, so anything else written there would
    // fail here.
    EXPECT_EQ (state->getNumAttributes(), 1);
    for (auto* processor : state->getChildIterator())
        EXPECT_FALSE (processor->hasAttribute ("forwarding_params_slot_index"));

    // The save flow: a new preset, written, made current, and the folder rescanned.
    auto saved = std::make_unique<Preset> ("Crunch", presets().getUserPresetName(), *state, "Drives");
    const auto file = presets().getPresetFile ("User", "Drives", "Crunch");
    EXPECT_EQ (file, userFolder.getChildFile ("User/Drives/Crunch.ferxpreset"));
    ASSERT_TRUE (saved->toFile (file));
    // The preset gives up ownership here, so it has to be written to its file beforehand; saved is
    // null after the move.
    ASSERT_TRUE (presets().loadExternalPreset (std::move (saved)));
    presets().loadUserPresetsFromFolder (userFolder);

    EXPECT_EQ (presets().getPresetMap().rbegin()->first, 1000000);
    // The current preset was loaded as an external one, yet after the rescan it is found in the
    // map. Its position is the last one, n - 1 for n presets, while its key is 1000000.
    EXPECT_EQ (presets().getCurrentPresetIndex(), presets().getNumPresets() - 1);
    EXPECT_EQ (plugin.getCurrentProgram(), presets().getNumPresets() - 1);
    EXPECT_EQ (presets().getPresetMap().rbegin()->second->getPresetFile(), file);

    // Loading the saved preset rebuilds the same graph.
    plugin.setCurrentProgram (0);
    EXPECT_TRUE (processorNames().empty());
    plugin.setCurrentProgram (presets().getNumPresets() - 1);
    EXPECT_EQ (processorNames(), (std::vector<juce::String> { "Tube Screamer", "TS-Tone", "Clean Gain" }));
}

TEST_F (ThrumPresetsTest, PresetFilesStayInsideTheUserFolderWhateverTheirNames)
{
    EXPECT_EQ (presets().getPresetFile ("User", "", "A"), juce::File()) << "no user folder yet";
    useUserFolder();
    EXPECT_EQ (presets().getPresetFile ("User", "", "A"), userFolder.getChildFile ("User/A.ferxpreset"));

    // One set of raw names and the path below the user folder that they must turn into.
    struct Row
    {
        const char* vendor;
        const char* category;
        const char* name;
        const char* relativePath;
    };
    // Separators become underscores, so "AC/DC" gives "AC_DC". A part made up of ".." becomes
    // "__", while "../.." becomes the harmless single name ".._..". A leading "~" is replaced,
    // control characters are dropped, a blank category adds no folder, and an empty vendor or name
    // becomes "_". The literal "N\x01" "ame" is split because the hex escape would otherwise take
    // in the letter a.
    const Row rows[] = {
        { "User", "Cat", "AC/DC", "User/Cat/AC_DC.ferxpreset" },
        { "User", "..", "..", "User/__/__.ferxpreset" },
        { "..", "../..", "x", "__/.._../x.ferxpreset" },
        { "User", "/etc", "passwd", "User/_etc/passwd.ferxpreset" },
        { "User", "", "/tmp/evil", "User/_tmp_evil.ferxpreset" },
        { "~", "~root", "~", "_/_root/_.ferxpreset" },
        { "Us\ter", "C\nat", "N\x01" "ame", "User/Cat/Name.ferxpreset" },
        { "User", " ", "back\\slash", "User/back_slash.ferxpreset" },
        { "", "", "", "_/_.ferxpreset" },
    };
    for (const auto& row : rows)
    {
        const auto file = presets().getPresetFile (row.vendor, row.category, row.name);
        EXPECT_EQ (file, userFolder.getChildFile (row.relativePath)) << row.relativePath;
        // Checked apart from the exact path, so that a wrong expected path in the table cannot
        // hide an escape from the folder.
        EXPECT_TRUE (file.isAChildOf (userFolder)) << row.relativePath;
    }

    // A saved preset with such a name lands inside the folder.
    const auto state = presets().savePresetState();
    Preset preset { "../../escape", "User", *state };
    const auto file = presets().getPresetFile (preset.getVendor(), preset.getCategory(), preset.getName());
    ASSERT_TRUE (preset.toFile (file));
    EXPECT_TRUE (file.isAChildOf (userFolder));
    // Unchanged, the name "../../escape" below "User" would climb two levels, out of User and then
    // out of userFolder, and end up at this path.
    EXPECT_FALSE (userFolder.getParentDirectory().getChildFile ("escape.ferxpreset").exists());
}

//==============================================================================
TEST_F (ThrumPresetsTest, RescansSortTheUsersPresetsAndGiveForeignVendorsTheFirstFreeKeys)
{
    useUserFolder();
    const auto factoryCount = (int) PresetManager::getFactoryPresets().size();
    const auto state = presets().savePresetState();
    // Takes the path from the caller and not from getPresetFile, so the test decides where each
    // file lies and which vendor is stored in it.
    const auto write = [&] (const char* name, const char* vendor, const char* category, const char* path)
    {
        Preset preset { name, vendor, *state, category };
        ASSERT_TRUE (preset.toFile (userFolder.getChildFile (path)));
    };
    write ("B", "User", "", "User/B.ferxpreset");
    write ("A", "User", "", "User/A.ferxpreset");
    write ("D", "User", "Cat", "User/Cat/D.ferxpreset");
    write ("C", "User", "Cat", "User/Cat/C.ferxpreset");
    write ("Low", "lowercase", "", "lowercase/Low.ferxpreset");
    write ("Up", "Upper", "", "Upper/Up.ferxpreset");
    // Neither this file nor the cut-off XML below it may enter the map or stop the scan; the count
    // of exactly six added presets covers both.
    ASSERT_TRUE (userFolder.getChildFile ("User/notes.txt").replaceWithText ("not a preset"));
    ASSERT_TRUE (userFolder.getChildFile ("User/broken.ferxpreset").replaceWithText ("<Preset name="));

    presets().loadUserPresetsFromFolder (userFolder);

    const auto& map = presets().getPresetMap();
    ASSERT_EQ (presets().getNumPresets(), factoryCount + 6);
    // Other vendors continue straight after the factory keys, in vendor order, while the user's
    // own presets start at 1000000. With 10 factory presets, "Up" would get key 10 and "Low" key
    // 11.
    EXPECT_EQ (map.at (factoryCount)->getName(), "Up");
    EXPECT_EQ (map.at (factoryCount + 1)->getName(), "Low") << "a lower-case vendor sorts after every upper-case one";
    EXPECT_EQ (map.at (1000000)->getName(), "B") << "names descend where the category is empty";
    EXPECT_EQ (map.at (1000001)->getName(), "A");
    // Inside a named category the names ascend, the reverse of the order without a category above.
    EXPECT_EQ (map.at (1000002)->getName(), "C");
    EXPECT_EQ (map.at (1000003)->getName(), "D");

    // A rescan of an empty folder leaves exactly the factory presets.
    const auto empty = userFolder.getChildFile ("empty");
    empty.createDirectory();
    presets().loadUserPresetsFromFolder (empty);
    // The rescan replaces the earlier scan's presets, both the user's and those of other vendors,
    // and does not add to them.
    EXPECT_EQ (presets().getNumPresets(), factoryCount);
    EXPECT_EQ (presets().getPresetMap().rbegin()->first, factoryCount - 1);
}

TEST_F (ThrumPresetsTest, RenamingTheUserVendorMovesItsPresetsAndDeletesOnlyWhatWasMoved)
{
    useUserFolder();
    const auto a = saveUserPreset ("A", "Drives");
    const auto b = saveUserPreset ("B", "Drives");
    // A file that is no preset keeps the Drives folder from being emptied, whereas Solo holds
    // nothing but the one preset. That gives both outcomes of the folder clean-up in one rename.
    const auto unrelated = userFolder.getChildFile ("User/Drives/readme.txt");
    ASSERT_TRUE (unrelated.replaceWithText ("keep"));
    const auto lonely = saveUserPreset ("Lonely", "Solo");
    presets().loadUserPresetsFromFolder (userFolder);

    presets().setUserPresetName ("Me");

    EXPECT_EQ (presets().getUserPresetName(), "Me");
    EXPECT_FALSE (a.exists());
    EXPECT_FALSE (b.exists());
    EXPECT_FALSE (lonely.exists());
    EXPECT_FALSE (lonely.getParentDirectory().exists()) << "a folder the move emptied goes";
    EXPECT_EQ (unrelated.loadFileAsString(), "keep");
    // Reads the moved file again: the vendor stored inside it has changed too, not just the folder
    // it lies in.
    EXPECT_EQ (Preset (userFolder.getChildFile ("Me/Drives/A.ferxpreset")).getVendor(), "Me");
    EXPECT_EQ (Preset (userFolder.getChildFile ("Me/Drives/B.ferxpreset")).getVendor(), "Me");

    const auto& map = presets().getPresetMap();
    EXPECT_EQ (map.at (1000000)->getName(), "A");
    EXPECT_EQ (map.at (1000001)->getName(), "B");
    EXPECT_EQ (map.at (1000002)->getName(), "Lonely");
    // No fourth user key exists, so the presets are not listed a second time under their old
    // vendor.
    EXPECT_EQ (map.count (1000003), 0u);
}

TEST_F (ThrumPresetsTest, RenamingTheUserVendorToAFactoryVendorKeepsTheFactoryPresets)
{
    useUserFolder();
    const auto factory = PresetManager::getFactoryPresets();
    saveUserPreset ("Mine", "");
    presets().loadUserPresetsFromFolder (userFolder);

    // The new user vendor is one the factory presets may already carry, so vendor alone cannot
    // tell the two groups apart. The loop below checks that each factory preset keeps its key and
    // its content.
    presets().setUserPresetName ("FERX");

    ASSERT_EQ (presets().getNumPresets(), (int) factory.size() + 1);
    for (size_t i = 0; i < factory.size(); ++i)
        EXPECT_TRUE (*presets().getPresetMap().at ((int) i) == factory[i]) << factory[i].getName();
    EXPECT_EQ (presets().getPresetMap().at (1000000)->getName(), "Mine");
    EXPECT_EQ (presets().getPresetMap().at (1000000)->getVendor(), "FERX");
    // A pointer comparison: the default must still be the map's own entry after the rename, or
    // loadDefaultPreset would not be found at index 0.
    EXPECT_EQ (presets().getDefaultPreset(), presets().getPresetMap().at (0).get());

    presets().loadDefaultPreset();
    EXPECT_EQ (presets().getCurrentPresetIndex(), 0);
}

//==============================================================================
TEST_F (ThrumPresetsTest, UnusablePresetsAreReportedAndChangeNothing)
{
    plugin.setCurrentProgram (indexOf ("Tube Screamer"));
    presets().setIsDirty (true);
    const auto* before = presets().getCurrentPreset();

    ferrox::test::CapturingLogger log;
    // The folder serves as scratch space here; it is not set as the user preset folder, because
    // loading by file does not need one.
    const auto notAPreset = userFolder.getChildFile ("text.ferxpreset");
    ASSERT_TRUE (notAPreset.replaceWithText ("hello"));
    EXPECT_FALSE (presets().loadPresetSafe (std::make_unique<Preset> (notAPreset), nullptr));
    EXPECT_FALSE (presets().loadPresetSafe (nullptr, nullptr));

    // One report comes from the preset built from plain text and one from the null pointer, which
    // makes two.
    EXPECT_EQ (log.count ("ERROR MESSAGE REPORTED: Preset Load Failure(Unable to load preset!)"), 2);
    EXPECT_EQ (presets().getCurrentPreset(), before);
    EXPECT_TRUE (presets().getIsDirty());
    // The three processors of "Tube Screamer" are still there, so both failures were caught before
    // the graph was touched.
    EXPECT_EQ (processorNames().size(), 3u);

    // A usable one loads as the external preset.
    EXPECT_TRUE (presets().loadPresetSafe (std::make_unique<Preset> (PresetManager::getDefaultFactoryPreset()), nullptr));
    EXPECT_EQ (log.count ("Loading preset: Default"), 1);
    EXPECT_TRUE (processorNames().empty());
}

TEST_F (ThrumPresetsTest, HostPresetRequestsLoadFactoryPresetsAndPresetFiles)
{
    // The first argument selects the kind of location: 1 looks up a factory preset by the name in
    // the third argument, 0 loads the file at the path in the second, and 2 is refused.
    EXPECT_TRUE (plugin.presetLoadFromLocation (1, nullptr, "Tube Screamer"));
    EXPECT_EQ (presets().getCurrentPreset()->getName(), "Tube Screamer");
    EXPECT_EQ (plugin.getCurrentProgram(), indexOf ("Tube Screamer"));
    // The lookup is case-sensitive, and a null name is refused as well.
    EXPECT_FALSE (plugin.presetLoadFromLocation (1, nullptr, "tube screamer"));
    EXPECT_FALSE (plugin.presetLoadFromLocation (1, nullptr, nullptr));

    const auto file = userFolder.getChildFile ("From Host.ferxpreset");
    // Saved while "Tube Screamer" is loaded, so the file holds three processors. Program 0 then
    // empties the graph, and the three seen after the load must come from the file.
    Preset preset { "From Host", "Someone", *presets().savePresetState() };
    ASSERT_TRUE (preset.toFile (file));
    plugin.setCurrentProgram (0);
    EXPECT_TRUE (plugin.presetLoadFromLocation (0, file.getFullPathName().toRawUTF8(), ""));
    EXPECT_EQ (presets().getCurrentPreset()->getName(), "From Host");
    EXPECT_EQ (processorNames().size(), 3u);

    ASSERT_TRUE (file.replaceWithText ("not a preset"));
    EXPECT_FALSE (plugin.presetLoadFromLocation (0, file.getFullPathName().toRawUTF8(), ""));
    // Refused because of its kind, even though a preset called "Default" exists. The preset loaded
    // before stays current through both refusals.
    EXPECT_FALSE (plugin.presetLoadFromLocation (2, nullptr, "Default"));
    EXPECT_EQ (presets().getCurrentPreset()->getName(), "From Host");

    // Program 0 loads while the host's preset is current.
    plugin.setCurrentProgram (0);
    EXPECT_EQ (presets().getCurrentPreset()->getName(), "Default");
    EXPECT_TRUE (processorNames().empty());
}
