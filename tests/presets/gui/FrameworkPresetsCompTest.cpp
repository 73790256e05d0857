/*
 * Drives the preset bar as a user would, through its menu, arrows and name editor, and checks what
 * reaches the preset manager, the disk and the screen. A fake desktop stands in for dialogs,
 * questions, messages and the clipboard: a test queues the answers first, triggers the action,
 * then reads what was asked or shown. Some updates arrive through the message loop, so tests pump
 * messages before they look at the result. The menu changes with the current preset and the map,
 * which is why it is fetched again for each step.
 */
#include <thrum/presets/gui/FrameworkPresetsComp.h>

#include "PresetGuiFixture.h"

#include <support/PopupMenuWalk.h>

#include <thread>

namespace
{
using ferrox::test::chooseMenuItem;
using ferrox::test::findSubMenu;
using ferrox::test::makePreset;
using ferrox::test::menuTexts;
using ferrox::test::pumpMessages;
using ferrox::test::walkMenu;

/** Opens the protected steps that the menu actions take. */
struct OpenPresetsComp : ferrox::PresetsComp
{
    using ferrox::PresetsComp::PresetsComp;
    using ferrox::PresetsComp::savePresetFile;
    // Returns the box's own root menu by reference, so a choice made through it runs the
    // component's real actions.
    juce::PopupMenu& menu() { return *getPresetBox().getRootMenu(); }
};

// Member order matters: manager refers to what plugin.install returns, so plugin has to be
// constructed before it and destroyed after it.
class FrameworkPresetsCompTest : public ::testing::Test
{
protected:
    ferrox::test::PresetGuiPlugin plugin;
    ferrox::PresetManager& manager = plugin.install();
    ferrox::test::FakeDesktop desktop;

    void addPresets (std::vector<ferrox::Preset>&& presets) { manager.addPresets (std::move (presets)); }
    // Gives -1 when the current preset is not in the map, for example after an external load, so
    // that tests can compare plain numbers.
    int currentIndex() { return manager.findCurrentPresetIndex().value_or (-1); }
};
} // namespace

TEST_F (FrameworkPresetsCompTest, GroupsPresetsByVendorAndCategory)
{
    std::vector<ferrox::Preset> presets;
    presets.push_back (makePreset ("x", "B"));
    presets.push_back (makePreset ("y", "a"));
    presets.push_back (makePreset ("b", "A"));
    presets.push_back (makePreset ("d1", "A", "Drive"));
    presets.push_back (makePreset ("a", "A"));
    presets.push_back (makePreset ("amp1", "A", "Amp"));
    addPresets (std::move (presets));

    OpenPresetsComp comp (manager);
    const auto texts = menuTexts (comp.menu());
    ASSERT_GE (texts.size(), 3);
    // Vendors sort by character code, so upper-case "A" and "B" come before "a", and "a" stays a
    // group of its own apart from "A".
    EXPECT_EQ (texts[0], "A");
    EXPECT_EQ (texts[1], "B");
    EXPECT_EQ (texts[2], "a");

    // Category submenus first, then the loose presets sorted by name; ids are key + 1.
    const auto* vendorA = findSubMenu (comp.menu(), "A");
    ASSERT_NE (vendorA, nullptr);
    EXPECT_EQ (menuTexts (*vendorA), (juce::StringArray { "Amp", "Drive", "a", "b" }));
    // Keys follow the order of adding: "b" was third and has key 2, "a" was fifth and has key 4.
    // Their item ids are therefore 3 and 5, because a menu id of 0 means that nothing was chosen.
    // The Amp and Drive entries are submenus and are skipped.
    for (const auto& entry : walkMenu (*vendorA))
        if (entry.kind == ferrox::test::MenuEntry::Kind::item)
            EXPECT_EQ (entry.itemID, (entry.text == "a" ? 4 : 2) + 1) << entry.text;

    // Without a current preset: no resave, no delete, no folder to open.
    EXPECT_EQ (texts.joinIntoString ("|").fromFirstOccurrenceOf ("a|", false, false),
               "---|Reset|Save Preset As|---|Copy Current Preset|Paste Preset|Load Preset From File|---|Choose Preset Folder...");
}

