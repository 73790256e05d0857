// Test entry point: JUCE is initialised once on the main thread, which is
// therefore the message thread of every test.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
/**
    Gives this test process a home folder of its own below the sandbox that
    ctest names in HOME. Tests run in parallel processes, and anything one of
    them leaves in the user folders (settings, logs, a crashed log planted by
    a test) must not be picked up by another.
*/
std::string makeProcessHome()
{
    const char* sandbox = std::getenv ("HOME");
    const std::string base = sandbox != nullptr && *sandbox != '\0' ? sandbox : "/tmp";
    const auto home = base + "/run-" + std::to_string ((long) ::getpid());
    ::setenv ("HOME", home.c_str(), 1);
    ::setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    return home;
}
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const auto home = makeProcessHome();
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        juce::File (home).createDirectory();
        result = RUN_ALL_TESTS();
    }
    juce::File (home).deleteRecursively();
    return result;
}
