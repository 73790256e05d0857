/*
 * Checks the message overlay of an editor: its layout, its plain reports, its yes/no questions and
 * its custom buttons. The static show functions take a component and use the overlay of the editor
 * around it; without such an editor a report is only logged and a question is answered false.
 * showYesNoBox() doesn't return until the question is settled, so tests queue the answer on a
 * timer before they ask. Button clicks arrive through the message loop, which a test must run
 * before it looks at their effect.
 */
#include "GuiTestHelpers.h"

#include <gtest/gtest.h>

namespace
{
// Holds an editor with its overlay and one child component, inner, which the tests pass as the
// place a message comes from.
struct OverlayFixture
{
    OverlayFixture() { editor->addAndMakeVisible (inner); }

    /** Clicks a button of the overlay once the question is showing. */
    static void answerLater (juce::Component::SafePointer<ferrox::test::OverlayEditor> editor, bool yes)
    {
        // The timer fires inside the message loop that the waiting question runs. The safe pointer
        // turns null if the editor is deleted before then.
        juce::Timer::callAfterDelay (60, [editor, yes]
                                     {
                                         if (editor != nullptr)
                                             (yes ? editor->overlay.yesButton : editor->overlay.noButton).triggerClick();
                                     });
    }

    // Returns the buttons in the fixed order of the list, so results can be compared directly.
    // isVisible() is a button's own flag and ignores its parents, so this also works while the
    // overlay is hidden.
    std::vector<juce::Component*> visibleButtons()
    {
        std::vector<juce::Component*> buttons;
        for (auto* b : { &view().okButton, &view().yesButton, &view().noButton, &view().customButton1, &view().customButton2 })
            if (b->isVisible())
                buttons.push_back (b);
        return buttons;
    }

    ErrorMessageView& view() { return editor->overlay; }

    ferrox::test::DummyProcessor processor;
    // Held by pointer so that a test can close the editor while a question is open. It comes after
    // processor, which it refers to and which must outlive it.
    std::unique_ptr<ferrox::test::OverlayEditor> editor = std::make_unique<ferrox::test::OverlayEditor> (processor);
    juce::Component inner;
};
} // namespace

TEST (ErrorMessageView, LayoutFollowsTheOverlaySize)
{
    OverlayFixture f;
    auto& v = f.view();
    EXPECT_EQ (v.getBounds(), juce::Rectangle<int> (0, 0, 1000, 600));
    // At 1000 by 600 this is 10% and 5% in from the left and top, 80% wide and 10% high.
    EXPECT_EQ (v.titleLabel.getBounds(), juce::Rectangle<int> (100, 30, 800, 60));
    EXPECT_EQ (v.messageLabel.getBounds(), juce::Rectangle<int> (100, 120, 800, 300));
    EXPECT_EQ (v.okButton.getBounds(), juce::Rectangle<int> (450, 480, 100, 60));
    EXPECT_EQ (v.yesButton.getBounds(), juce::Rectangle<int> (375, 480, 100, 60));
    EXPECT_EQ (v.noButton.getBounds(), juce::Rectangle<int> (525, 480, 100, 60));
    // The custom buttons take the same places as Yes and No, so only one of the pairs can be shown
    // at a time.
    EXPECT_EQ (v.customButton1.getBounds(), v.yesButton.getBounds());
    EXPECT_EQ (v.customButton2.getBounds(), v.noButton.getBounds());

    EXPECT_FLOAT_EQ (v.titleLabel.getFont().getHeight(), 48.0f);
    EXPECT_TRUE (v.titleLabel.getFont().isBold());
    EXPECT_FLOAT_EQ (v.messageLabel.getFont().getHeight(), 22.5f);
    EXPECT_EQ (v.titleLabel.findColour (juce::Label::textColourId), juce::Colour (0xffff0000));

    // Every product rounds to the nearest pixel.
    f.editor->setSize (333, 201);
    // 333 * 0.375 = 124.875 becomes 125 and 201 * 0.8 = 160.8 becomes 161, while the width of 33.3
    // and height of 20.1 round down.
    EXPECT_EQ (v.yesButton.getBounds(), juce::Rectangle<int> (125, 161, 33, 20));
    EXPECT_EQ (v.titleLabel.getBounds(), juce::Rectangle<int> (33, 10, 266, 20));
}

TEST (ErrorMessageView, ErrorReportIsLoggedAndShownWithOneButton)
{
    OverlayFixture f;
    // Has to exist before the report is made, or its line would be missed.
    ferrox::test::CapturingLogger log;

    ErrorMessageView::showErrorMessage ("Preset Load Failure", "Unable to load preset!", "OK", &f.inner);
    ASSERT_EQ (log.lines.size(), 1);
    EXPECT_EQ (log.lines[0], "ERROR MESSAGE REPORTED: Preset Load Failure(Unable to load preset!)");

    EXPECT_TRUE (f.view().isVisible());
    EXPECT_TRUE (f.view().isAlwaysOnTop());
    EXPECT_EQ (f.view().titleLabel.getText(), "Preset Load Failure");
    EXPECT_EQ (f.view().messageLabel.getText(), "Unable to load preset!");
    EXPECT_EQ (f.visibleButtons(), std::vector<juce::Component*> { &f.view().okButton });
    EXPECT_EQ (f.view().okButton.getButtonText(), "OK");

    // triggerClick() only posts the click, so the overlay is still showing until the message loop
    // has run.
    f.view().okButton.triggerClick();
    ferrox::test::runMessageLoopUntil ([&f] { return ! f.view().isVisible(); });
    EXPECT_FALSE (f.view().isVisible());
}

