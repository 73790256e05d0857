#include "FileListener.h"

namespace ferrox
{
FileListener::FileListener (const juce::File& fileToWatch, int periodMs)
    : listenerFile (fileToWatch),
      fileModificationTimeMs (readModificationTimeMs())
{
    startTimer (periodMs);
}

FileListener::~FileListener()
{
    stopTimer();
}

juce::int64 FileListener::readModificationTimeMs() const
{
    if (! listenerFile.exists())
        return 0;

    return listenerFile.getLastModificationTime().toMilliseconds();
}

void FileListener::timerCallback()
{
    // Only a later time counts: a deleted file reads 0 and is not a change.
    const auto newTimeMs = readModificationTimeMs();
    if (newTimeMs > fileModificationTimeMs)
    {
        fileModificationTimeMs = newTimeMs;
        listenerFileChanged();
    }
}
} // namespace ferrox
