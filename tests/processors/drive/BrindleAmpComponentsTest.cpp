/*
 * Drives the model selector and knobs of the Brindle amp as a user would and checks that processor
 * and controls stay in step. The fixture has the processor create its components, then the tests
 * select box items or load models directly and read back the names, visibility and output level.
 * File choosers, error messages and opened links go through a fake desktop: a test queues a
 * chooser answer before it selects "Custom" and reads the recorded requests afterwards.
 * Notifications are sent synchronously, so the results can be checked on the next line.
 */
#include <support/FakeDesktop.h>
#include <support/PopupMenuWalk.h>
#include <support/ProcessorBench.h>
#include <support/TemporaryFolder.h>

#include <core/gui/HostContextTestHelpers.h>
#include <neural/ReferenceNetworks.h>

#include <thrum/core/ProjectLinks.h>
#include <thrum/core/gui/ModulatableSlider.h>
#include <thrum/processors/drive/BrindleAmp.h>

#include <gtest/gtest.h>

using namespace ferrox::test;

namespace
{
// Holds everything one test needs. The destructor deletes the components first, while the
// processor, the desktop and the provider base they were created with are still alive.
struct BrindleAmpComponentsTest : ::testing::Test, ProviderFixture
{
    ~BrindleAmpComponentsTest() override { components.clear(); }

    // Must run before a test touches slider, box or knobs, which are null or empty until then. It
    // returns void because the ASSERT macros can only be used in such functions.
    void makeComponents()
    {
        EXPECT_FALSE (processor.getCustomComponents (components, provider));
        ASSERT_EQ (components.size(), 2);
        slider = dynamic_cast<juce::Slider*> (components[0]);
        box = dynamic_cast<juce::ComboBox*> (components[1]);
        ASSERT_NE (slider, nullptr);
        ASSERT_NE (box, nullptr);
        // The knobs are children of the slider component and are told apart by child order alone,
        // so adding or reordering knobs shifts the indices used throughout the tests.
        for (auto* child : slider->getChildren())
            if (auto* knob = dynamic_cast<ModulatableSlider*> (child))
                knobs.push_back (knob);
        ASSERT_EQ (knobs.size(), 2u); // gain, then condition
    }

    // Uses EXPECT rather than ASSERT because the function returns a value. An existing file of
    // that name is replaced, which lets a loop reuse one name.
    juce::File writeModelFile (const juce::String& name, const std::string& text)
    {
        auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithText (text));
        return file;
    }

    // Members are built in this order: the folder path is read from the temporary folder, which
    // therefore has to come first.
    TemporaryFolder temporary { "brindle" };
    const juce::File folder = temporary.folder;
    FakeDesktop desktop;
    BrindleAmp processor;
    juce::OwnedArray<juce::Component> components;
    // These pointers do not own anything; they point into the components array and dangle once it
    // is cleared.
    juce::Slider* slider = nullptr;
    juce::ComboBox* box = nullptr;
    std::vector<ModulatableSlider*> knobs;
};
} // namespace

