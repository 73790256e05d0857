/*
 * Drives the save dialog and the preset search window as a user would, without a screen. The
 * dialog tests type into the labels, trigger OK, pump messages and then read what reached the save
 * callback or the fake desktop. The search tests fill a preset manager, build the index with
 * initialiseSearch() and compare the count label with the rows of the results model.
 */
#include <thrum/core/gui/WindowInPlugin.h>
#include <thrum/presets/gui/PresetSearchWindow.h>
#include <thrum/presets/gui/PresetsSaveDialog.h>

#include "PresetGuiFixture.h"

#include <support/CapturingLogger.h>

namespace
{
using ferrox::test::makePreset;
using Rect = juce::Rectangle<int>;

// The callback only records what it is given, so a file that vanishes during one of these tests
// was removed by the dialog itself.
class SaveDialogTest : public ::testing::Test
{
protected:
    // Declared before the window, which is constructed with a reference to it and must be
    // destroyed first.
    juce::Component creator;
    ferrox::WindowInPlugin<PresetsSaveDialog> window { creator };
    PresetsSaveDialog& dialog = window.getViewComponent();
    ferrox::test::FakeDesktop desktop;
    std::vector<PresetSaveInfo> saved;

    void SetUp() override
    {
        dialog.presetSaveCallback = [this] (const PresetSaveInfo& info) { saved.push_back (info); };
        window.setVisible (true);
    }
};
} // namespace

TEST_F (SaveDialogTest, PreparesForANewOrAnEditedPreset)
{
    dialog.prepareToShow (nullptr, {});
    EXPECT_TRUE (dialog.isNewPreset());
    EXPECT_EQ (window.getName(), "Preset Saving");
    EXPECT_EQ (dialog.nameLabel.getText(), "MyPreset");
    EXPECT_EQ (dialog.categoryLabel.getText(), "");

    const auto preset = makePreset ("Crunch", "User", "Drive");
    // The same dialog is prepared a second time, so the title and both texts of the first call
    // must be overwritten, not just filled in when empty.
    dialog.prepareToShow (&preset, {});
    EXPECT_FALSE (dialog.isNewPreset());
    EXPECT_EQ (window.getName(), "Preset Editing");
    EXPECT_EQ (dialog.nameLabel.getText(), "Crunch");
    EXPECT_EQ (dialog.categoryLabel.getText(), "Drive");
}

TEST_F (SaveDialogTest, AnEmptyNameIsRefusedAndTheDialogStays)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("SaveDialogTest");
    folder.createDirectory();
    const auto file = folder.getChildFile ("Crunch.ferxpreset");
    ASSERT_TRUE (file.replaceWithText ("x"));

    const auto preset = makePreset ("Crunch", "User");
    dialog.prepareToShow (&preset, file);
    // Blanks and dots count as empty too: what is checked is the name left after cleaning, not the
    // typed text. Four attempts must give four messages.
    for (const auto* typed : { "", "  ", "..", ". ." })
    {
        dialog.nameLabel.setText (typed, juce::dontSendNotification);
        // triggerClick() only posts the click; without the pump that follows, the checks would run
        // before the dialog has reacted.
        dialog.okButton.triggerClick();
        ferrox::test::pumpMessages (10);
    }
    EXPECT_TRUE (saved.empty());
    EXPECT_TRUE (window.isVisible());
    EXPECT_TRUE (file.existsAsFile());
    ASSERT_EQ (desktop.editorMessages.size(), 4u);
    EXPECT_EQ (desktop.editorMessages[0].title, "Preset Save Error!");
    EXPECT_EQ (desktop.editorMessages[0].message, "Preset name must not be empty");
    folder.deleteRecursively();
}

