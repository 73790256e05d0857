/*
 * Runs the preset menu against the real plugin and its preset manager, with files written to a
 * folder of each test's own. Actions start from a menu item or a direct call, pass through the
 * save dialog where there is one, and end in the manager and on disk, where the tests look for
 * their effect. The fake desktop stands in for the user: answers and chosen files are queued
 * before the action, while questions, messages and opened folders are read after it. Much of this
 * arrives through the message loop, so a test pumps before it reads the menu or the box.
 */
#include <thrum/plugin/ThrumPlugin.h>
#include <thrum/presets/gui/PresetsComp.h>

#include <support/CapturingLogger.h>
#include <support/FakeDesktop.h>
#include <support/MessageLoop.h>
#include <support/PopupMenuWalk.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using ferrox::test::chooseMenuItem;
using ferrox::test::findSubMenu;
using ferrox::test::MenuEntry;
using ferrox::test::menuTexts;
using ferrox::test::walkMenu;

// The condition never holds, so the loop runs for the full time; there is no single event to wait
// for.
void pump (int ms = 30)
{
    ferrox::test::runMessageLoopUntil ([] { return false; }, ms);
}

/** Thrum with its preset manager, a user preset folder of the test's own and the preset menu. */
class ThrumPresetsCompTest : public ::testing::Test
{
protected:
    ThrumPresetsCompTest()
        : manager (*dynamic_cast<PresetManager*> (plugin.getPresetManager())),
          folder (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                      .getChildFile ("ThrumPresetsCompTest").getNonexistentSibling())
    {
        // The folder has to exist on disk before the menu is built, because "Go to Preset
        // Folder..." is only offered while it does.
        folder.createDirectory();
        manager.setUserPresetPath (folder);
        parent.addAndMakeVisible (comp);
        parent.setSize (1000, 600);
    }

    ~ThrumPresetsCompTest() override
    {
        // The destructor body runs before the members are destroyed, so the component leaves its
        // parent while both are still alive.
        parent.removeChildComponent (&comp);
        folder.deleteRecursively();
    }

    // Takes the live plugin's state, so the preset is one that the plugin can really load, not
    // just list.
    ferrox::Preset makeUserPreset (const juce::String& name, const juce::String& vendor, const juce::String& category = {})
    {
        return ferrox::Preset { name, vendor, *manager.savePresetState(), category };
    }

    // Call this afresh after an action instead of keeping the reference, since the menu is rebuilt
    // when presets change.
    juce::PopupMenu& menu() { return *comp.getPresetBox().getRootMenu(); }
    PresetsSaveDialog& dialog() { return comp.getSaveWindow().getViewComponent(); }

    // Expects the dialog to have been opened by saveAsNew() or resaveCurrent(), which decide
    // whether this creates or edits. A question about overwriting comes up during the pump, so
    // desktop.answers must be set before the call.
    void confirmDialog (const juce::String& name, const juce::String& category)
    {
        dialog().nameLabel.setText (name, juce::dontSendNotification);
        dialog().categoryLabel.setText (category, juce::dontSendNotification);
        dialog().okButton.triggerClick();
        pump();
    }

    // Saved presets lie in a folder named after the user vendor, then the category if there is
    // one: "Drive/Lead.ferxpreset" is User/Drive/Lead.ferxpreset inside the test's folder.
    juce::File userFile (const juce::String& relative) const { return folder.getChildFile ("User").getChildFile (relative); }

    // The order of these members matters: the manager belongs to the plugin and the component
    // refers to the manager, so the component is built last and destroyed first.
    Thrum plugin;
    PresetManager& manager;
    juce::File folder;
    ferrox::test::FakeDesktop desktop;
    juce::Component parent;
    PresetsComp comp { manager };
};
} // namespace

