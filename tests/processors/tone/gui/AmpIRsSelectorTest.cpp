/*
 * Drives the impulse-response selector inside a test editor: its menu IDs, stepping by keys and
 * wheel, choosing a user folder and loading a file. The folder travels through the shared settings
 * object, and a change there makes the open selectors rebuild their menus, directly on the message
 * thread or through the message loop when it comes from another thread. File choosers are replaced
 * by a recorded request and a stored callback, which the test calls with its answer. The built-in
 * IRs and the scanned files form one ring that the arrows and the wheel walk through.
 */
#include "UserIRFolder.h"

#include <thrum/core/SharedObjects.h>
#include <thrum/processors/tone/AmpIRs.h>
#include <thrum/processors/tone/AmpIRsSelector.h>

#include <core/gui/HostContextTestHelpers.h>
#include <support/MessageLoop.h>
#include <support/TemporaryFolder.h>

using ferrox::test::describeMenu;

namespace
{
/**
    An "Amp IRs" and its selector inside an editor, on a settings file of the
    test's own; the file choosers are replaced, so a test answers them.
*/
struct AmpIRsSelectorTest : ::testing::Test, ferrox::test::ProviderFixture
{
    AmpIRsSelectorTest()
    {
        settingsFile.deleteFile();
        settings->initialise (settingsFile, 60000);
        settings->addProperties ({ { AmpIRsSelector::userIRFolderSetting, "" } });
        // Set explicitly as well, so that the starting value does not depend on what the shared
        // settings object already held.
        settings->setProperty (AmpIRsSelector::userIRFolderSetting, juce::String());
        editor.addAndMakeVisible (panel);
    }

    ~AmpIRsSelectorTest() override
    {
        // The selectors go while the processor and the settings are still there; only then does
        // the fixture let go of the shared settings.
        selectors.clear();
        settings.reset();
    }

    // Gets the selector the way an editor does, from the processor's custom components, and throws
    // if it is of another type, since the tests could not go on without it.
    AmpIRsSelector& makeSelector()
    {
        juce::OwnedArray<juce::Component> components;
        EXPECT_FALSE (irs.getCustomComponents (components, provider));
        EXPECT_EQ (components.size(), 1);
        auto* selector = dynamic_cast<AmpIRsSelector*> (components.getFirst());
        if (selector == nullptr)
            throw std::runtime_error ("expected an AmpIRsSelector");
        // Passing false takes the pointer out without deleting it. Otherwise the local array would
        // delete the selector, which the fixture's array is about to own.
        components.removeObject (selector, false);
        selectors.add (selector);
        // Added hidden, so the selector keeps the name "ir__box" until a test makes it visible.
        panel.addChildComponent (selector);
        selector->launchChooser = [this] (const AmpIRsSelector::ChooserRequest& request, AmpIRsSelector::ChooserCallback callback)
        {
            requests.push_back (request);
            // Only the latest callback is kept, while the requests pile up. It stays in place
            // after a call, so a test can answer the same chooser twice, first with nothing and
            // then with a file.
            pendingChooser = std::move (callback);
        };
        return *selector;
    }

    // Writes the setting instead of calling a selector, so it reaches all the open ones. A
    // selector made afterwards picks the folder up when it is built.
    void useFolder (const juce::File& folderToUse)
    {
        settings->setProperty (AmpIRsSelector::userIRFolderSetting, folderToUse.getFullPathName());
    }

    void setIR (int index)
    {
        auto* ir = irs.getVTS().getParameter ("ir");
        // The host side of a parameter takes 0 to 1, so the index goes through the parameter's own
        // range first.
        ir->setValueNotifyingHost (ir->convertTo0to1 ((float) index));
    }

    // Loads into the processor directly, past the selector, which then has to follow a change it
    // did not make itself.
    void loadFile (const juce::File& file)
    {
        irs.loadIRFromStream (std::make_unique<juce::FileInputStream> (file), {}, file, nullptr);
    }

    const ferrox::test::TemporaryFolder settingsFolder { "amp_irs_selector" };
    const juce::File settingsFile = settingsFolder.getChildFile ("settings.json");
    // Shared with the code under test, which is how a value written here reaches the selectors.
    std::shared_ptr<ferrox::GlobalPluginSettings> settings = ferrox::getSharedPluginSettings();
    ferrox::test::UserIRFolder folder;
    AmpIRs irs;
    juce::Component panel;
    juce::OwnedArray<AmpIRsSelector> selectors;
    std::vector<AmpIRsSelector::ChooserRequest> requests;
    AmpIRsSelector::ChooserCallback pendingChooser;
};

// An item's ID is its IR index plus one, because JUCE keeps 0 for "nothing selected".
const juce::StringArray builtInItems { "Fender (1)", "Marshall (2)", "Bogner (3)", "Bass (4)" };
} // namespace