TEST_F (SaveDialogTest, HandsOnSafeNamesAndTheEditedFile)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("SaveDialogTest");
    folder.createDirectory();
    const auto file = folder.getChildFile ("Old.ferxpreset");
    // Shares its base name with the preset file, so only the extension can tell the two apart.
    const auto notAPreset = folder.getChildFile ("Old.txt");
    ASSERT_TRUE (file.replaceWithText ("x"));
    ASSERT_TRUE (notAPreset.replaceWithText ("x"));
    const auto preset = makePreset ("Old", "User");

    dialog.prepareToShow (nullptr, {});
    dialog.nameLabel.setText ("New One", juce::dontSendNotification);
    dialog.okButton.triggerClick();
    ferrox::test::pumpMessages (10);
    ASSERT_EQ (saved.size(), 1u);
    EXPECT_EQ (saved[0].name, "New One");
    EXPECT_EQ (saved[0].category, "");
    // A new preset has no earlier file, and an empty File tells the receiver that there is nothing
    // to remove after writing.
    EXPECT_EQ (saved[0].replacedFile, juce::File());
    EXPECT_FALSE (window.isVisible());

    // Editing: the old file is handed on (and still there), not deleted here.
    window.setVisible (true);
    dialog.prepareToShow (&preset, file);
    dialog.nameLabel.setText ("../../Renamed", juce::dontSendNotification);
    dialog.categoryLabel.setText ("Amps/Clean", juce::dontSendNotification);
    dialog.okButton.triggerClick();
    ferrox::test::pumpMessages (10);
    ASSERT_EQ (saved.size(), 2u);
    // Only the rules are checked here, not the exact text: no separator may survive and the name
    // may not start with a dot, so it can't climb out of its folder.
    EXPECT_FALSE (saved[1].name.containsAnyOf ("/\\"));
    EXPECT_FALSE (saved[1].name.startsWith ("."));
    // A separator turns into an underscore, so one typed category stays one folder and doesn't
    // become "Clean" inside "Amps".
    EXPECT_EQ (saved[1].category, "Amps_Clean");
    EXPECT_EQ (saved[1].replacedFile, file);
    EXPECT_TRUE (file.existsAsFile());

    // A recorded file that is not a preset file is never handed on for removal.
    dialog.prepareToShow (&preset, notAPreset);
    // The name is not typed this time: prepareToShow() has put in "Old", which is enough for the
    // save to go through.
    dialog.okButton.triggerClick();
    ferrox::test::pumpMessages (10);
    ASSERT_EQ (saved.size(), 3u);
    EXPECT_EQ (saved[2].replacedFile, juce::File());
    folder.deleteRecursively();
}

// Separators become underscores, leading dots and blanks go, and "?" is dropped. The result may be
// empty, as for "..", so a caller has to check for that after the call, not before.
TEST (PresetsSaveDialogNames, AreMadeSafeAsOnePathPart)
{
    struct Row
    {
        const char* typed;
        const char* safe;
    };
    for (const auto& [typed, safe] : { Row { "Lead", "Lead" }, Row { "Hi-Gain & Co", "Hi-Gain & Co" }, Row { "a/b\\c", "a_b_c" },
                                       Row { "..", "" }, Row { " .hidden", "hidden" }, Row { "what?", "what" }, Row { "", "" } })
        EXPECT_EQ (PresetsSaveDialog::sanitisePathPart (typed), safe) << typed;
}

TEST (PresetsSaveDialogLayout, HeadingTwoRowsAndButtons)
{
    PresetsSaveDialog dialog;
    // The rows start 50 apart (45, 95, 145) and are 40 high, leaving gaps of 10. Each button sits
    // in half the width, 200, less 5 on either side: 5 to 195 and 205 to 395.
    EXPECT_EQ (dialog.getBounds(), Rect (0, 0, 400, 190));
    EXPECT_EQ (dialog.nameLabel.getBounds(), Rect (90, 45, 300, 40));
    EXPECT_EQ (dialog.categoryLabel.getBounds(), Rect (90, 95, 300, 40));
    EXPECT_EQ (dialog.okButton.getBounds(), Rect (5, 145, 190, 40));
    EXPECT_EQ (dialog.cancelButton.getBounds(), Rect (205, 145, 190, 40));

    // Narrower than the 90 pixels left of the text fields: a plain 50 - 90 - 10 would give a width
    // of -50, so sizes have to be clamped at zero.
    dialog.setSize (50, 60);
    for (auto* child : dialog.getChildren())
    {
        EXPECT_GE (child->getWidth(), 0);
        EXPECT_GE (child->getHeight(), 0);
    }
}

namespace
{
// The three presets differ in name, vendor and category, so a query can be aimed at one field. The
// search window exists before SetUp() adds them, so the tests call initialiseSearch() before their
// first query.
class SearchWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::vector<ferrox::Preset> presets;
        presets.push_back (makePreset ("Tube Drive", "FERX", "Pedals"));
        presets.push_back (makePreset ("Clean Boost", "FERX", "Pedals"));
        presets.push_back (makePreset ("Fuzz Wall", "Guest", ""));
        manager.addPresets (std::move (presets));
    }

    ferrox::test::PresetGuiPlugin plugin;
    ferrox::PresetManager& manager = plugin.install();
    // Declared last because it refers to the manager, which install() takes from the plugin; it is
    // destroyed before both.
    PresetSearchWindow search { manager };
};
} // namespace

