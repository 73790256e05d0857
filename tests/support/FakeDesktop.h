/*
 * Stands in for the desktop so that GUI code runs in tests without a window or a user. The test
 * fills dialogAnswers and answers beforehand, the code under test calls the service interfaces,
 * and the test then reads the recorded requests, messages, folders and URLs. File choices and
 * yes/no replies wait in separate queues, each used up from the front.
 */
#pragma once

#include <thrum/core/gui/DesktopServices.h>

#include <deque>
#include <vector>

namespace ferrox::test
{
/**
    Desktop services that answer like a user would, from answers the test
    queues, and remember what was asked. Installed for its lifetime.
*/
struct FakeDesktop : Clipboard, FileDialogs, MessageBoxes, SystemLauncher
{
    struct Shown
    {
        juce::String title, message;
    };

    // One object plays all four services, hence the same pointer four times.
    FakeDesktop() : scope (DesktopServices { this, this, this, this }) {}

    // Clipboard
    void copyText (const juce::String& text) override { clipboardText = text; }
    juce::String getText() override { return clipboardText; }

    // File dialogs: completes at once with the next queued answer (none: cancelled).
    std::shared_ptr<juce::FileChooser> launch (const Request& request, Completion completion) override
    {
        dialogRequests.push_back (request);
        juce::Array<juce::File> results;
        if (! dialogAnswers.empty())
        {
            // An empty file is still taken off the queue, but leaves the results empty as a
            // cancelled dialog does. Queuing { juce::File(), f } thus cancels the first dialog and
            // picks f in the second.
            if (dialogAnswers.front() != juce::File())
                results.add (dialogAnswers.front());
            dialogAnswers.pop_front();
        }
        // Runs before launch returns, unlike a real asynchronous dialog. The answer is already
        // popped, so a completion that opens another dialog gets the next one.
        if (completion != nullptr)
            completion (results);
        // No chooser exists, so the caller receives a null pointer.
        return {};
    }

    // Message boxes: questions take the next queued answer (none: no).
    void showMessageAsync (juce::MessageBoxIconType, const juce::String& title, const juce::String& message,
                           const juce::String&, juce::Component*) override { systemMessages.push_back ({ title, message }); }
    void showMessage (juce::MessageBoxIconType, const juce::String& title, const juce::String& message,
                      const juce::String&, juce::Component*) override { systemMessages.push_back ({ title, message }); }
    bool askOkCancel (juce::MessageBoxIconType, const juce::String& title, const juce::String& message,
                      const juce::String&, const juce::String&, juce::Component*) override
    {
        questions.push_back ({ title, message });
        return nextAnswer();
    }
    void showEditorMessage (const juce::String& title, const juce::String& message,
                            const juce::String&, juce::Component*) override { editorMessages.push_back ({ title, message }); }
    bool askEditorYesNo (const juce::String& title, const juce::String& message, juce::Component*) override
    {
        questions.push_back ({ title, message });
        return nextAnswer();
    }

    // Launcher
    bool openFolder (const juce::File& folder) override { openedFolders.push_back (folder); return true; }
    bool openURL (const juce::URL& url) override { openedURLs.push_back (url.toString (true)); return true; }

    // Both kinds of question draw from this one queue, so answers must be queued in the order the
    // questions come up. With { true, false } queued, the first gets true, the second false, and a
    // third false because nothing is left.
    bool nextAnswer()
    {
        if (answers.empty())
            return false;
        const auto answer = answers.front();
        answers.pop_front();
        return answer;
    }

    juce::String clipboardText;
    std::deque<juce::File> dialogAnswers;   ///< juce::File() answers "cancelled"
    std::vector<Request> dialogRequests;
    std::deque<bool> answers;
    std::vector<Shown> questions, systemMessages, editorMessages;
    std::vector<juce::File> openedFolders;
    std::vector<juce::String> openedURLs;

private:
    // Declared last, so it is built after the queues and records and destroyed before them.
    ScopedDesktopServices scope;
};
} // namespace ferrox::test
