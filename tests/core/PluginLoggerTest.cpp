/*
 * Follows a log file through its life: naming, header, messages, exit line, pruning of old logs
 * and the search for earlier crashes. Most tests prepare a folder with writeLog, build a logger
 * with makeLogger, whose construction does the pruning and scanning, and then inspect the files
 * and the crash callback's counters. The current juce::Logger is global to the process, so the
 * tests destroy their loggers and the order of destruction matters. The last test stands apart and
 * checks the five-line diagnostic text against a bare processor.
 */
#include "LogFolderFixture.h"

#include <support/NullProcessor.h>

#include <regex>
#include <string>

using ferrox::PluginLogger;

namespace
{
class PluginLoggerTest : public ferrox::test::LogFolderFixture
{
};

// File bodies for the states the scan must tell apart. A crash is due for examination when the
// text holds the crash line but not the examined marker. These are globals built at start-up, so
// crashed has to stay above examined, which is made from it.
const juce::String crashed = "...\r\nPlugin crashing!!!\r\n";
const juce::String examined = crashed + "The crash in this log file is now being examined!";
const juce::String exitedNormally = "...\r\nExiting gracefully...\r\n";

TEST_F (PluginLoggerTest, StartsADateStampedLogWithJuceHeaderAndBecomesTheCurrentLogger)
{
    // The file name carries the time to the second, and the clock can tick over during
    // construction. Taking the time on both sides allows either second: with 12:00:00 before and
    // 12:00:01 after, both names are accepted.
    const auto before = juce::Time::getCurrentTime();
    auto logger = makeLogger();
    const auto after = juce::Time::getCurrentTime();

    const auto files = logFilesInFolder();
    ASSERT_EQ (files.size(), 1);
    const auto& file = files.getReference (0);
    EXPECT_EQ (file, logger->getLogFile());

    const auto nameAt = [] (juce::Time t) { return prefix + t.formatted ("%Y-%m-%d_%H-%M-%S") + extension; };
    EXPECT_TRUE (file.getFileName() == nameAt (before) || file.getFileName() == nameAt (after)) << file.getFileName();
    EXPECT_TRUE (std::regex_match (file.getFileName().toStdString(),
                                   std::regex (R"(Thrum_Log_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.log)")));

    // Only the start is compared, because the date after "Log started: " changes with every run.
    // The header opens with a line break, then 58 asterisks.
    const auto header = juce::String ("\r\n") + juce::String::repeatedString ("*", 58) + "\r\n"
                        + "This log file is currently being written to...\r\nLog started: ";
    EXPECT_TRUE (file.loadFileAsString().startsWith (header)) << file.loadFileAsString();

    ASSERT_NE (juce::Logger::getCurrentLogger(), nullptr);
    // Goes through the static juce::Logger call and not through the object, so the text reaches
    // the file only if construction registered the logger as current.
    juce::Logger::writeToLog ("a message");
    EXPECT_TRUE (file.loadFileAsString().endsWith ("\r\na message\r\n"));

    // Destruction does two things, checked below: it appends the exit line after the last message
    // and clears the current logger, so no dangling pointer stays behind.
    logger.reset();
    EXPECT_EQ (juce::Logger::getCurrentLogger(), nullptr);
    EXPECT_TRUE (file.loadFileAsString().endsWith ("\r\na message\r\nExiting gracefully...\r\n"));
}

TEST_F (PluginLoggerTest, ATakenNameGivesTheNextFreeSibling)
{
    // Both seconds the construction can fall into are taken already.
    const auto now = juce::Time::getCurrentTime();
    for (auto t : { now, now + juce::RelativeTime::seconds (1.0) })
        writeLog (prefix + t.formatted ("%Y-%m-%d_%H-%M-%S") + extension, "taken", 0);

    auto logger = makeLogger();
    const auto file = logger->getLogFile();
    // The name's own sibling numbering starts at 2, so the first duplicate ends in "(2)".
    EXPECT_TRUE (file.getFileName().endsWith ("(2).log")) << file.getFileName();
    EXPECT_TRUE (file.loadFileAsString().contains ("This log file is currently being written to..."));
    // Two files that were there before plus the new one. The loop below makes sure neither of the
    // old ones was overwritten or appended to.
    EXPECT_EQ (logFilesInFolder().size(), 3);
    for (const auto& other : logFilesInFolder())
        if (other != file)
        {
            EXPECT_EQ (other.loadFileAsString(), "taken");
        }
}

TEST_F (PluginLoggerTest, TheNewestInstanceLogsForAllAndAnyDestructionLeavesNoLoggerCurrent)
{
    auto first = makeLogger();
    auto second = makeLogger();
    // Both loggers are normally built within the same second, so this also relies on the
    // free-sibling naming to keep them out of one file.
    ASSERT_NE (first->getLogFile(), second->getLogFile());

    juce::Logger::writeToLog ("from anyone");
    EXPECT_FALSE (first->getLogFile().loadFileAsString().contains ("from anyone"));
    EXPECT_TRUE (second->getLogFile().loadFileAsString().contains ("from anyone"));

    // Destroying the older instance writes its exit line into the current log
    // and leaves the survivor without a current logger.
    const auto firstFile = first->getLogFile();
    first.reset();
    EXPECT_EQ (juce::Logger::getCurrentLogger(), nullptr);
    EXPECT_TRUE (second->getLogFile().loadFileAsString().endsWith ("Exiting gracefully...\r\n"));
    EXPECT_FALSE (firstFile.loadFileAsString().contains ("Exiting gracefully..."));

    // With no current logger JUCE sends the text to the debugger output, so it must show up in
    // neither file, although the second logger is still alive.
    juce::Logger::writeToLog ("to the debugger output");
    second.reset();
    for (const auto& file : logFilesInFolder())
        EXPECT_FALSE (file.loadFileAsString().contains ("to the debugger output"));
}

TEST_F (PluginLoggerTest, KeepsTheFiftyMostRecentlyModifiedLogsBeforeAddingTheNewOne)
{
    // Names run against the age, so sorting by name would delete the wrong files.
    const auto nameOf = [] (int i) { return prefix + juce::String (i).paddedLeft ('0', 2) + extension; };
    // The last argument is an age, so a larger number means an older file: "00" is the newest with
    // age 2 and "59" the oldest with age 61.
    for (int i = 0; i < 60; ++i)
        writeLog (nameOf (i), exitedNormally, 2 + i);
    // Older than every log, yet it survives because its extension is a different one. The nested
    // log below has the right extension and is ten days old, and survives because pruning does not
    // go into subfolders.
    writeLog ("notes.txt", "not a log", 1000);
    folder.getChildFile ("old").createDirectory();
    const auto nested = folder.getChildFile ("old").getChildFile ("nested.log");
    nested.replaceWithText ("in a subfolder");
    nested.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::days (10));

