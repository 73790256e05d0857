#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace ferrox
{
/**
    The log file of one construction of the plug-in's processor.

    Constructing it looks after the log folder first: the oldest logs are
    deleted so that at most maxNumLogFiles remain, and every log that holds the
    crash marker but not yet the examined marker is handed to the crash-log
    callback once (oldest first, so the last call names the newest crash) and
    then marked as examined. It then starts a new, date-stamped log file, makes
    it JUCE's current logger (so every juce::Logger::writeToLog of the process
    lands there) and points the crash handler at it.

    The current logger is process-wide: with several instances alive, all of
    them write into the file of the most recently constructed one, and the
    destruction of any of them leaves no logger current until the next
    construction.

    Constructed and destroyed on the thread that constructs and destroys the
    processor; logging itself is allowed from any thread.
*/
class PluginLogger
{
public:
    /** Called with a crashed log that nobody has looked at yet. */
    using CrashLogCallback = std::function<void (const juce::File&)>;

    /**
        logFolder is relative to the user application-data folder (for example
        "FerroxAudio/Thrum/Logs"); log files are named logFilePrefix + the local
        time as "%Y-%m-%d_%H-%M-%S" + logFileExtension (for example
        "Thrum_Log_" and ".log").
    */
    PluginLogger (juce::String logFolder,
                  juce::String logFilePrefix,
                  juce::String logFileExtension,
                  int maxNumLogFiles,
                  CrashLogCallback crashLogCallback);

    /** Writes the normal-exit line, leaves no logger current and closes the file. */
    ~PluginLogger();

    /**
        Writes "Plugin crashing!!!" when isCrashing is set, otherwise
        "Exiting gracefully...", into the current log; then makes no logger
        current (deleting none) and stops the crash handler writing into it.
    */
    static void shutdownPluginLogger (bool isCrashing);

    /** The file this construction logs into. */
    juce::File getLogFile() const { return fileLogger->getLogFile(); }

    static constexpr const char* welcomeMessage = "This log file is currently being written to...";
    static constexpr const char* crashMarker = "Plugin crashing!!!";
    static constexpr const char* exitMarker = "Exiting gracefully...";
    static constexpr const char* examinedMarker = "The crash in this log file is now being examined!";

private:
    juce::File getLogFolder() const;
    juce::Array<juce::File> listLogFilesOldestFirst (const juce::File& folder) const;
    void pruneOldLogFiles (juce::Array<juce::File>& logFiles) const;
    void examineCrashedLogs (const juce::Array<juce::File>& logFiles) const;

    const juce::String logFolder;
    const juce::String logFilePrefix;
    const juce::String logFileExtension;
    const int maxNumLogFiles;
    const CrashLogCallback crashLogCallback;
    std::unique_ptr<juce::FileLogger> fileLogger;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginLogger)
};

/**
    Five lines, each ended by "\n", about the build, the system and the host the
    processor runs in ("Version: ", "Commit: ", "Build: ", "System: ",
    "Plugin Info: "), for the log and for bug reports. The sample rate and block
    size are the processor's current ones (0 before it is prepared).
*/
juce::String getDiagnosticInfo (juce::AudioProcessor& processor);
} // namespace ferrox