TEST_F (ThrumPresetsCompTest, PutsTheUserVendorLastAndKeepsLoosePresetsInKeyOrder)
{
    std::vector<ferrox::Preset> presets;
    presets.push_back (makeUserPreset ("u1", "User"));
    // Added before "z-a" on purpose: key order and alphabetical order then differ, and the check
    // below can tell which one the menu uses.
    presets.push_back (makeUserPreset ("z-b", "Zeta"));
    presets.push_back (makeUserPreset ("z-a", "Zeta"));
    presets.push_back (makeUserPreset ("a1", "Alpha", "Cat"));
    manager.addPresets (std::move (presets));

    juce::StringArray vendors;
    for (const auto& entry : walkMenu (menu()))
        if (entry.kind == MenuEntry::Kind::submenu)
            vendors.add (entry.text);
    ASSERT_GE (vendors.size(), 3);
    // Sorted by name, "User" would come before "Zeta", so the last place shows that it is treated
    // specially.
    EXPECT_EQ (vendors[vendors.size() - 1], "User");
    EXPECT_LT (vendors.indexOf ("Alpha"), vendors.indexOf ("Zeta"));
    // Stops one short of the end, leaving out "User", which would break the alphabetical order.
    for (int i = 1; i < vendors.size() - 1; ++i)
        EXPECT_LT (vendors[i - 1].compare (vendors[i]), 0) << vendors[i];

    // Loose presets in key order (b was added first), ids are key + 1.
    const auto* zeta = findSubMenu (menu(), "Zeta");
    ASSERT_NE (zeta, nullptr);
    EXPECT_EQ (menuTexts (*zeta), (juce::StringArray { "z-b", "z-a" }));
    for (const auto& [key, preset] : manager.getPresetMap())
        if (preset->getVendor() == "Zeta")
            EXPECT_NE (ferrox::test::findMenuItem (*zeta, preset->getName()), nullptr);
    const auto entries = walkMenu (*zeta);
    EXPECT_EQ (entries[1].itemID, entries[0].itemID + 1);
    // A popup menu keeps id 0 for "nothing chosen", so key 0 needs id 1; going back from an item
    // to its preset takes the 1 off again.
    EXPECT_EQ (manager.getPresetMap().at (entries[0].itemID - 1)->getName(), "z-b");

    // After a rename of the user vendor it sorts like any other.
    manager.setUserPresetName ("Mine");
    pump();
    vendors.clear();
    for (const auto& entry : walkMenu (menu()))
        if (entry.kind == MenuEntry::Kind::submenu)
            vendors.add (entry.text);
    EXPECT_FALSE (vendors.contains ("User"));
    manager.setUserPresetName ("User");
}

TEST_F (ThrumPresetsCompTest, OffersWhatTheCurrentPresetAllows)
{
    // "Default" is a factory preset: no resave, no delete.
    const auto texts = menuTexts (menu());
    // Cuts away everything up to the first separator, which is the list of presets and vendors,
    // and leaves the options alone.
    const auto options = texts.joinIntoString ("|").fromFirstOccurrenceOf ("---|", false, false);
    EXPECT_EQ (options, "Reset|Save Preset As|Search|---|Copy Current Preset|Paste Preset|Load Preset From File|---|"
                        "Go to Preset Folder...|Choose Preset Folder...");

    ASSERT_TRUE (chooseMenuItem (menu(), "Go to Preset Folder..."));
    ASSERT_EQ (desktop.openedFolders.size(), 1u);
    EXPECT_EQ (desktop.openedFolders[0], folder);

    // A user preset whose file was removed can be resaved but has nothing to delete.
    manager.loadExternalPreset (std::make_unique<ferrox::Preset> (makeUserPreset ("Gone", "User")));
    pump();
    EXPECT_TRUE (menuTexts (menu()).contains ("Resave Preset"));
    EXPECT_FALSE (menuTexts (menu()).contains ("Delete Preset"));

    folder.deleteRecursively();
    // Loading a preset makes the menu be built again, now that the folder is gone; choosing
    // another folder must still be possible.
    manager.loadDefaultPreset();
    pump();
    EXPECT_FALSE (menuTexts (menu()).contains ("Go to Preset Folder..."));
    EXPECT_TRUE (menuTexts (menu()).contains ("Choose Preset Folder..."));
}

