// Test entry point: JUCE is initialised once on the main thread, which is
// therefore the message thread of every test. The process runs in a sandbox
// of its own (HOME, XDG folders, TMPDIR), removed when it ends.
#include "ProcessSandbox.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const ferrox::test::ProcessSandbox sandbox;
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