TEST_F (FrameworkPresetsCompTest, ArrowsWrapAroundTheMap)
{
    std::vector<ferrox::Preset> presets;
    for (const auto* name : { "P1", "P2", "P3" })
        presets.push_back (makePreset (name, "V"));
    addPresets (std::move (presets));
    OpenPresetsComp comp (manager);

    // From a preset outside the map the previous arrow goes to the last one.
    manager.loadExternalPreset (std::make_unique<ferrox::Preset> (makePreset ("Outside", "Elsewhere")));
    // triggerClick posts the click as a message, so nothing has moved until the loop has run.
    comp.getPrevButton().triggerClick();
    pumpMessages (10);
    EXPECT_EQ (currentIndex(), 2);

    struct Step
    {
        bool forward;
        int expected;
    };
    // Starting at index 2 of three presets: forward wraps to 0, then goes to 1, back to 0, back
    // again wraps to 2, and forward wraps to 0.
    for (const auto& [forward, expected] : { Step { true, 0 }, Step { true, 1 }, Step { false, 0 }, Step { false, 2 }, Step { true, 0 } })
    {
        (forward ? comp.getNextButton() : comp.getPrevButton()).triggerClick();
        pumpMessages (10);
        EXPECT_EQ (currentIndex(), expected);
    }

    manager.loadExternalPreset (std::make_unique<ferrox::Preset> (makePreset ("Outside", "Elsewhere")));
    comp.goToAdjacentPreset (true);
    // A preset outside the map counts as position 0: one step forward gives 1, and one step back
    // wraps to 2 as checked at the start.
    EXPECT_EQ (currentIndex(), 1);
}

TEST_F (FrameworkPresetsCompTest, BoxShowsTheNameAndTheModifiedMark)
{
    std::vector<ferrox::Preset> presets;
    presets.push_back (makePreset ("Crunch", "V"));
    addPresets (std::move (presets));
    OpenPresetsComp comp (manager);
    pumpMessages();
    // A preset in the map is not yet a current preset; the box stays empty until one is loaded.
    EXPECT_EQ (comp.getPresetBox().getText(), "");

    manager.loadPresetFromIndex (0);
    pumpMessages();
    EXPECT_EQ (comp.getPresetBox().getText(), "Crunch");

    manager.setIsDirty (true);
    pumpMessages();
    EXPECT_EQ (comp.getPresetBox().getText(), "Crunch*");

    // Reset brings back the current preset's state, which also clears the modified mark.
    ASSERT_TRUE (chooseMenuItem (comp.menu(), "Reset"));
    pumpMessages();
    EXPECT_EQ (comp.getPresetBox().getText(), "Crunch");
}

TEST_F (FrameworkPresetsCompTest, ADirtyMarkFromAnotherThreadIsShownOnTheMessageThread)
{
    std::vector<ferrox::Preset> presets;
    presets.push_back (makePreset ("Crunch", "V"));
    addPresets (std::move (presets));
    OpenPresetsComp comp (manager);
    manager.loadPresetFromIndex (0);
    pumpMessages();
    ASSERT_EQ (comp.getPresetBoxText(), "Crunch");

    // Stands for a host that changes the state from a thread of its own. Joining it first means
    // that the change is complete before the checks, so an unchanged box shows a deferred update
    // and not a slow thread.
    std::thread host ([this] { manager.setIsDirty (true); });
    host.join();

    // Nothing of the box or its text was touched on the other thread.
    EXPECT_EQ (comp.getPresetBoxText(), "Crunch");
    EXPECT_EQ (comp.getPresetBox().getText(), "Crunch");
    // Waits for the condition and not for a fixed time, since the update arrives as a message at
    // no set moment.
    EXPECT_TRUE (ferrox::test::runMessageLoopUntil ([&comp] { return comp.getPresetBox().getText() == "Crunch*"; }));
    EXPECT_EQ (comp.getPresetBoxText(), "Crunch*");
}

