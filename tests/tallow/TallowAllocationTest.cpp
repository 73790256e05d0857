// Shows that the audio routine allocates nothing once the plug-in is active.
// This is the one file of the executable that brings in the counting allocator.
#include <gtest/gtest.h>
#include <support/AllocationCounter.h>
#include "support/PluginDriver.h"

#include <cmath>
#include <vector>

using ferrox::test::countAllocations;

TEST (TallowAllocation, RunAllocatesNothingAtAnyFactorOrBlockLength)
{
    using namespace TallowDISTRHO;
    tallow::test::PluginDriver plugin (48000.0, 256);

    std::vector<float> input (2048);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = 0.8f * std::sin (0.01f * static_cast<float> (i));
    std::vector<float> left (input.size()), right (input.size());
    const float* inputs[2] = { input.data(), input.data() };
    float* outputs[2] = { left.data(), right.data() };

    plugin->setState ("graph", "0x0p+0,0x0p+0,0x1.9p+5,1;0x1p-1,0x1p+0,0x0p+0,3;0x1p+0,0x1p+0,0x0p+0,0;");
    plugin.set (paramHorizontalWarpType, 3.0f);
    plugin.set (paramHorizontalWarpAmount, 0.3f);

    for (float oversample : { 0.0f, 1.0f, 2.0f, 3.0f, 4.0f })
    {
        plugin.set (paramOversample, oversample);
        for (uint32_t frames : { 256u, 17u, 2048u }) // the announced size, shorter, and longer
        {
            const int allocations = countAllocations ([&] { plugin->run (inputs, outputs, frames); });
            EXPECT_EQ (allocations, 0) << "oversample " << oversample << ", " << frames << " frames";
        }
    }
}