TEST_F (SearchWindowTest, OpensEmptyAndCountsWhatItFinds)
{
    ferrox::test::CapturingLogger log;
    search.initialiseSearch();
    EXPECT_EQ (log.count ("Initializing preset search database..."), 1);
    EXPECT_EQ (log.count ("Finished scanning preset database in "), 1);
    EXPECT_TRUE (log.lines[1].endsWith (" milliseconds"));
    EXPECT_EQ (search.getCountLabel().getText(), "Found: 0 presets");
    EXPECT_EQ (search.getName(), "Presets Search");
    EXPECT_EQ (search.getBounds(), Rect (0, 0, 600, 400));

    // Two swapped letters: "drvie" scores about 0.655 against "drive", above the 0.5 that a query
    // of one token needs, and no other preset has a similar word.
    search.updateSearchResults ("drvie");
    EXPECT_EQ (search.getCountLabel().getText(), "Found: 1 presets");
    ASSERT_NE (search.getResultsModel(), nullptr);
    ASSERT_EQ (search.getResultsModel()->getNumRows(), 1);
    EXPECT_EQ (search.getResultsModel()->results[0]->getName(), "Tube Drive");

    // Found through the category, which "Tube Drive" and "Clean Boost" share; "Fuzz Wall" has
    // none.
    search.updateSearchResults ("pedals");
    EXPECT_EQ (search.getResultsModel()->getNumRows(), 2);
}

TEST_F (SearchWindowTest, ChoosingAResultLoadsIt)
{
    search.initialiseSearch();
    search.updateSearchResults ("fuzz");
    ASSERT_EQ (search.getResultsModel()->getNumRows(), 1);

    // Stands for pressing Enter on the first row of the list.
    search.getResultsModel()->returnKeyPressed (0);
    ASSERT_NE (manager.getCurrentPreset(), nullptr);
    EXPECT_EQ (manager.getCurrentPreset()->getName(), "Fuzz Wall");
    // Loading a preset leaves the preset list as it is, so the results stay; only a changed list
    // drops them.
    EXPECT_EQ (search.getResultsModel()->getNumRows(), 1);
}

TEST_F (SearchWindowTest, ResultsAreDroppedWhenThePresetListChanges)
{
    search.initialiseSearch();
    search.updateSearchResults ("boost");
    ASSERT_EQ (search.getResultsModel()->getNumRows(), 1);

    // The map is rebuilt: the old results would point at presets that may be gone.
    std::vector<ferrox::Preset> more;
    more.push_back (makePreset ("Boost Two", "Guest", ""));
    manager.addPresets (std::move (more));
    // No messages are pumped in between: the rows hold pointers to presets, so they must be gone
    // by the time addPresets() returns, before a repaint could use them.
    EXPECT_EQ (search.getResultsModel()->getNumRows(), 0);
    EXPECT_EQ (search.getCountLabel().getText(), "Found: 0 presets");

    // The next search uses the new list.
    search.updateSearchResults ("boost");
    // "Clean Boost" from SetUp() and the added "Boost Two", without another call of
    // initialiseSearch().
    EXPECT_EQ (search.getResultsModel()->getNumRows(), 2);
}

TEST_F (SearchWindowTest, LayoutAndRowPainting)
{
    search.setSize (600, 400);
    EXPECT_EQ (search.getSearchField().getBounds(), Rect (10, 10, 580, 40));
    // Runs from 60 to 380, which is eight whole rows of 40; the count label fits in below it, from
    // 381 to 399.
    EXPECT_EQ (search.getResultsList().getBounds(), Rect (10, 60, 580, 320));
    EXPECT_EQ (search.getCountLabel().getBounds(), Rect (10, 381, 580, 18));
    EXPECT_EQ (search.getResultsList().getRowHeight(), 40);

    search.initialiseSearch();
    search.updateSearchResults ("tube");
    // Cleared to transparent, so a coloured pixel can only come from the row's own painting.
    juce::Image row (juce::Image::ARGB, 300, 40, true);
    {
        // The inner scope ends the Graphics before the image is read, so that its drawing is
        // finished by then.
        juce::Graphics g (row);
        search.getResultsModel()->paintListBoxItem (0, g, 300, 40, true);
    }
    // The last argument above marks the row as selected; this pixel, at the left edge and half way
    // down, must show the selection colour.
    EXPECT_EQ (row.getPixelAt (2, 20), juce::Colour (0xff0eded4));
}
