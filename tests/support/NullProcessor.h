#pragma once

#include <thrum/graph/JuceProcWrapper.h>

namespace ferrox::test
{
/**
    A processor that does nothing, for tests that need a processor to
    describe, to build editors on or to hold parameters: the graph's
    never-hosted processor under a name of the test's choosing.
*/
struct NullProcessor : JuceProcWrapper
{
    explicit NullProcessor (const juce::String& processorName = "Null") : JuceProcWrapper (processorName) {}
};
} // namespace ferrox::test