    auto logger = makeLogger();

    const auto remaining = logFilesInFolder();
    // Pruning runs before the new file is created, so the limit does not count it: 60 logs are cut
    // to 50, and the new one makes 51.
    EXPECT_EQ (remaining.size(), 51);
    EXPECT_TRUE (remaining.contains (logger->getLogFile()));
    // Files 50 to 59 were the ten oldest.
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ (folder.getChildFile (nameOf (i)).existsAsFile(), i < 50) << i;
    EXPECT_TRUE (folder.getChildFile ("notes.txt").existsAsFile());
    EXPECT_TRUE (nested.existsAsFile());
    logger.reset();
}

TEST_F (PluginLoggerTest, ALimitOfFiveKeepsFive)
{
    // Ages run from 100 for old_0 down to 93 for old_7, so here the higher number is the newer
    // file. A limit of five keeps old_3 to old_7 and deletes old_0 to old_2; with the new log that
    // makes six files.
    for (int i = 0; i < 8; ++i)
        writeLog ("old_" + juce::String (i) + extension, exitedNormally, 100 - i);

    auto logger = makeLogger (5);
    EXPECT_EQ (logFilesInFolder().size(), 6);
    EXPECT_FALSE (folder.getChildFile ("old_2.log").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("old_3.log").existsAsFile());
    logger.reset();
}

