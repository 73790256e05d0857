#include <thrum/core/CrashHandler.h>
#include <thrum/core/PluginLogger.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
 #include <cpuid.h>
#endif

// Facts about the build, fixed when this file is compiled (the build system
// passes the real ones).
#ifndef FERROX_PLUGIN_VERSION
 #define FERROX_PLUGIN_VERSION "0.0.0"
#endif
#ifndef FERROX_SOURCE_REVISION
 #define FERROX_SOURCE_REVISION "unknown"
#endif
#ifndef FERROX_SOURCE_BRANCH
 #define FERROX_SOURCE_BRANCH "unknown"
#endif
#ifndef FERROX_BUILD_MACHINE
 #define FERROX_BUILD_MACHINE "unknown"
#endif
#ifndef FERROX_COMPILER_NAME
 #define FERROX_COMPILER_NAME "unknown"
#endif
#ifndef FERROX_COMPILER_VERSION
 #define FERROX_COMPILER_VERSION "unknown"
#endif

namespace ferrox
{
PluginLogger::PluginLogger (juce::String logFolderName,
                            juce::String prefix,
                            juce::String extension,
                            int maxNumFiles,
                            CrashLogCallback callback)
    : logFolder (std::move (logFolderName)),
      logFilePrefix (std::move (prefix)),
      logFileExtension (std::move (extension)),
      maxNumLogFiles (maxNumFiles),
      crashLogCallback (std::move (callback))
{
    const auto folder = getLogFolder();
    if (folder.isDirectory())
    {
        auto logFiles = listLogFilesOldestFirst (folder);
        pruneOldLogFiles (logFiles);
        examineCrashedLogs (logFiles);
    }

    // Always a new file: a name already taken (a second start within the same
    // second) gets the next free sibling name. JUCE creates the folder.
    fileLogger.reset (juce::FileLogger::createDateStampedLogger (logFolder, logFilePrefix, logFileExtension, welcomeMessage));
    juce::Logger::setCurrentLogger (fileLogger.get());

    CrashHandler::install (fileLogger->getLogFile());
}

PluginLogger::~PluginLogger()
{
    shutdownPluginLogger (false);
    CrashHandler::remove();
    fileLogger.reset();
}

void PluginLogger::shutdownPluginLogger (bool isCrashing)
{
    juce::Logger::writeToLog (isCrashing ? crashMarker : exitMarker);
    CrashHandler::releaseLogFile();
    juce::Logger::setCurrentLogger (nullptr);
}

juce::File PluginLogger::getLogFolder() const
{
    // The folder that createDateStampedLogger puts the file in: the user
    // application-data folder.
    return juce::FileLogger::getSystemLogFileFolder().getChildFile (logFolder);
}

juce::Array<juce::File> PluginLogger::listLogFilesOldestFirst (const juce::File& folder) const
{
    auto logFiles = folder.findChildFiles (juce::File::findFiles, false, "*" + logFileExtension);

    struct Entry
    {
        juce::File file;
        juce::int64 modifiedMs;
    };
    std::vector<Entry> entries;
    entries.reserve ((size_t) logFiles.size());
    for (const auto& file : logFiles)
        entries.push_back ({ file, file.getLastModificationTime().toMilliseconds() });

    // Equal times are ordered by name so that the order does not depend on the
    // directory listing.
    std::sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b)
               {
                   if (a.modifiedMs != b.modifiedMs)
                       return a.modifiedMs < b.modifiedMs;
                   return a.file.getFileName() < b.file.getFileName();
               });

    juce::Array<juce::File> sorted;
    for (const auto& entry : entries)
        sorted.add (entry.file);
    return sorted;
}

void PluginLogger::pruneOldLogFiles (juce::Array<juce::File>& logFiles) const
{
    while (logFiles.size() > std::max (maxNumLogFiles, 0))
    {
        logFiles.getReference (0).deleteFile();
        logFiles.remove (0);
    }
}