TEST_F (ThrumPresetsCompTest, SavesANewPresetAndAsksBeforeOverwriting)
{
    ferrox::test::CapturingLogger log;
    comp.saveAsNew();
    EXPECT_TRUE (comp.getSaveWindow().isVisible());
    EXPECT_EQ (comp.getSaveWindow().getName(), "Preset Saving");

    // Set by hand so that the save has a mark to clear; otherwise the check for a clean state
    // below would prove nothing.
    manager.setIsDirty (true);
    confirmDialog ("Lead", "Drive");
    const auto file = userFile ("Drive/Lead.ferxpreset");
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_FALSE (comp.getSaveWindow().isVisible());
    ASSERT_NE (manager.getCurrentPreset(), nullptr);
    EXPECT_EQ (manager.getCurrentPreset()->getName(), "Lead");
    EXPECT_EQ (manager.getCurrentPreset()->getCategory(), "Drive");
    // Editing and deleting later work on this recorded file, so it must be set on the preset that
    // becomes current after a save.
    EXPECT_EQ (manager.getCurrentPreset()->getPresetFile(), file);
    EXPECT_FALSE (manager.getIsDirty());
    EXPECT_EQ (log.count ("Saving user preset, name: \"Lead\", category: \"Drive\""), 1);
    EXPECT_TRUE (desktop.questions.empty());
    EXPECT_NE (findSubMenu (menu(), "User"), nullptr);

    // The same name again: asked; "no" writes nothing and keeps the current preset.
    const auto written = file.loadFileAsString();
    // Marked as changed again: a refused overwrite must leave the mark, since the changes have not
    // been stored anywhere.
    manager.setIsDirty (true);
    comp.saveAsNew();
    desktop.answers = { false };
    confirmDialog ("Lead", "Drive");
    ASSERT_EQ (desktop.questions.size(), 1u);
    EXPECT_EQ (desktop.questions[0].title, "Preset Save Warning!");
    EXPECT_EQ (file.loadFileAsString(), written);
    EXPECT_TRUE (manager.getIsDirty());
    // The dialog closes on OK once the name is accepted, before the overwrite is settled, so a
    // "no" doesn't bring it back.
    EXPECT_FALSE (comp.getSaveWindow().isVisible());

    desktop.answers = { true };
    comp.saveAsNew();
    confirmDialog ("Lead", "Drive");
    // The file may hold the same text as before, so the cleared mark is what shows that the "yes"
    // led to a write.
    EXPECT_FALSE (manager.getIsDirty());
}

TEST_F (ThrumPresetsCompTest, EditingRenamesOnlyOnceTheNewFileIsWritten)
{
    comp.saveAsNew();
    confirmDialog ("Lead", "Drive");
    const auto original = userFile ("Drive/Lead.ferxpreset");
    ASSERT_TRUE (original.existsAsFile());

    // Unchanged name and category: rewritten in place, nothing asked.
    comp.resaveCurrent();
    EXPECT_EQ (comp.getSaveWindow().getName(), "Preset Editing");
    EXPECT_EQ (dialog().nameLabel.getText(), "Lead");
    EXPECT_EQ (dialog().categoryLabel.getText(), "Drive");
    confirmDialog ("Lead", "Drive");
    EXPECT_TRUE (original.existsAsFile());
    // The target exists here as well, but it is the very file being edited, so there is nothing of
    // another preset to lose.
    EXPECT_TRUE (desktop.questions.empty());

    // A rename leaves only the new file; a category change moves it.
    comp.resaveCurrent();
    confirmDialog ("Lead 2", "Amps");
    // The old file goes only after the new one is written: User/Drive/Lead.ferxpreset makes way
    // for User/Amps/Lead 2.ferxpreset.
    EXPECT_FALSE (original.existsAsFile());
    EXPECT_TRUE (userFile ("Amps/Lead 2.ferxpreset").existsAsFile());
    EXPECT_EQ (manager.getCurrentPreset()->getName(), "Lead 2");
}