// One earlier log body and whether its crash should reach the callback. The description shows up
// in failure messages through SCOPED_TRACE.
struct CrashScanCase
{
    const char* description;
    juce::String text;
    bool handedOn;
};

TEST_F (PluginLoggerTest, HandsEachUnexaminedCrashOnOnceAndMarksIt)
{
    const CrashScanCase cases[] = {
        { "crash, not examined", crashed, true },
        { "crash, examined", examined, false },
        { "normal exit", exitedNormally, false },
        { "still being written", "...\r\nsomething\r\n", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        // Each case starts from nothing. Logs left by the previous case, or its counter and
        // remembered file, would otherwise leak into this one's result.
        folder.deleteRecursively();
        numCrashCallbacks = 0;
        pendingCrashLog.reset();
        const auto file = writeLog ("earlier.log", c.text, 5);

        // The temporary logger scans the folder while it is built and is destroyed straight away,
        // which gives one complete plugin run.
        makeLogger().reset();
        EXPECT_EQ (numCrashCallbacks, c.handedOn ? 1 : 0);
        EXPECT_EQ (pendingCrashLog.has_value(), c.handedOn);
        if (c.handedOn)
        {
            EXPECT_EQ (*pendingCrashLog, file);
            // The marker goes straight after the old text: no line break before or after.
            EXPECT_EQ (file.loadFileAsString(), c.text + "The crash in this log file is now being examined!");
        }
        else
        {
            EXPECT_EQ (file.loadFileAsString(), c.text);
        }

        // A second run over the same folder. The counter is not reset in between, so it stays at 1
        // only if the marker written by the first run is recognised. The first run's own log is
        // now scanned too and must not count as a crash.
        makeLogger().reset();
        EXPECT_EQ (numCrashCallbacks, c.handedOn ? 1 : 0) << "a crash is handed on once only";
    }
}

TEST_F (PluginLoggerTest, FindsTheCrashMarkerPastZeroBytes)
{
    // A file cut short by a crash can hold zero bytes where the file system had
    // not written the data yet; the marker the crash handler wrote after them counts.
    const char bytes[] = "...\r\n\0\0\0\0Plugin crashing!!!\r\n";
    const auto file = writeLog ("earlier.log", {}, 5);
    // The size is passed explicitly because the text holds zero bytes: anything that stops at the
    // first zero would keep only the five bytes "...\r\n". Subtracting 1 drops just the literal's
    // own terminator.
    ASSERT_TRUE (file.replaceWithData (bytes, sizeof (bytes) - 1));

    makeLogger().reset();
    EXPECT_EQ (numCrashCallbacks, 1);
    juce::MemoryBlock after;
    ASSERT_TRUE (file.loadFileAsData (after));
    // Compared as counted std::string values, since a juce::String would end at the first zero
    // byte and hide everything after it. The old bytes must be unchanged, with the marker directly
    // behind them.
    const std::string expected = std::string (bytes, sizeof (bytes) - 1) + PluginLogger::examinedMarker;
    EXPECT_EQ (std::string (static_cast<const char*> (after.getData()), after.getSize()), expected);

    makeLogger().reset();
    EXPECT_EQ (numCrashCallbacks, 1) << "a crash is handed on once only";
}

TEST_F (PluginLoggerTest, OfTwoCrashesBothAreMarkedAndTheNewerIsRemembered)
{
    // The newer crash has the name that sorts first.
    const auto older = writeLog ("b.log", crashed, 30);
    const auto newer = writeLog ("a.log", crashed, 10);

    makeLogger().reset();
    EXPECT_EQ (numCrashCallbacks, 2);
    ASSERT_TRUE (pendingCrashLog.has_value());
    EXPECT_EQ (*pendingCrashLog, newer);
    // Counting instead of searching also catches a marker that was written twice into the same
    // file.
    EXPECT_EQ (countOf (older.loadFileAsString(), PluginLogger::examinedMarker), 1);
    EXPECT_EQ (countOf (newer.loadFileAsString(), PluginLogger::examinedMarker), 1);
}

TEST_F (PluginLoggerTest, AMissingFolderIsCreatedWithTheNewLog)
{
    // Makes sure the folder is really absent, or the check after construction would prove nothing.
    ASSERT_FALSE (folder.exists());
    auto logger = makeLogger();
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (logFilesInFolder().size(), 1);
    EXPECT_EQ (numCrashCallbacks, 0);
    logger.reset();
}

TEST (DiagnosticInfoTest, DescribesBuildSystemAndHostInFiveLines)
{
    ferrox::test::NullProcessor processor ("Thrum");
    const auto lines = juce::StringArray::fromLines (ferrox::getDiagnosticInfo (processor));
    ASSERT_TRUE (ferrox::getDiagnosticInfo (processor).endsWith ("\n"));
    // The text ends in a line break, and the empty remainder after it counts as a sixth entry.
    // This has to be an ASSERT, as the indexed checks below need all the lines.
    ASSERT_EQ (lines.size(), 6); // five lines and the empty rest after the last "\n"
    EXPECT_TRUE (lines[5].isEmpty());

    const auto matches = [] (const juce::String& line, const char* pattern)
    { return std::regex_match (line.toStdString(), std::regex (pattern)); };

    EXPECT_EQ (lines[0], "Version: Thrum 1.3.0");

    const auto juceVersion = "JUCE v" + juce::String (JUCE_MAJOR_VERSION) + "." + juce::String (JUCE_MINOR_VERSION)
                             + "." + juce::String (JUCE_BUILDNUMBER);
    // Start, end and overall shape are checked separately, because the two words between them
    // depend on the build. The JUCE version is put together from the library's own macros, so it
    // follows a JUCE update.
    EXPECT_TRUE (lines[1].startsWith ("Commit: ")) << lines[1];
    EXPECT_TRUE (lines[1].endsWith (" with JUCE version " + juceVersion)) << lines[1];
    EXPECT_TRUE (matches (lines[1], R"(Commit: \S+ on \S+ with JUCE version .*)")) << lines[1];

    // Compile time to the minute, 24-hour clock: "14 Mar 2024 19:01".
    EXPECT_TRUE (matches (lines[2], R"(Build: \d{1,2} (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \d{4} \d{1,2}:\d\d on .+ with .+-.+)"))
        << lines[2];

    // This expectation holds only on 64-bit Linux. The pattern below asks for a core count of at
    // least 1 without a leading zero.
    EXPECT_TRUE (lines[3].startsWith ("System: Linux (Desktop) with Linux (64-bit) on ")) << lines[3];
    EXPECT_TRUE (matches (lines[3], R"(System: .* on [1-9]\d* Core, .*)")) << lines[3];
    // The kernel reads the same brand string from the processor.
    const auto kernelModel = juce::SystemStats::getCpuModel().trim();
    // The model can be empty on some machines, and then there is nothing to compare with.
    if (kernelModel.isNotEmpty())
    {
        EXPECT_TRUE (lines[3].endsWith (" Core, " + kernelModel)) << lines[3] << " / " << kernelModel;
    }

    // A processor that no wrapper created and that was never prepared reports these defaults. This
    // must be checked before the rate and block size are set below.
    EXPECT_EQ (lines[4], "Plugin Info: Undefined running in Unknown running at sample rate 0.0 kHz with block size 0");

    // 44100 Hz has to appear as 44.1 kHz, so the rate is divided by 1000 and keeps its decimal,
    // while the block size is printed as it is.
    processor.setRateAndBufferSizeDetails (44100.0, 256);
    EXPECT_TRUE (ferrox::getDiagnosticInfo (processor).endsWith (" running at sample rate 44.1 kHz with block size 256\n"));
}
} // namespace