TEST_F (FrameworkPresetsCompTest, SavesAndResavesUserPresets)
{
    ferrox::test::UserPresetFolder user (manager);
    OpenPresetsComp comp (manager);

    // The first save holds 0.25, so the 0.75 looked for at the end can only come from the resave.
    // Both values are exact in binary and so print without rounding digits.
    plugin.setGain (0.25f);
    ASSERT_TRUE (chooseMenuItem (comp.menu(), "Save Preset As"));
    ASSERT_TRUE (comp.getPresetNameEditor().isVisible());
    EXPECT_EQ (comp.getPresetNameEditor().getText(), "MyPreset");
    comp.getPresetNameEditor().setText ("Bright/../../Lead");
    // The key handler is called directly, which spares the test a real window with keyboard focus.
    comp.getPresetNameEditor().onReturnKey();

    // The typed name cannot leave the folder.
    ASSERT_NE (manager.getCurrentPreset(), nullptr);
    const auto file = manager.getCurrentPreset()->getPresetFile();
    EXPECT_TRUE (file.isAChildOf (user.folder)) << file.getFullPathName();
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_FALSE (manager.getIsDirty());
    EXPECT_EQ (manager.getCurrentPreset()->getVendor(), "User");
    // The slashes typed into the name do not turn into a category or further folders.
    EXPECT_EQ (manager.getCurrentPreset()->getCategory(), "");

    // The rescan lists it under "User", and the menu now offers resave and delete.
    pumpMessages();
    // The submenu exists because saving rescans the user folder, not because the test added a
    // preset to the map.
    EXPECT_NE (findSubMenu (comp.menu(), "User"), nullptr);
    EXPECT_TRUE (menuTexts (comp.menu()).contains ("Resave Preset"));
    EXPECT_TRUE (menuTexts (comp.menu()).contains ("Delete Preset"));
    EXPECT_TRUE (menuTexts (comp.menu()).contains ("Go to Preset Folder..."));

    plugin.setGain (0.75f);
    manager.setIsDirty (true);
    ASSERT_TRUE (chooseMenuItem (comp.menu(), "Resave Preset"));
    EXPECT_FALSE (manager.getIsDirty());
    EXPECT_TRUE (ferrox::Preset (file).getState()->toString().contains ("0.75"));
}

TEST_F (FrameworkPresetsCompTest, AFailedWriteKeepsTheOldFileAndTheModifiedMark)
{
    ferrox::test::UserPresetFolder user (manager);
    OpenPresetsComp comp (manager);
    // The argument is a path relative to the user folder, so "Blocked/Keep.ferxpreset" below needs
    // a folder called Blocked.
    ASSERT_TRUE (comp.savePresetFile ("Keep.ferxpreset"));
    const auto file = user.folder.getChildFile ("Keep.ferxpreset");
    const auto before = file.loadFileAsString();

    // A file where the save needs a folder: the write cannot happen.
    ASSERT_TRUE (user.folder.getChildFile ("Blocked").replaceWithText ("not a folder"));
    plugin.setGain (0.9f);
    manager.setIsDirty (true);
    const auto* currentBefore = manager.getCurrentPreset();
    EXPECT_FALSE (comp.savePresetFile ("Blocked/Keep.ferxpreset"));
    // The same pointer as before: the new preset may become current only once its file is written,
    // or the bar would show a preset that does not exist on disk.
    EXPECT_EQ (manager.getCurrentPreset(), currentBefore);

    EXPECT_EQ (file.loadFileAsString(), before);
    // The modified mark stays, so the user can still see that the change has not been saved.
    EXPECT_TRUE (manager.getIsDirty());
    ASSERT_EQ (desktop.systemMessages.size(), 1u);
    EXPECT_EQ (desktop.systemMessages[0].title, "Preset Save Error!");
}

