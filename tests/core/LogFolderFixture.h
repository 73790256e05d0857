#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <thrum/core/PluginLogger.h>

#include <memory>
#include <optional>

namespace ferrox::test
{
/**
    Each test gets an empty log folder of its own under the (sandboxed) user
    application-data folder, removed again afterwards, and a logger factory
    with the plug-in's names whose crash callback records what it is given.
*/
class LogFolderFixture : public ::testing::Test
{
protected:
    static constexpr const char* prefix = "Thrum_Log_";
    static constexpr const char* extension = ".log";

    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Parameterised test names hold '/', which must not make subfolders.
        const auto testName = (juce::String (info->test_suite_name()) + "_" + info->name()).replaceCharacter ('/', '_');
        relativeFolder = "FerroxTests/" + testName;
        folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile (relativeFolder);
        folder.deleteRecursively();
    }

    void TearDown() override
    {
        ASSERT_EQ (juce::Logger::getCurrentLogger(), nullptr) << "a test left a logger current";
        folder.deleteRecursively();
    }

    std::unique_ptr<PluginLogger> makeLogger (int maxNumLogFiles = 50)
    {
        return std::make_unique<PluginLogger> (relativeFolder, prefix, extension, maxNumLogFiles,
                                               [this] (const juce::File& file)
                                               {
                                                   ++numCrashCallbacks;
                                                   pendingCrashLog = file;
                                               });
    }

    /** A log file written by hand, last modified the given number of minutes before now. */
    juce::File writeLog (const juce::String& name, const juce::String& text, int minutesAgo) const
    {
        folder.createDirectory();
        auto file = folder.getChildFile (name);
        file.replaceWithText (text, false, false, nullptr);
        file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (minutesAgo));
        return file;
    }

    juce::Array<juce::File> logFilesInFolder() const
    {
        auto files = folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + extension);
        files.sort();
        return files;
    }

    static int countOf (const juce::String& text, const juce::String& part)
    {
        int count = 0;
        for (auto pos = text.indexOf (part); pos >= 0; pos = text.indexOf (pos + part.length(), part))
            ++count;
        return count;
    }

    juce::String relativeFolder;
    juce::File folder;
    int numCrashCallbacks = 0;
    std::optional<juce::File> pendingCrashLog;
};
} // namespace ferrox::test