TEST_F (ThrumPresetsCompTest, AnAbandonedOrFailedEditKeepsTheOldFileAndTheMark)
{
    comp.saveAsNew();
    confirmDialog ("Other", "");
    comp.saveAsNew();
    // Saved second, so "Mine" is the current preset and the one that the edits below start from.
    confirmDialog ("Mine", "");
    const auto mine = userFile ("Mine.ferxpreset");
    const auto other = userFile ("Other.ferxpreset");
    const auto otherText = other.loadFileAsString();

    // Renaming onto another preset, and answering "no" to the overwrite.
    manager.setIsDirty (true);
    comp.resaveCurrent();
    desktop.answers = { false };
    confirmDialog ("Other", "");
    EXPECT_TRUE (mine.existsAsFile());
    // Comparing the text, not just the file's existence, shows that the other preset was not
    // overwritten.
    EXPECT_EQ (other.loadFileAsString(), otherText);
    EXPECT_TRUE (manager.getIsDirty());

    // A category folder that cannot be made: the write fails and says so.
    ASSERT_TRUE (userFile ("Blocked").replaceWithText ("a file, not a folder"));
    comp.resaveCurrent();
    // No file can exist at Blocked/Mine.ferxpreset, so no question comes first and the save runs
    // straight into the failing write.
    confirmDialog ("Mine", "Blocked");
    EXPECT_TRUE (mine.existsAsFile());
    EXPECT_TRUE (manager.getIsDirty());
    ASSERT_FALSE (desktop.editorMessages.empty());
    EXPECT_EQ (desktop.editorMessages.back().title, "Preset Save Error!");
    // The failed save must not have made a preset in "Blocked" current: the manager stays with
    // what is on disk.
    EXPECT_EQ (manager.getCurrentPreset()->getName(), "Mine");
}

TEST_F (ThrumPresetsCompTest, TypedNamesStayInsideTheUserFolder)
{
    comp.saveAsNew();
    confirmDialog ("../../../../escape", "../..");
    ASSERT_NE (manager.getCurrentPreset(), nullptr);
    const auto file = manager.getCurrentPreset()->getPresetFile();
    // True at whatever depth below the user vendor's folder, so the test doesn't depend on how the
    // typed text is cleaned.
    EXPECT_TRUE (file.isAChildOf (folder.getChildFile ("User"))) << file.getFullPathName();
    EXPECT_TRUE (file.existsAsFile());
}

TEST_F (ThrumPresetsCompTest, WithoutAFolderTheChooserDecides)
{
    // The path set by the fixture is recorded in this file; without it the manager has no user
    // folder and a save must ask for one.
    manager.getUserPresetConfigFile().deleteFile();

    // An empty File is the chooser's answer when the user cancels. The save is then given up with
    // a message, and the current preset stays.
    desktop.dialogAnswers = { juce::File() };
    comp.savePreset ({ "Lost", "", {} });
    EXPECT_FALSE (manager.getCurrentPreset()->getName() == "Lost");
    ASSERT_FALSE (desktop.editorMessages.empty());
    EXPECT_EQ (desktop.editorMessages.back().title, "Preset Save Error!");

    desktop.dialogAnswers = { folder };
    // Called directly, without the dialog. The three values are name, category and replaced file,
    // here with no file to replace.
    comp.savePreset ({ "Found", "", {} });
    EXPECT_TRUE (userFile ("Found.ferxpreset").existsAsFile());
    // The chosen folder is kept as the user preset path, so the next save need not ask.
    EXPECT_EQ (manager.getUserPresetPath(), folder);
}

TEST_F (ThrumPresetsCompTest, DeletesAfterConfirmation)
{
    comp.saveAsNew();
    confirmDialog ("Doomed", "");
    const auto file = userFile ("Doomed.ferxpreset");
    ASSERT_TRUE (menuTexts (menu()).contains ("Delete Preset"));

    // Declining must leave the file, and the menu must still offer the item for the second try
    // below.
    desktop.answers = { false };
    ASSERT_TRUE (chooseMenuItem (menu(), "Delete Preset"));
    EXPECT_TRUE (file.existsAsFile());
    ASSERT_EQ (desktop.questions.size(), 1u);
    EXPECT_EQ (desktop.questions[0].title, "Preset Deletion");

    desktop.answers = { true };
    ASSERT_TRUE (chooseMenuItem (menu(), "Delete Preset"));
    EXPECT_FALSE (file.existsAsFile());
    // The deleted preset was the current one, so the manager falls back to the default instead of
    // keeping a preset that is gone.
    EXPECT_EQ (manager.getCurrentPreset()->getName(), "Default");
    // The file alone is not enough: an entry left in the map would keep the preset in the menu.
    for (const auto& [key, preset] : manager.getPresetMap())
        EXPECT_NE (preset->getName(), "Doomed");

    // A recorded file that is not (or no longer) a preset file.
    auto ghost = makeUserPreset ("Ghost", "User");
    ghost.setPresetFile (folder.getChildFile ("ghost.txt"));
    // The file is really there, so the menu offers "Delete Preset"; the refusal comes from the
    // deletion itself, because of the extension.
    folder.getChildFile ("ghost.txt").replaceWithText ("x");
    manager.loadExternalPreset (std::make_unique<ferrox::Preset> (std::move (ghost)));
    pump();
    ASSERT_TRUE (chooseMenuItem (menu(), "Delete Preset"));
    EXPECT_TRUE (folder.getChildFile ("ghost.txt").existsAsFile());
    ASSERT_FALSE (desktop.editorMessages.empty());
    EXPECT_EQ (desktop.editorMessages.back().title, "Preset Deletion Error!");
    EXPECT_EQ (desktop.editorMessages.back().message, "Unable to find preset file!");
}