TEST_F (AmpIRsSelectorTest, MenuItemIDsWithoutAndWithUserFiles)
{
    auto& selector = makeSelector();
    EXPECT_EQ (selector.getName(), "ir__box");
    EXPECT_EQ (selector.getText(), "Fender");
    auto expected = builtInItems;
    expected.addArray ({ "---", "Load From File (5)", "Select User IRs Directory (6)" });
    EXPECT_EQ (describeMenu (*selector.getRootMenu()), expected);

    for (auto path : { "a.wav", "b.wav", "Cabs/c.wav" })
        folder.addWav (path);
    useFolder (folder.root);
    expected = builtInItems;
    // The three files take the IDs 5 to 7 and push the two actions from 5 and 6 to 8 and 9, so an
    // action's ID depends on the number of files found.
    expected.addArray ({ "User:/", "  Cabs/", "    c (5)", "  a (6)", "  b (7)", "---", "Load From File (8)", "Select User IRs Directory (9)" });
    EXPECT_EQ (describeMenu (*selector.getRootMenu()), expected);

    // A folder that does not exist keeps the menu.
    useFolder (folder.root.getChildFile ("gone"));
    EXPECT_EQ (describeMenu (*selector.getRootMenu()), expected);

    selector.setVisible (true);
    EXPECT_EQ (selector.getName(), "IR");
}

TEST_F (AmpIRsSelectorTest, ArrowsAndWheelStepThroughBuiltInAndUserIRsInMenuOrder)
{
    const auto user0 = folder.addWav ("first.wav");
    const auto user1 = folder.addWav ("second.wav");
    ferrox::test::UserIRFolder elsewhere;
    // Lies in a second folder that is never scanned, so it can be loaded but has no item in the
    // menu.
    const auto outside = elsewhere.addWav ("outside.wav");
    useFolder (folder.root);
    auto& selector = makeSelector();

    enum Start { fender, bass, firstUser, secondUser, outsideFile };
    // The order matters: everything from wheelDown on is sent as a wheel event further down,
    // everything before it as a key.
    enum Input { left, right, wheelDown, wheelUp, wheelSideways };
    struct Step
    {
        Start start;
        Input input;
        int expectedIndex;      // the built-in IR, or the custom index for a file
        juce::String expectedText;
    };
    const auto custom = AmpIRs::getCustomIRIndex();
    // The ring runs Fender, Marshall, Bogner, Bass, first, second and back to Fender. A file
    // outside the folder has no place in it: right goes to the first built-in IR and left to the
    // last one. A negative deltaY steps forward and a positive one back, and a positive deltaX
    // counts like a positive deltaY, so Bass goes back to Bogner.
    const Step steps[] = {
        { bass, right, custom, "first" },
        { secondUser, right, 0, "Fender" },
        { fender, left, custom, "second" },
        { firstUser, left, 3, "Bass" },
        { firstUser, right, custom, "second" },
        { outsideFile, right, 0, "Fender" },
        { outsideFile, left, 3, "Bass" },
        { fender, right, 1, "Marshall" },
        { fender, wheelDown, 1, "Marshall" },
        { bass, wheelUp, 2, "Bogner" },
        { bass, wheelSideways, 2, "Bogner" },
    };

    for (const auto& step : steps)
    {
        // Each step sets its own start, so no row depends on where the one before it ended.
        switch (step.start)
        {
            case fender: setIR (0); break;
            case bass: setIR (3); break;
            case firstUser: loadFile (user0); break;
            case secondUser: loadFile (user1); break;
            case outsideFile: loadFile (outside); break;
        }

        // Zeroed, so that only the one delta set below has an effect.
        juce::MouseWheelDetails wheel {};
        switch (step.input)
        {
            case left: EXPECT_TRUE (selector.keyPressed (juce::KeyPress (juce::KeyPress::leftKey))); break;
            case right: EXPECT_TRUE (selector.keyPressed (juce::KeyPress (juce::KeyPress::rightKey))); break;
            case wheelDown: wheel.deltaY = -0.5f; break;
            case wheelUp: wheel.deltaY = 0.5f; break;
            case wheelSideways: wheel.deltaX = 0.5f; break;
        }
        if (step.input >= wheelDown)
            selector.mouseWheelMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                                       &selector, &selector, juce::Time(), {}, juce::Time(), 1, false),
                                     wheel);

        const auto where = "start " + std::to_string (step.start) + ", input " + std::to_string (step.input);
        EXPECT_EQ (irs.getCurrentIRIndex(), step.expectedIndex) << where;
        EXPECT_EQ (selector.getText(), step.expectedText) << where;
    }

    // The box shows a listed file as its menu item.
    loadFile (user1);
    // The built-in IRs hold 1 to 4 and first.wav 5, which makes second.wav item 6.
    EXPECT_EQ (selector.getSelectedId(), 6);

    // Modified arrows are left to others.
    setIR (2);
    for (auto modifier : { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::altModifier })
    {
        EXPECT_FALSE (selector.keyPressed (juce::KeyPress (juce::KeyPress::rightKey, modifier, 0)));
        EXPECT_FALSE (selector.keyPressed (juce::KeyPress (juce::KeyPress::leftKey, modifier, 0)));
    }
    EXPECT_FALSE (selector.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ (irs.getCurrentIRIndex(), 2);
}

