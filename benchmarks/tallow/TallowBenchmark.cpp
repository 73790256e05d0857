// Cost of the whole plug-in routine (oversampling, warped curve lookups,
// smoothing, DC blocker) per host sample frame, in the "per_sample" counter,
// at 1x, 4x and 16x: with the warps at rest (vertex caches hit) and with both
// warp amounts gliding (caches recomputed every sample, the worst case).
#include <tallow/support/PluginDriver.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr uint32_t frames = 512;

/** One host block of two different sines and the output it is shaped into. */
struct StereoBlock
{
    StereoBlock()
    {
        for (uint32_t i = 0; i < frames; ++i)
        {
            left[i] = 0.8f * std::sin (0.031f * static_cast<float> (i));
            right[i] = 0.6f * std::sin (0.017f * static_cast<float> (i));
        }
    }

    std::vector<float> left = std::vector<float> (frames), right = std::vector<float> (frames);
    std::vector<float> outLeft = std::vector<float> (frames), outRight = std::vector<float> (frames);
    const float* inputs[2] = { left.data(), right.data() };
    float* outputs[2] = { outLeft.data(), outRight.data() };
};

/** Runs the plug-in on a curve with both warps set; "gliding" moves both warp amounts every block. */
void runCurve (benchmark::State& state, const char* curve, const char* counterName)
{
    using namespace TallowDISTRHO;
    tallow::test::PluginDriver plugin (48000.0, frames);

    plugin->setState ("graph", curve);
    plugin.set (paramOversample, static_cast<float> (state.range (0)));
    const bool gliding = state.range (1) != 0;
    plugin.set (paramHorizontalWarpType, 3.0f);
    plugin.set (paramVerticalWarpType, 6.0f);

    StereoBlock block;

    plugin.set (paramHorizontalWarpAmount, 0.4f);
    plugin.set (paramVerticalWarpAmount, 0.6f);
    plugin.settle();

    bool warpRising = true;
    for (auto _ : state)
    {
        if (gliding)
        {
            plugin.set (paramHorizontalWarpAmount, warpRising ? 0.9f : 0.1f);
            plugin.set (paramVerticalWarpAmount, warpRising ? 0.2f : 0.7f);
            warpRising = ! warpRising;
        }

        plugin->run (block.inputs, block.outputs, frames);
        benchmark::DoNotOptimize (block.outLeft.data());
        benchmark::ClobberMemory();
    }

    state.counters[counterName] = benchmark::Counter (static_cast<double> (frames),
                                                      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

/** A busy five-vertex curve with both warps moving, the common worst case. */
void tallowRun (benchmark::State& state)
{
    runCurve (state, "0x0p+0,0x0p+0,0x1.9p+5,1;0x1p-2,0x1.8p-1,-0x1.4p+4,3;"
                     "0x1p-1,0x1p-1,0x1p+4,2;0x1.8p-1,0x1.cp-1,0x0p+0,0;0x1p+0,0x1p+0,0x0p+0,0;",
              "per_sample");
}

/**
    A drawn curve of ten vertices whose nine segments take every type with
    positive and negative tensions, as a user's curve typically is: the
    per-frame cost of a curve that is actually shaping.
*/
void tallowTenVertices (benchmark::State& state)
{
    runCurve (state, "0x0p+0,0x0p+0,0x1.4p+5,0;"       // Single Power, 40
                     "0x1p-3,0x1.8p-2,-0x1.ep+4,1;"    // Double Power, -30
                     "0x1p-2,0x1p-2,0x1.ep+5,2;"       // Stairs, 60
                     "0x1.8p-2,0x1p-1,-0x1.2cp+6,3;"   // Wave, -75
                     "0x1p-1,0x1.4p-1,-0x1.9p+5,0;"    // Single Power, -50
                     "0x1.4p-1,0x1p-1,0x1.4p+4,1;"     // Double Power, 20
                     "0x1.8p-1,0x1.8p-1,0x1.4p+3,3;"   // Wave, 10
                     "0x1.ap-1,0x1.cp-1,-0x1.ep+3,2;"  // Stairs, -15
                     "0x1.cp-1,0x1.ap-1,0x1.68p+6,0;"  // Single Power, 90
                     "0x1p+0,0x1p+0,0x0p+0,0;",
              "per_frame");
}

/**
    The plug-in as it starts: the identity curve, the warps at rest, 1x, stereo.
    This is what every instance pays per frame before the user draws anything.
*/
void tallowIdentityAtRest (benchmark::State& state)
{
    tallow::test::PluginDriver plugin (48000.0, frames);
    plugin.settle();

    StereoBlock block;

    for (auto _ : state)
    {
        plugin->run (block.inputs, block.outputs, frames);
        benchmark::DoNotOptimize (block.outLeft.data());
        benchmark::ClobberMemory();
    }

    state.counters["per_frame"] = benchmark::Counter (static_cast<double> (frames),
                                                      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

// The "oversample" values 0, 2 and 4 are 1x, 4x and 16x.
BENCHMARK (tallowRun)->ArgNames ({ "oversample", "gliding" })->ArgsProduct ({ { 0, 2, 4 }, { 0, 1 } });
BENCHMARK (tallowTenVertices)->ArgNames ({ "oversample", "gliding" })->ArgsProduct ({ { 0, 2 }, { 0, 1 } });
BENCHMARK (tallowIdentityAtRest);