TEST (ErrorMessageView, ReportsOutsideAnEditorAreOnlyLogged)
{
    ferrox::test::CapturingLogger log;
    // This component has no parent, so no overlay can be found from it.
    juce::Component loose;
    ErrorMessageView::showErrorMessage ("Title", "Message", "OK", &loose);
    ErrorMessageView::showErrorMessage ("Title", "Message", "OK", nullptr);
    EXPECT_EQ (log.lines.size(), 2);
    // No answer is queued here: both questions must return at once, since a wait would never end.
    EXPECT_FALSE (ErrorMessageView::showYesNoBox ("Title", "Message", &loose));
    EXPECT_FALSE (ErrorMessageView::showYesNoBox ("Title", "Message", nullptr));
}

TEST (ErrorMessageView, QuestionWaitsForItsAnswer)
{
    for (const auto yes : { true, false })
    {
        OverlayFixture f;
        OverlayFixture::answerLater (f.editor.get(), yes);
        EXPECT_EQ (ErrorMessageView::showYesNoBox ("Warning", "Sure?", &f.inner), yes);
        EXPECT_FALSE (f.view().isVisible());
        // The answer stays readable after the overlay has closed: 1 for yes and 0 for no.
        EXPECT_EQ (f.view().yesNoResult, yes ? 1 : 0);
    }
}

TEST (ErrorMessageView, QuestionShowsOnlyYesAndNo)
{
    OverlayFixture f;
    // The checks run while the question below is waiting. The click on No at the end is what lets
    // that call return, and capturing f by reference is fine because f outlives the wait.
    juce::Timer::callAfterDelay (40, [&f]
                                 {
                                     EXPECT_EQ (f.visibleButtons(), (std::vector<juce::Component*> { &f.view().yesButton, &f.view().noButton }));
                                     EXPECT_EQ (f.view().titleLabel.getText(), "Warning");
                                     // -1 means that no answer has been given yet.
                                     EXPECT_EQ (f.view().yesNoResult, -1);
                                     f.view().noButton.triggerClick();
                                 });
    EXPECT_FALSE (ErrorMessageView::showYesNoBox ("Warning", "Sure?", &f.inner));
}

TEST (ErrorMessageView, QuestionEndsAsNoWhenTheEditorCloses)
{
    OverlayFixture f;
    // Deletes the overlay in the middle of its own question. The wait has to notice this and
    // return false without reading the result from the deleted view. The inner component belongs
    // to the fixture and survives.
    juce::Timer::callAfterDelay (60, [&f] { f.editor.reset(); });
    EXPECT_FALSE (ErrorMessageView::showYesNoBox ("Warning", "Sure?", &f.inner));
    EXPECT_EQ (f.editor, nullptr);
}

TEST (ErrorMessageView, CustomButtonsRunTheirActionsAndHide)
{
    OverlayFixture f;
    auto first = 0, second = 0;
    // Plants an old answer, to show that setting up new buttons resets it to -1.
    f.view().yesNoResult = 1;
    f.view().setParametersCustom ("Title", "Message", "One", [&first] { ++first; }, "Two", [&second] { ++second; });
    EXPECT_EQ (f.view().yesNoResult, -1);
    EXPECT_EQ (f.visibleButtons(), (std::vector<juce::Component*> { &f.view().customButton1, &f.view().customButton2 }));
    EXPECT_EQ (f.view().customButton1.getButtonText(), "One");
    EXPECT_EQ (f.view().customButton2.getButtonText(), "Two");
    EXPECT_FALSE (f.view().isVisible()); // the caller shows it

    f.view().setVisible (true);
    f.view().customButton2.triggerClick();
    // Waits for the action and not for the overlay to hide, so the check below also shows that the
    // overlay is hidden by the time the action has been seen to run.
    ferrox::test::runMessageLoopUntil ([&second] { return second > 0; });
    EXPECT_EQ (first, 0);
    EXPECT_EQ (second, 1);
    EXPECT_FALSE (f.view().isVisible());
}

TEST (ErrorMessageView, CrashLogOfferShowsItsTwoButtons)
{
    OverlayFixture f;
    // Only names a path; nothing creates the file.
    const auto missingLog = juce::File::getCurrentWorkingDirectory().getChildFile ("no_such_crash.log");
    ErrorMessageView::showCrashLogView (missingLog, &f.inner);

    EXPECT_TRUE (f.view().isVisible());
    EXPECT_EQ (f.view().titleLabel.getText(), "Crash detected!");
    EXPECT_EQ (f.view().messageLabel.getText(), "A previous instance of this plugin has crashed! Would you like to view the logs?");
    EXPECT_EQ (f.view().customButton1.getButtonText(), "Show Log File");
    EXPECT_EQ (f.view().customButton2.getButtonText(), "Cancel");
    EXPECT_EQ (f.visibleButtons(), (std::vector<juce::Component*> { &f.view().customButton1, &f.view().customButton2 }));
    ferrox::test::writeScreenshot (ferrox::test::paintIntoImage (f.view()), "crash_offer");

    // A log file that has gone opens nothing; the offer closes all the same.
    f.view().customButton1.triggerClick();
    ferrox::test::runMessageLoopUntil ([&f] { return ! f.view().isVisible(); });
    EXPECT_FALSE (f.view().isVisible());
}

TEST (ErrorMessageView, VeilIsTranslucentBlack)
{
    OverlayFixture f;
    f.view().setVisible (true);
    const auto image = ferrox::test::paintIntoImage (f.view());
    // The point (5, 5) lies outside the labels and buttons, which start at x = 100 and y = 30, so
    // only the veil is painted there. The alpha 0xd9 is 217 of 255, about 85%.
    EXPECT_EQ (image.getPixelAt (5, 5), juce::Colours::black.withAlpha ((juce::uint8) 0xd9));
}