TEST_F (ThrumPresetsCompTest, PastesAndLoadsThroughTheSafeLoad)
{
    ASSERT_TRUE (chooseMenuItem (menu(), "Copy Current Preset"));
    const auto copied = desktop.clipboardText;
    EXPECT_TRUE (copied.contains ("name=\"Default\""));

    // Well-formed XML with the right plugin name but no state inside. It must be turned down
    // before the current preset is touched.
    desktop.clipboardText = "<Preset name=\"broken\" plugin=\"Thrum\"/>";
    ASSERT_TRUE (chooseMenuItem (menu(), "Paste Preset"));
    EXPECT_EQ (manager.getCurrentPreset()->getName(), "Default");

    auto onDisk = makeUserPreset ("Outside", "Guest");
    // Beside the user folder, not in it: loading from a file isn't limited to the user's presets.
    // The fixture doesn't remove this file, so the test does so at its end.
    const auto file = folder.getSiblingFile ("Outside.ferxpreset");
    ASSERT_TRUE (onDisk.toFile (file));
    desktop.dialogAnswers = { file };
    ASSERT_TRUE (chooseMenuItem (menu(), "Load Preset From File"));
    EXPECT_EQ (manager.getCurrentPreset()->getName(), "Outside");
    EXPECT_EQ (desktop.dialogRequests.back().filePatterns, "*.ferxpreset");
    // The manager changes at once, but the box takes over the new name through the message loop.
    pump();
    EXPECT_EQ (comp.getPresetBox().getText(), "Outside");

    // The text copied at the start must load again unchanged, which closes the round trip from
    // copy to paste.
    desktop.clipboardText = copied;
    ASSERT_TRUE (chooseMenuItem (menu(), "Paste Preset"));
    EXPECT_EQ (manager.getCurrentPreset()->getName(), "Default");
    file.deleteFile();
}

TEST_F (ThrumPresetsCompTest, SearchOpensItsWindow)
{
    ASSERT_TRUE (chooseMenuItem (menu(), "Search"));
    auto& window = comp.getSearchWindow();
    EXPECT_TRUE (window.isVisible());
    EXPECT_GE (window.getX(), 0);
    EXPECT_GE (window.getY(), 0);
    // The test doesn't build the index itself, so opening the window from the menu has to do it;
    // otherwise this would find nothing.
    window.getViewComponent().updateSearchResults ("default");
    ASSERT_NE (window.getViewComponent().getResultsModel(), nullptr);
    EXPECT_GE (window.getViewComponent().getResultsModel()->getNumRows(), 1);
}

TEST_F (ThrumPresetsCompTest, AProgramChangeFromAnotherThreadRebuildsTheMenuSafely)
{
    // Written by the host thread and read by the message loop, hence atomic.
    std::atomic<bool> done { false };
    std::thread host ([this, &done]
    {
        manager.loadPresetFromIndex (1);
        done = true;
    });
    // The message loop must keep running while the other thread loads: joining straight away would
    // hang if the load waits for something on the message thread.
    EXPECT_TRUE (ferrox::test::runMessageLoopUntil ([&done] { return done.load(); }, 20000));
    host.join();
    // The load is over, but the menu and box updates it posted may still be waiting in the queue.
    pump (100);
    EXPECT_TRUE (menuTexts (menu()).contains ("Save Preset As"));
    ASSERT_NE (manager.getCurrentPreset(), nullptr);
    // The box may show a "*" after the name, so the text is cut there before it is compared.
    EXPECT_EQ (comp.getPresetBox().getText().upToFirstOccurrenceOf ("*", false, false), manager.getCurrentPreset()->getName());
}