TEST_F (BrindleAmpComponentsTest, NamedForTheirParametersAndListingTheModels)
{
    makeComponents();
    EXPECT_EQ (slider->getName(), "condition__gain__");
    EXPECT_EQ (box->getName(), "model__box");
    EXPECT_EQ (box->getNumItems(), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (box->getItemText (i), BrindleAmp::getBuiltInModelNames()[i]);
    EXPECT_EQ (box->getItemText (3), "Custom");
    // Combo box IDs start at 1 because JUCE keeps 0 for no selection, so the fourth item, at index
    // 3, has ID 4. Other tests use that ID to open the chooser.
    EXPECT_EQ (box->getItemId (3), 4);
    EXPECT_EQ (box->getText(), "Blues Jr.");

    EXPECT_DOUBLE_EQ (knobs[0]->getMinimum(), -18.0);
    EXPECT_DOUBLE_EQ (knobs[1]->getMaximum(), 1.0);
}

TEST_F (BrindleAmpComponentsTest, TheKnobFollowsTheModelShapeAtOnce)
{
    makeComponents();
    // Making the slider visible is what settles which knob shows: the built-in model has a
    // condition input, so the condition knob appears and the name changes to match.
    slider->setVisible (true);
    EXPECT_TRUE (knobs[1]->isVisible());
    EXPECT_FALSE (knobs[0]->isVisible());
    EXPECT_EQ (slider->getName(), "Condition");

    // A one-input network has no condition, so the gain knob takes over. No message loop runs in
    // between, which means that the load itself has to update the controls.
    processor.loadModelFromJson (ferrox::neural::test::ReferenceLstm::random (1, 40, 3).toDocument(), "One Input");
    EXPECT_TRUE (knobs[0]->isVisible());
    EXPECT_FALSE (knobs[1]->isVisible());
    EXPECT_EQ (slider->getName(), "Gain");
    EXPECT_EQ (box->getText(), "One Input");
}

TEST_F (BrindleAmpComponentsTest, ChoosingABuiltInModelLoadsIt)
{
    makeComponents();
    box->setSelectedItemIndex (2, juce::sendNotificationSync);
    EXPECT_EQ (processor.getModelName(), "Mesa Mini Rectifier (Modern)");
    EXPECT_EQ (processor.getOutputLevel(), 0.5f);
    EXPECT_EQ (box->getText(), "Mesa Mini Rectifier (Modern)");
}

TEST_F (BrindleAmpComponentsTest, ACancelledChooserRestoresTheBoxText)
{
    makeComponents();
    // Starting from the third model makes the check sharp: its name differs from both "Custom" and
    // the default model, and its output level of 0.5 would expose a reset to 1.
    processor.loadModel (2);
    box->setSelectedId (4, juce::sendNotificationSync); // no answer queued: cancelled

    ASSERT_EQ (desktop.dialogRequests.size(), 1u);
    EXPECT_EQ (desktop.dialogRequests[0].title, "Brindle Model");
    EXPECT_EQ (desktop.dialogRequests[0].filePatterns, "*.json");
    EXPECT_EQ (box->getText(), "Mesa Mini Rectifier (Modern)");
    EXPECT_EQ (processor.getModelName(), "Mesa Mini Rectifier (Modern)");
    EXPECT_EQ (processor.getOutputLevel(), 0.5f); // a cancel changes nothing but the text
}

TEST_F (BrindleAmpComponentsTest, AUserFileShowsItsNameAndPlaysAfterItIsDeleted)
{
    makeComponents();
    processor.loadModel (2);
    auto document = ferrox::neural::test::ReferenceLstm::random (1, 40, 8).toDocument();
    // A name is stored in the document to show that the file name without its extension wins over
    // it.
    document[BrindleAmp::modelNameKey] = "Name Inside";
    const auto file = writeModelFile ("Crunch Box.json", document.dump (2));

    desktop.dialogAnswers.push_back (file);
    box->setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (box->getText(), "Crunch Box");
    EXPECT_EQ (processor.getModelInputKind(), BrindleAmp::ModelInputKind::Unconditioned);
    // The earlier built-in model had set 0.5, so a user file brings the level back to 1.
    EXPECT_EQ (processor.getOutputLevel(), 1.0f);

    // The state is saved before the file is deleted, so the second processor can get the network
    // only from the state itself.
    const auto state = processor.toXML();
    ASSERT_TRUE (file.deleteFile());

    BrindleAmp reopened;
    reopened.fromXML (state.get(), ferrox::Version (1, 2, 0), false);
    EXPECT_EQ (reopened.getModelName(), "Crunch Box");

    juce::AudioBuffer<float> a (2, 256), b (2, 256);
    // Both processors get the same two prepares, the first of which ramps the input gain up from
    // 0, so that the exact comparison below starts from equal states.
    for (auto* amp : { &processor, &reopened })
    {
        amp->prepare (48000.0, 256);
        amp->prepare (48000.0, 256);
    }
    fillSine (a, 220.0, 48000.0, 0);
    b = a;
    processor.processAudio (a);
    reopened.processAudio (b);
    for (int n = 0; n < 256; ++n)
        ASSERT_EQ (a.getSample (0, n), b.getSample (0, n));
}

TEST_F (BrindleAmpComponentsTest, AFailedUserFileShowsTheErrorAndPlaysTheFirstModel)
{
    struct Case
    {
        const char* what;
        std::string text;
        const char* reasonContains;
    };
    auto badShape = ferrox::neural::test::ReferenceLstm::random (2, 40, 1).toDocument();
    // One row of the recurrent weights drops from 40 values to 39.
    badShape["state_dict"]["rec.weight_hh_l0"][5].erase (0);
    // This copy still has the ragged row, yet the expected reason is the bare exception text: an
    // unsupported size is reported ahead of a malformed weight.
    auto wrongSize = badShape;
    wrongSize["model_data"]["hidden_size"] = 24;
    const Case cases[] {
        { "not JSON", "{ nope", "parse" },
        { "empty", "", "parse" },
        { "ragged rows", badShape.dump(), "rec.weight_hh_l0" },
        { "unsupported size", wrongSize.dump(), "std::exception" },
    };

    makeComponents();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Loading the second model first distinguishes falling back to the first built-in from
        // merely keeping the model in use.
        processor.loadModel (1);
        desktop.editorMessages.clear();
        desktop.dialogAnswers.push_back (writeModelFile ("bad.json", c.text));
        box->setSelectedId (4, juce::sendNotificationSync);

        EXPECT_EQ (processor.getModelName(), "Blues Jr.");
        EXPECT_EQ (box->getText(), "Blues Jr.");
        ASSERT_EQ (desktop.editorMessages.size(), 1u);
        EXPECT_EQ (desktop.editorMessages[0].title, "Brindle Error");
        EXPECT_TRUE (desktop.editorMessages[0].message.startsWith ("Unable to load Brindle model from file!\n\n"));
        EXPECT_TRUE (desktop.editorMessages[0].message.contains (c.reasonContains)) << desktop.editorMessages[0].message;
    }

    // A file that is gone cannot be read either.
    processor.loadModel (1);
    desktop.editorMessages.clear();
    desktop.dialogAnswers.push_back (folder.getChildFile ("missing.json"));
    box->setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (processor.getModelName(), "Blues Jr.");
    ASSERT_EQ (desktop.editorMessages.size(), 1u);
}

TEST_F (BrindleAmpComponentsTest, ThePopupMenuLinksToTheProjectPage)
{
    juce::PopupMenu menu;
    processor.addToPopupMenu (menu);
    const auto texts = menuTexts (menu);
    ASSERT_GE (texts.size(), 3);
    EXPECT_EQ (texts[texts.size() - 2], "Download more models");
    EXPECT_EQ (texts[texts.size() - 1], "---");
    EXPECT_TRUE (texts.contains ("Sample Rate Correction Filter"));

    // The iterator is told not to enter submenus, so the link has to be an item of the top level.
    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
        if (it.getItem().text == "Download more models")
            it.getItem().action();
    EXPECT_EQ (desktop.openedURLs, (std::vector<juce::String> { juce::URL (ferrox::projectWebPage).toString (true) }));
}