namespace
{
/**
    The markers are ASCII and the logs UTF-8, so they are searched for in the
    file's bytes as they stand: every start reads the whole folder, and
    decoding each text into a juce::String first costs several times the
    search. Bytes after a zero byte count too (a String would end there).
*/
bool containsText (const juce::MemoryBlock& bytes, const char* text)
{
    const std::string_view haystack (static_cast<const char*> (bytes.getData()), bytes.getSize());
    return haystack.find (text) != std::string_view::npos;
}
} // namespace

void PluginLogger::examineCrashedLogs (const juce::Array<juce::File>& logFiles) const
{
    juce::MemoryBlock bytes;
    for (const auto& logFile : logFiles)
    {
        bytes.reset();
        if (! logFile.loadFileAsData (bytes) || ! containsText (bytes, crashMarker) || containsText (bytes, examinedMarker))
            continue;

        if (crashLogCallback)
            crashLogCallback (logFile);

        // A file that cannot be appended to stays unmarked and is offered again next time.
        logFile.appendText (examinedMarker, false, false, nullptr);
    }
}

namespace
{
/** The time this file was compiled, in local time, to the minute. */
juce::Time getBuildTime()
{
    static constexpr const char* monthNames[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    juce::StringArray dateTokens;
    dateTokens.addTokens (__DATE__, true); // "Mmm dd yyyy", a day below 10 padded with a space
    dateTokens.removeEmptyStrings (true);

    juce::StringArray timeTokens;
    timeTokens.addTokens (__TIME__, ":", juce::StringRef()); // "hh:mm:ss"

    int month = 0;
    for (int i = 0; i < 12; ++i)
        if (dateTokens[0] == monthNames[i])
            month = i;

    return juce::Time (dateTokens[2].getIntValue(), month, dateTokens[1].getIntValue(),
                       timeTokens[0].getIntValue(), timeTokens[1].getIntValue(), 0, 0, true);
}

/** The processor's brand string as the CPU reports it, or an empty text when it has none. */
juce::String getProcessorModel()
{
#if defined(__x86_64__) || defined(__i386__)
    constexpr unsigned int firstBrandLeaf = 0x80000002;
    constexpr unsigned int lastBrandLeaf = 0x80000004;
    if (__get_cpuid_max (0x80000000, nullptr) < lastBrandLeaf)
        return {};

    char brand[48 + 1] {};
    for (unsigned int leaf = firstBrandLeaf; leaf <= lastBrandLeaf; ++leaf)
    {
        unsigned int registers[4] {};
        __cpuid (leaf, registers[0], registers[1], registers[2], registers[3]);
        std::memcpy (brand + 16 * (leaf - firstBrandLeaf), registers, sizeof (registers));
    }
    return juce::String::fromUTF8 (brand).trim();
#else
    return {};
#endif
}

constexpr const char* getPlatformName()
{
#if JUCE_LINUX
    return "Linux (Desktop)";
#elif JUCE_WINDOWS
    return "Windows (Desktop)";
#else
    return "Unknown";
#endif
}
} // namespace

juce::String getDiagnosticInfo (juce::AudioProcessor& processor)
{
    juce::String info;
    info << "Version: " << processor.getName() << " " << FERROX_PLUGIN_VERSION << "\n";
    info << "Commit: " << FERROX_SOURCE_REVISION << " on " << FERROX_SOURCE_BRANCH
         << " with JUCE version " << juce::SystemStats::getJUCEVersion() << "\n";
    info << "Build: " << getBuildTime().toString (true, true, false, true) << " on " << FERROX_BUILD_MACHINE
         << " with " << FERROX_COMPILER_NAME << "-" << FERROX_COMPILER_VERSION << "\n";
    info << "System: " << getPlatformName() << " with " << juce::SystemStats::getOperatingSystemName() << " (64-bit)"
         << " on " << juce::SystemStats::getNumCpus() << " Core, " << getProcessorModel() << "\n";
    info << "Plugin Info: " << juce::AudioProcessor::getWrapperTypeDescription (processor.wrapperType)
         << " running in " << juce::PluginHostType().getHostDescription()
         << " running at sample rate " << juce::String (processor.getSampleRate() / 1000.0, 1) << " kHz"
         << " with block size " << processor.getBlockSize() << "\n";
    return info;
}
} // namespace ferrox
