/*
 * Serves every message and question in an editor from one overlay by changing its texts and
 * choosing which buttons are visible. The static functions find the overlay from a component, fill
 * it and show it, and the button handlers hide it again. Only showYesNoBox waits: it pumps the
 * message loop until a handler has written yesNoResult. As the overlay is shared, a new message
 * overwrites the one on display.
 */
#include "ErrorMessageView.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
void setButtonText (juce::TextButton& button, const juce::String& text)
{
    // Repaint only when the text really changes.
    if (button.getButtonText() != text)
        button.setButtonText (text);
}
} // namespace

ErrorMessageView::ErrorMessageView()
{
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (0xffff0000));
    titleLabel.setJustificationType (juce::Justification::centred);
    messageLabel.setJustificationType (juce::Justification::centred);

    // OK only hides the overlay and leaves yesNoResult as it was.
    okButton.onClick = [this] { setVisible (false); };
    yesButton.onClick = [this]
    {
        yesNoResult = 1;
        setVisible (false);
    };
    noButton.onClick = [this]
    {
        yesNoResult = 0;
        setVisible (false);
    };

    // All the buttons start out visible inside the hidden overlay, so each way of showing it must
    // set the visibility of all five.
    for (auto* child : std::initializer_list<juce::Component*> { &titleLabel, &messageLabel, &okButton, &yesButton,
                                                                  &noButton, &customButton1, &customButton2 })
        addAndMakeVisible (child);

    setVisible (false);
}

ErrorMessageView::~ErrorMessageView() = default;

void ErrorMessageView::paint (juce::Graphics& g)
{
    // 0xd9 is 217 of 255, a black about 85 percent opaque that lets the editor show through
    // faintly.
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0xd9));
}

void ErrorMessageView::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // Positions and sizes are fractions of the overlay. At 800 by 600 the "YES" button spans x 300
    // to 380 and "NO" 420 to 500, symmetric about the middle at 400.
    const auto place = [w, h] (juce::Component& child, float x, float y, float width, float height)
    {
        child.setBounds (juce::roundToInt (x * w), juce::roundToInt (y * h),
                         juce::roundToInt (width * w), juce::roundToInt (height * h));
    };

    place (titleLabel, 0.1f, 0.05f, 0.8f, 0.1f);
    place (messageLabel, 0.1f, 0.2f, 0.8f, 0.5f);
    place (okButton, 0.45f, 0.8f, 0.1f, 0.1f);
    place (yesButton, 0.375f, 0.8f, 0.1f, 0.1f);
    place (noButton, 0.525f, 0.8f, 0.1f, 0.1f);
    // The custom buttons take the same places as "YES" and "NO", so the two pairs must not be
    // visible together.
    customButton1.setBounds (yesButton.getBounds());
    customButton2.setBounds (noButton.getBounds());

    // The font sizes come from the label heights, so they are set after placing. In a 600 pixel
    // overlay the title label is 60 high and its font 48, the message label 300 and its font 22.5.
    titleLabel.setFont (juce::Font (0.8f * (float) titleLabel.getHeight()).boldened());
    messageLabel.setFont (juce::Font (0.075f * (float) messageLabel.getHeight()));
}

ErrorMessageView* ErrorMessageView::findOverlayFor (juce::Component* component)
{
    // The walk starts at the component itself, so the editor can be passed directly. An editor
    // without an overlay does not end it; the search goes on to outer parents.
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
    {
        if (dynamic_cast<juce::AudioProcessorEditor*> (c) == nullptr)
            continue;

        // Only direct children are examined, so the overlay must be added to the editor itself and
        // not to a nested panel.
        for (auto* child : c->getChildren())
            if (auto* overlay = dynamic_cast<ErrorMessageView*> (child))
                return overlay;
    }
    return nullptr;
}

