#pragma once

#include <juce_core/juce_core.h>

namespace ferrox::test
{
/**
    Leaves a log file in the plug-in's log folder (relative to the user
    application-data folder) that records a crash nobody has examined yet, as
    a crashed earlier instance would. The caller deletes it.
*/
inline juce::File writeCrashedLog (const juce::String& logFolder)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile (logFolder);
    folder.createDirectory();
    const auto crashed = folder.getNonexistentChildFile ("Thrum_Log_crashed", ".log");
    crashed.replaceWithText ("started\r\nPlugin crashing!!!\r\n");
    return crashed;
}
} // namespace ferrox::test
