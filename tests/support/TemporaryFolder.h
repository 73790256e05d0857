#pragma once

#include <juce_core/juce_core.h>

namespace ferrox::test
{
/**
    A folder of the test's own below the temporary folder, under a name no
    other test or process can pick (a prefix and a fresh UUID); made when the
    object is, and removed with everything in it when the object goes.
*/
struct TemporaryFolder
{
    explicit TemporaryFolder (const juce::String& prefix = "ferrox")
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (prefix + "-" + juce::Uuid().toString()))
    {
        folder.createDirectory();
    }

    ~TemporaryFolder() { folder.deleteRecursively(); }

    TemporaryFolder (const TemporaryFolder&) = delete;
    TemporaryFolder& operator= (const TemporaryFolder&) = delete;

    juce::File getChildFile (const juce::String& relativePath) const { return folder.getChildFile (relativePath); }

    const juce::File folder;
};
} // namespace ferrox::test