void ErrorMessageView::setTexts (const juce::String& title, const juce::String& message)
{
    // Keeps the overlay above its sibling components, including ones added to the editor later.
    setAlwaysOnTop (true);
    titleLabel.setText (title, juce::dontSendNotification);
    messageLabel.setText (message, juce::dontSendNotification);
}

void ErrorMessageView::showErrorMessage (const juce::String& title, const juce::String& message,
                                         const juce::String& buttonText, juce::Component* component)
{
    // Logging comes before the lookup, so a report without an editor to show it still leaves a
    // trace.
    juce::Logger::writeToLog ("ERROR MESSAGE REPORTED: " + title + "(" + message + ")");

    auto* overlay = findOverlayFor (component);
    if (overlay == nullptr)
        return;

    overlay->setTexts (title, message);
    setButtonText (overlay->okButton, buttonText);

    overlay->okButton.setVisible (true);
    overlay->yesButton.setVisible (false);
    overlay->noButton.setVisible (false);
    overlay->customButton1.setVisible (false);
    overlay->customButton2.setVisible (false);
    overlay->setVisible (true);
}

// The answer arrives through yesNoResult, written by the button handlers while this function is
// still on the stack. Other messages are handled during the wait, so the caller must expect its
// own components to be gone when this returns.
bool ErrorMessageView::showYesNoBox (const juce::String& title, const juce::String& message, juce::Component* component)
{
    juce::Component::SafePointer<ErrorMessageView> overlay (findOverlayFor (component));
    if (overlay == nullptr)
        return false;

    // An answer left from an earlier question would end the wait at once, so it is cleared before
    // the buttons can be used.
    overlay->yesNoResult = -1;
    overlay->setTexts (title, message);
    overlay->okButton.setVisible (false);
    overlay->customButton1.setVisible (false);
    overlay->customButton2.setVisible (false);
    overlay->yesButton.setVisible (true);
    overlay->noButton.setVisible (true);
    overlay->setVisible (true);

    // The editor, and the overlay with it, may close while the question is
    // open; that ends the wait as a "no".
    while (overlay != nullptr && overlay->yesNoResult < 0)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (questionLoopSliceMs);

    // The overlay may have been deleted during the last slice, so the pointer is tested again
    // before the result is read.
    return overlay != nullptr && overlay->yesNoResult == 1;
}

void ErrorMessageView::setParametersCustom (const juce::String& title, const juce::String& message,
                                            const juce::String& button1Text, std::function<void()>&& button1Action,
                                            const juce::String& button2Text, std::function<void()>&& button2Action)
{
    yesNoResult = -1;
    setTexts (title, message);
    okButton.setVisible (false);
    yesButton.setVisible (false);
    noButton.setVisible (false);
    customButton1.setVisible (true);
    customButton2.setVisible (true);

    setButtonText (customButton1, button1Text);
    setButtonText (customButton2, button2Text);

    // Each call replaces the handlers, dropping earlier actions. The action must not be empty,
    // since calling an empty std::function throws, and it must not delete the overlay, which is
    // still used afterwards to hide itself.
    customButton1.onClick = [this, action = std::move (button1Action)]
    {
        action();
        setVisible (false);
    };
    customButton2.onClick = [this, action = std::move (button2Action)]
    {
        action();
        setVisible (false);
    };
}

void ErrorMessageView::showCrashLogView (juce::File logFile, juce::Component* component)
{
    auto* overlay = findOverlayFor (component);
    if (overlay == nullptr)
        return;

    // The file is captured by value because the click comes after this function has returned.
    overlay->setParametersCustom (
        "Crash detected!",
        "A previous instance of this plugin has crashed! Would you like to view the logs?",
        "Show Log File",
        [logFile]
        {
            // Existence is checked at the click, so a log removed in the meantime simply opens
            // nothing.
            if (logFile.existsAsFile())
                logFile.startAsProcess();
        },
        "Cancel",
        [] {});
    // setParametersCustom leaves the overlay's own visibility alone, so it is shown here once both
    // buttons are ready.
    overlay->setVisible (true);
}