TEST_F (AmpIRsSelectorTest, WithoutUserFilesTheArrowsWrapAroundTheBuiltInIRs)
{
    auto& selector = makeSelector();
    setIR (0);
    // Backwards from index 0 lands on 3, and forwards from 3 lands on 0 again.
    selector.previousIR();
    EXPECT_EQ (selector.getText(), "Bass");
    selector.nextIR();
    EXPECT_EQ (selector.getText(), "Fender");
}

TEST_F (AmpIRsSelectorTest, ChoosingAFolderInOneSelectorRebuildsEveryOpenOne)
{
    folder.addWav ("cab.wav");
    auto& first = makeSelector();
    auto& second = makeSelector();
    // Built while no folder was set, so its files can only come from the choice made in the other
    // selector.
    EXPECT_EQ (second.getUserIRs().getLeafCount(), 0);

    first.selectUserIRsDirectory();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].title, "User IR Folder");
    EXPECT_EQ (requests[0].flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories);

    pendingChooser ({}); // cancelled
    EXPECT_EQ (settings->getProperty<juce::String> (AmpIRsSelector::userIRFolderSetting), "");

    pendingChooser ({ folder.root });
    EXPECT_EQ (settings->getProperty<juce::String> (AmpIRsSelector::userIRFolderSetting), folder.root.getFullPathName());
    // No message loop runs here: on the message thread both menus are already rebuilt when the
    // callback returns.
    for (auto* selector : { &first, &second })
    {
        EXPECT_EQ (selector->getUserIRs().getLeafCount(), 1);
        EXPECT_TRUE (describeMenu (*selector->getRootMenu()).contains ("  cab (5)"));
    }

    // Choosing the same folder again rescans it.
    folder.addWav ("new.wav");
    first.selectUserIRsDirectory();
    // The setting keeps the same text, so the rescan must not depend on the value being different;
    // the count goes from 1 to 2.
    pendingChooser ({ folder.root });
    EXPECT_EQ (second.getUserIRs().getLeafCount(), 2);

    // A change announced off the message thread reaches the menus on it.
    folder.addWav ("third.wav");
    std::thread elsewhere ([this] { useFolder (folder.root); });
    // The join makes sure that the setting is written. The menus are only rebuilt on the message
    // thread, so its loop has to run before the counts can reach 3.
    elsewhere.join();
    EXPECT_TRUE (ferrox::test::runMessageLoopUntil ([&] { return first.getUserIRs().getLeafCount() == 3 && second.getUserIRs().getLeafCount() == 3; }));
}

TEST_F (AmpIRsSelectorTest, AFailedLoadFromTheChooserShowsTheErrorAndReturnsToTheFirstIR)
{
    auto& selector = makeSelector();
    // Neither the first IR nor the custom one, so "left alone" (2) and "sent back to the first"
    // (0) can be told apart below.
    setIR (2);

    selector.loadIRFromFile();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].title, "Custom IR");
    EXPECT_EQ (requests[0].wildcard, irs.formatManager.getWildcardForAllFormats());
    EXPECT_EQ (requests[0].flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);

    pendingChooser ({});
    EXPECT_EQ (irs.getCurrentIRIndex(), 2) << "a cancelled chooser does nothing";

    // The name ends in .wav, but its 21 bytes hold no format or audio data, so it is the reading
    // that fails, not the choice of file.
    pendingChooser ({ folder.add ("broken.wav", juce::MemoryBlock ("RIFF and nothing else", 21)) });
    // The error needs the message loop to run before it shows, and the overlay becoming visible is
    // the sign that it did.
    EXPECT_TRUE (ferrox::test::runMessageLoopUntil ([this] { return editor.overlay.isVisible(); }));
    EXPECT_EQ (irs.getCurrentIRIndex(), 0);
    EXPECT_EQ (selector.getText(), "Fender");

    // A good file is named after itself.
    pendingChooser ({ folder.addWav ("My Cab.wav") });
    EXPECT_EQ (irs.getCurrentIRIndex(), AmpIRs::getCustomIRIndex());
    EXPECT_EQ (selector.getText(), "My Cab");
}
