// Test entry point for the tests that link no JUCE (Tallow's): GoogleTest in
// a sandbox of the process's own (HOME, XDG folders, TMPDIR).
#include "ProcessSandbox.h"

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const ferrox::test::ProcessSandbox sandbox;
    return RUN_ALL_TESTS();
}
