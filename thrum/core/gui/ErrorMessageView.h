#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    The message overlay of the plug-in editor: a dark veil over the whole
    window with a title, a message and one or two buttons, so that messages
    stay inside the host's plug-in window instead of opening system dialogs.

    The editor owns one, added as a hidden child covering the whole window.
    Code anywhere reaches it through the static functions, which take any
    component inside the editor and walk up its parents to the editor (the
    first ancestor that is an audio processor editor with an overlay of its
    own). Any button hides the overlay again. Message thread only.
*/
class ErrorMessageView : public juce::Component
{
public:
    ErrorMessageView();
    ~ErrorMessageView() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /**
        Logs "ERROR MESSAGE REPORTED: " + title + "(" + message + ")" and, when
        the component is inside an editor, shows the report with one button
        labelled buttonText. Returns at once.
    */
    static void showErrorMessage (const juce::String& title, const juce::String& message,
                                  const juce::String& buttonText, juce::Component* component);

    /**
        Shows a question with "YES" and "NO" and waits for the answer, running
        the message loop in 50 ms slices meanwhile. Returns true for yes; false
        for no, when no editor is found, and when the editor closes before an
        answer.
    */
    static bool showYesNoBox (const juce::String& title, const juce::String& message, juce::Component* component);

    /** Offers to open a crashed instance's log file ("Show Log File" or "Cancel"). Returns at once. */
    static void showCrashLogView (juce::File logFile, juce::Component* component);

    /** The overlay of the editor the component is or belongs to, or null. */
    static ErrorMessageView* findOverlayFor (juce::Component* component);

    /**
        Configures two buttons with their own actions (each then hides the
        overlay); the caller makes the overlay visible.
    */
    void setParametersCustom (const juce::String& title, const juce::String& message,
                              const juce::String& button1Text, std::function<void()>&& button1Action,
                              const juce::String& button2Text, std::function<void()>&& button2Action);

    juce::Label titleLabel;
    juce::Label messageLabel;
    juce::TextButton okButton;
    juce::TextButton yesButton { "YES" };
    juce::TextButton noButton { "NO" };
    juce::TextButton customButton1;
    juce::TextButton customButton2;

    /** -1 while a question is open, 1 after "YES", 0 after "NO". */
    int yesNoResult = -1;

    /** How long each slice of the message loop runs while a question waits. */
    static constexpr int questionLoopSliceMs = 50;

private:
    void setTexts (const juce::String& title, const juce::String& message);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ErrorMessageView)
};