TEST_F (FrameworkPresetsCompTest, DeletesOnlyAConfirmedPresetFile)
{
    ferrox::test::UserPresetFolder user (manager);
    // The manager needs a default preset here, because it is what becomes current once the deleted
    // preset is gone.
    manager.setDefaultPreset (makePreset ("Default", "V"));
    OpenPresetsComp comp (manager);
    ASSERT_TRUE (comp.savePresetFile ("Gone.ferxpreset"));
    const auto file = user.folder.getChildFile ("Gone.ferxpreset");
    pumpMessages();

    // Each question takes a queued answer. The first run says no and must leave the file alone;
    // the second says yes.
    desktop.answers = { false };
    ASSERT_TRUE (chooseMenuItem (comp.menu(), "Delete Preset"));
    EXPECT_TRUE (file.existsAsFile());
    ASSERT_EQ (desktop.questions.size(), 1u);
    EXPECT_EQ (desktop.questions[0].title, "Preset Deletion");

    desktop.answers = { true };
    ASSERT_TRUE (chooseMenuItem (comp.menu(), "Delete Preset"));
    EXPECT_FALSE (file.existsAsFile());
    EXPECT_EQ (manager.getCurrentPreset()->getName(), "Default");

    // A preset whose file has gone: a message, nothing else.
    auto ghost = makePreset ("Ghost", "User");
    // The path is set but no file is written, so the preset claims a file that is not there.
    ghost.setPresetFile (user.folder.getChildFile ("Ghost.ferxpreset"));
    manager.loadExternalPreset (std::make_unique<ferrox::Preset> (std::move (ghost)));
    pumpMessages();
    ASSERT_TRUE (chooseMenuItem (comp.menu(), "Delete Preset"));
    ASSERT_FALSE (desktop.systemMessages.empty());
    EXPECT_EQ (desktop.systemMessages.back().message, "Unable to find preset file!");
    // Still the two questions from before: the missing file is noticed before the user is asked to
    // confirm.
    EXPECT_EQ (desktop.questions.size(), 2u);
}

TEST_F (FrameworkPresetsCompTest, CopyPasteAndLoadFromFile)
{
    ferrox::test::UserPresetFolder user (manager);
    std::vector<ferrox::Preset> presets;
    presets.push_back (makePreset ("Shared", "V", "Cat"));
    addPresets (std::move (presets));
    manager.loadPresetFromIndex (0);
    OpenPresetsComp comp (manager);

    ASSERT_TRUE (chooseMenuItem (comp.menu(), "Copy Current Preset"));
    EXPECT_TRUE (desktop.clipboardText.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    // Moves to another preset first, since pasting the current one would show no change.
    manager.loadExternalPreset (std::make_unique<ferrox::Preset> (makePreset ("Other", "V")));
    ASSERT_TRUE (chooseMenuItem (comp.menu(), "Paste Preset"));
    // Compares by content: the pasted preset is built from the clipboard text and has to equal the
    // map's entry.
    EXPECT_TRUE (*manager.getCurrentPreset() == *manager.getPresetAtIndex (0));

    // Text that is not XML, or an empty clipboard: nothing happens.
    for (const auto* text : { "not xml at all", "" })
    {
        desktop.clipboardText = text;
        ASSERT_TRUE (chooseMenuItem (comp.menu(), "Paste Preset"));
        EXPECT_EQ (manager.getCurrentPreset()->getName(), "Shared");
    }
    // Failures are reported through the message loop, so it has to run before the list of messages
    // can be called empty.
    pumpMessages();
    EXPECT_TRUE (desktop.systemMessages.empty());

    // XML that is no preset: the load failure is reported later.
    desktop.clipboardText = "<Preset name=\"x\"/>";
    // The text parses as XML but carries no state to load, so this goes further than plain text
    // does and ends in a reported failure.
    ASSERT_TRUE (chooseMenuItem (comp.menu(), "Paste Preset"));
    pumpMessages();
    ASSERT_EQ (desktop.systemMessages.size(), 1u);
    EXPECT_EQ (desktop.systemMessages[0].title, "Preset Load Failure");
    EXPECT_EQ (desktop.systemMessages[0].message, "Unable to load preset!");

    // Load from file: the dialog starts in the user folder and lists preset files.
    auto onDisk = makePreset ("FromDisk", "Guest");
    const auto file = user.folder.getChildFile ("elsewhere/FromDisk.ferxpreset");
    ASSERT_TRUE (onDisk.toFile (file));
    // Answers are used in order: an empty File stands for a cancelled dialog, and the second
    // request gets the real file.
    desktop.dialogAnswers = { juce::File(), file };
    ASSERT_TRUE (chooseMenuItem (comp.menu(), "Load Preset From File"));
    EXPECT_EQ (manager.getCurrentPreset()->getName(), "Shared"); // cancelled
    ASSERT_TRUE (chooseMenuItem (comp.menu(), "Load Preset From File"));
    EXPECT_EQ (manager.getCurrentPreset()->getName(), "FromDisk");
    ASSERT_EQ (desktop.dialogRequests.size(), 2u);
    EXPECT_EQ (desktop.dialogRequests[0].title, "Load Preset");
    EXPECT_EQ (desktop.dialogRequests[0].filePatterns, "*.ferxpreset");
    EXPECT_EQ (desktop.dialogRequests[0].initialLocation, user.folder);
}

TEST_F (FrameworkPresetsCompTest, ChoosingAFolderRecordsItsPathWithoutALineEnd)
{
    ferrox::test::UserPresetFolder user (manager);
    // A sibling and not a child of the current user folder, so the preset in it can be found only
    // after the folder has changed.
    const auto chosen = user.folder.getSiblingFile ("Chosen");
    chosen.createDirectory();
    ASSERT_TRUE (makePreset ("InChosen", "User").toFile (chosen.getChildFile ("InChosen.ferxpreset")));

    OpenPresetsComp comp (manager);
    desktop.dialogAnswers = { chosen };
    ASSERT_TRUE (chooseMenuItem (comp.menu(), "Choose Preset Folder..."));

    const auto record = manager.getUserPresetConfigFile();
    juce::MemoryBlock bytes;
    ASSERT_TRUE (record.loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), chosen.getFullPathName());
    // The byte count excludes the string's terminator, so a line end after the path would make the
    // file one or two bytes longer and fail here.
    EXPECT_EQ (bytes.getSize(), (size_t) chosen.getFullPathName().getNumBytesAsUTF8());
    EXPECT_EQ (manager.getUserPresetPath(), chosen);
    EXPECT_TRUE (desktop.dialogRequests.back().chooseDirectory);
    EXPECT_EQ (desktop.dialogRequests.back().title, "Choose User Preset Folder");

    // The rescan found the folder's preset, and the menu lists it.
    ASSERT_NE (findSubMenu (comp.menu(), "User"), nullptr);
    EXPECT_EQ (menuTexts (*findSubMenu (comp.menu(), "User")), juce::StringArray { "InChosen" });

    // Cancelling changes nothing.
    desktop.dialogAnswers = { juce::File() };
    // An empty answer is a cancelled dialog and must leave the path as it was chosen above.
    ASSERT_TRUE (chooseMenuItem (comp.menu(), "Choose Preset Folder..."));
    EXPECT_EQ (manager.getUserPresetPath(), chosen);
}

