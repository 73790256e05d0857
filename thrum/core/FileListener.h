#pragma once

#include <juce_events/juce_events.h>

namespace ferrox
{
/**
    Polls a file's modification time on a message-thread timer and reports
    when it moved forward. Polling keeps this portable and cheap; the period
    only bounds how late a change by another process is noticed.
*/
class FileListener : public juce::Timer
{
public:
    FileListener (const juce::File& fileToWatch, int periodMs);
    ~FileListener() override;

    void timerCallback() override;

    /** Called on the message thread when the file's modification time increased. */
    virtual void listenerFileChanged() = 0;

    [[nodiscard]] const juce::File& getListenerFile() const noexcept { return listenerFile; }

private:
    /** Milliseconds since 1970 (UTC) of the last write; 0 when the file cannot be examined. */
    [[nodiscard]] juce::int64 readModificationTimeMs() const;

    const juce::File listenerFile;
    juce::int64 fileModificationTimeMs = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileListener)
};
} // namespace ferrox