TEST_F (FrameworkPresetsCompTest, EscapeInTheNameEditorSavesNothing)
{
    ferrox::test::UserPresetFolder user (manager);
    OpenPresetsComp comp (manager);
    ASSERT_TRUE (chooseMenuItem (comp.menu(), "Save Preset As"));
    comp.getPresetNameEditor().onEscapeKey();
    EXPECT_FALSE (comp.getPresetNameEditor().isVisible());
    // Counts the files directly in the folder, which was empty at the start, so any preset saved
    // under the plain default name would show up.
    EXPECT_EQ (user.folder.getNumberOfChildFiles (juce::File::findFiles, "*"), 0);
}

TEST_F (FrameworkPresetsCompTest, LayoutLeavesRoomForTheArrows)
{
    OpenPresetsComp comp (manager);
    comp.setSize (236, 30);
    // Each arrow is 20 wide with a gap of 2 beside it. At a width of 236 the box starts at 22 and
    // gets 236 - 2 * 22 = 192, and the next arrow starts at 216.
    EXPECT_EQ (comp.getPrevButton().getBounds(), juce::Rectangle<int> (0, 0, 20, 30));
    EXPECT_EQ (comp.getNextButton().getBounds(), juce::Rectangle<int> (216, 0, 20, 30));
    EXPECT_EQ (comp.getPresetBox().getBounds(), juce::Rectangle<int> (22, 0, 192, 30));
    EXPECT_EQ (comp.getPresetNameEditor().getBounds(), comp.getPresetBox().getBounds());
    // The titles are what screen readers announce for the arrow buttons.
    EXPECT_EQ (comp.getNextButton().getTitle(), "Go to next preset");
    EXPECT_EQ (comp.getPrevButton().getTitle(), "Go to previous preset");
    EXPECT_EQ (comp.getPresetBox().getTextWhenNothingSelected(), "No Preset selected...");

    comp.setSize (30, 30);
    // At a width of 30 the first arrow takes its full 20, the second gets the remaining 10, and
    // the box shrinks to 0 and not to a negative width.
    EXPECT_EQ (comp.getNextButton().getWidth(), 10);
    EXPECT_EQ (comp.getPresetBox().getWidth(), 0);
}
