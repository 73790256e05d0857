/*
 * Drives the plug-in in process and compares its output samples, stored parameter values and
 * declarations with values worked out by hand or by a small reference calculation. Each test
 * builds its own PluginDriver, so no filter, meter or parameter state passes from one test to the
 * next. The usual order is to set parameters, run silence until the smoothers have settled, then
 * run the block that is checked; without the silence the gains would still be gliding. A new curve
 * needs no such wait, as it applies from the next block. Tests that compare samples with the curve
 * itself first turn the DC blocker off.
 */
#include <gtest/gtest.h>
#include "support/PluginDriver.h"
#include <tallow/Structures/src/Graph.hpp>
#include <tallow/Utils/src/ButterworthOversampler.hpp>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

using namespace TallowDISTRHO;
using tallow::test::PluginDriver;

namespace
{
constexpr double pi = 3.14159265358979323846;

// The float glide of the smoothers settles a few 1e-6 short of its target.
constexpr float settledTolerance = 1.0e-4f;

// The frequency is relative to 48000 Hz, the driver's default rate. The phase starts at 0 on each
// call, so the first sample equals the offset.
std::vector<float> sine (int count, double frequencyHz, float amplitude = 0.5f, float offset = 0.0f)
{
    std::vector<float> samples (static_cast<size_t> (count));
    for (int i = 0; i < count; ++i)
        samples[static_cast<size_t> (i)] = offset + amplitude * static_cast<float> (std::sin (2.0 * pi * frequencyHz * i / 48000.0));
    return samples;
}

// Given to the right channel beside the original on the left, this lets one run check that the
// shaper is odd, sample by sample.
std::vector<float> negated (const std::vector<float>& samples)
{
    std::vector<float> result (samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        result[i] = -samples[i];
    return result;
}

/** The state text of a curve given as (x, y, tension, type) records. */
std::string curveText (std::initializer_list<std::tuple<float, float, float, CurveType>> points)
{
    // Going through Graph keeps the text in the form the plug-in reads, so tests need not write
    // hexadecimal floats by hand. The new graph is cleared first so that only the given points end
    // up in the text.
    Graph graph;
    graph.clear();
    for (const auto& [x, y, tension, type] : points)
        graph.insertVertex (x, y, tension, type);
    return graph.toStateString();
}

// Rises with slope 2 up to x 0.5 and stays at 1 from there, so 0.3 becomes 0.6 and 0.4 becomes
// 0.8. Both differ clearly from the identity curve's results.
const std::string hardClip = curveText ({ { 0.0f, 0.0f, 0.0f, CurveType::SinglePower },
                                          { 0.5f, 1.0f, 0.0f, CurveType::SinglePower },
                                          { 1.0f, 1.0f, 0.0f, CurveType::SinglePower } });

/** Shaping only: no DC blocker, so outputs can be compared with the curve itself. */
void shapeOnly (PluginDriver& plugin)
{
    // Callers set their other parameters before this call, because the settling run that follows
    // brings those to their targets too.
    plugin.set (paramRemoveDC, 0.0f);
    plugin.settle();
}

// One row of the expected parameter table. Empty labels mean that the parameter must have no
// enumeration values and must not be in restricted mode.
struct DeclaredParameter
{
    const char* name;
    const char* symbol;
    uint32_t hints;
    float minimum, maximum, defaultValue;
    std::vector<const char*> labels;
};
} // namespace

TEST (TallowPlugin, DeclaresItsClassParametersAndState)
{
    PluginDriver plugin;
    EXPECT_STREQ (plugin->getLabel(), "Tallow");
    EXPECT_EQ (plugin->getVersion(), d_version (1, 0, 2));
    EXPECT_EQ (plugin->getUniqueId(), d_cconst ('t', 'T', 'l', 'w'));

    const std::vector<const char*> warps { "None", "Bend +", "Bend -", "Bend +/-", "Skew +", "Skew -", "Skew +/-" };
    const uint32_t a = kParameterIsAutomatable, b = kParameterIsBoolean, i = kParameterIsInteger;
    // Rows are looked up by parameter index, so they must stand in the order of the Parameters
    // enum, and a new parameter needs its row at the matching place.
    const DeclaredParameter expected[] = {
        { "Pre Gain", "pregain", a, 0, 2, 1, {} },
        { "Wet", "wet", a, 0, 1, 1, {} },
        { "Post Gain", "postgain", a, 0, 1, 1, {} },
        { "Remove DC Offset", "removedc", a | b | i, 0, 1, 1, {} },
        { "Oversample", "oversample", a | i, 0, 4, 0, { "None", "2x", "4x", "8x", "16x" } },
        { "Bipolar Mode", "bipolarmode", a | b | i, 0, 1, 0, { "Unipolar", "Bipolar" } },
        { "H Warp Type", "warptype", a | i, 0, 6, 0, warps },
        { "H Warp Amount", "warpamount", a, 0, 1, 0, {} },
        { "V Warp Type", "vwarptype", a | i, 0, 6, 0, warps },
        { "V Warp Amount", "vwarpamount", a, 0, 1, 0, {} },
        { "Out", "out", kParameterIsOutput, 0, 1, 0, {} },
    };

    ASSERT_EQ (plugin->getParameterCount(), static_cast<uint32_t> (paramCount));
    for (uint32_t index = 0; index < paramCount; ++index)
    {
        const auto& e = expected[index];
        SCOPED_TRACE (e.name);
        EXPECT_STREQ (plugin->getParameterName (index), e.name);
        EXPECT_STREQ (plugin->getParameterSymbol (index), e.symbol);
        EXPECT_STREQ (plugin->getParameterUnit (index), "");
        EXPECT_EQ (plugin->getParameterHints (index), e.hints);
        EXPECT_EQ (plugin->getParameterRanges (index).min, e.minimum);
        EXPECT_EQ (plugin->getParameterRanges (index).max, e.maximum);
        EXPECT_EQ (plugin->getParameterRanges (index).def, e.defaultValue);
        // Nothing has been set yet, so the current value must already be the declared default.
        EXPECT_EQ (plugin->getParameterValue (index), e.defaultValue);

        const auto& enums = plugin->getParameterEnumValues (index);
        // Stops the test on a mismatch, since the loop below reads as many values as there are
        // expected labels.
        ASSERT_EQ (enums.count, e.labels.size());
        EXPECT_EQ (enums.restrictedMode, ! e.labels.empty());
        for (size_t k = 0; k < e.labels.size(); ++k)
        {
            EXPECT_EQ (enums.values[k].value, static_cast<float> (k));
            EXPECT_STREQ (enums.values[k].label, e.labels[k]);
        }
    }

    ASSERT_EQ (plugin->getStateCount(), 1u);
    EXPECT_STREQ (plugin->getStateKey (0), "graph");
    EXPECT_STREQ (plugin->getStateLabel (0), "Graph");
    // Two records of x, y, tension and type: a straight line from (0, 0) to (1, 1). Hexadecimal
    // floats write the values exactly, with 0x1p+0 being 1.
    EXPECT_STREQ (plugin->getStateDefaultValue (0), "0x0p+0,0x0p+0,0x0p+0,0;0x1p+0,0x1p+0,0x0p+0,0;");
}

TEST (TallowPlugin, DefaultsPassTheInputThroughTheDcBlocker)
{
    PluginDriver plugin;
    plugin.settle();

    // The channels differ in frequency, level and offset, so swapped channels or a shared filter
    // state would show.
    const auto left = sine (512, 440.0, 0.4f, 0.3f);
    const auto right = sine (512, 1000.0, 0.2f, -0.1f);
    const auto out = plugin.run (left, right);

    const std::vector<float>* inputs[2] = { &left, &right };
    for (int ch = 0; ch < 2; ++ch)
    {
        // Reference DC blocker, starting from zero because the plug-in has only heard silence. A
        // constant 0.3 gives 0.3 first; then next is 0.3 + 0.9999 * 0.3 = 0.59997 and the output
        // 0.59997 - 0.3 = 0.29997, so the offset slowly decays.
        float state = 0.0f;
        for (size_t i = 0; i < 512; ++i)
        {
            const float next = (*inputs[ch])[i] + 0.9999f * state;
            ASSERT_NEAR (out[static_cast<size_t> (ch)][i], next - state, settledTolerance) << ch << " " << i;
            state = next;
        }
    }
}

TEST (TallowPlugin, GainsAndMixApplyAroundTheCurve)
{
    PluginDriver plugin;
    plugin.set (paramPreGain, 2.0f);
    shapeOnly (plugin);

    // 0.75 doubled is beyond the curve: it goes on linearly with the last vertex's y.
    EXPECT_NEAR (plugin.run (std::vector<float> (64, 0.75f)).back(), 1.5f, settledTolerance);
    // A negative input is shaped by its size and gets its sign back: -0.25 doubled is -0.5, which
    // the identity curve keeps.
    EXPECT_NEAR (plugin.run (std::vector<float> (64, -0.25f)).back(), -0.5f, settledTolerance);

    plugin->setState ("graph", hardClip.c_str());
    plugin.set (paramPreGain, 1.0f);
    plugin.set (paramWet, 0.25f);
    plugin.set (paramPostGain, 0.5f);
    // The curve is in place at once, but the three gains set above glide and must arrive before
    // the sum below holds.
    plugin.settle();
    // dry 0.3, wet clip(0.6) = 0.6: (0.75 * 0.3 + 0.25 * 0.6) * 0.5
    EXPECT_NEAR (plugin.run (std::vector<float> (64, 0.3f)).back(), 0.1875f, settledTolerance);
}

TEST (TallowPlugin, BipolarModeMapsTheWholeCurveOntoMinusOneToOne)
{
    PluginDriver plugin;
    plugin.set (paramBipolarMode, 1.0f);
    shapeOnly (plugin);

    // With the identity curve, bipolar mode is the identity too.
    const auto input = sine (512, 700.0, 0.9f);
    // Input -1..1 is mapped to curve x 0..1 and the curve's y back to -1..1: -0.5 reads the curve
    // at 0.25, and 2 * 0.25 - 1 is -0.5 again.
    const auto identity = plugin.run (input);
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR (identity[i], input[i], settledTolerance);

    // A curve symmetric about its middle point gives an odd shaper.
    plugin->setState ("graph", curveText ({ { 0.0f, 0.25f, 60.0f, CurveType::SinglePower },
                                            { 0.25f, 0.625f, 0.0f, CurveType::SinglePower },
                                            { 0.75f, 0.375f, -60.0f, CurveType::SinglePower },
                                            { 1.0f, 0.75f, 0.0f, CurveType::SinglePower } })
                                   .c_str());
    // The vertices pair off around (0.5, 0.5): 0.25 + 0.75 and 0.625 + 0.375 are both 1, and the
    // tensions 60 and -60 mirror each other. Changing one vertex without its partner breaks the
    // oddness checked here.
    const auto out = plugin.run (input, negated (input));
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR (out[1][i], -out[0][i], 1.0e-5f) << i;
    EXPECT_NEAR (out[0][0], 0.0f, settledTolerance); // input 0 is the curve's middle, 0.5

    // Beyond +-1 each side continues from its own end of the curve.
    EXPECT_NEAR (plugin.run (std::vector<float> (16, 1.5f)).back(), 1.5f * (2.0f * 0.75f - 1.0f), settledTolerance);
    // The input's size times the left end's value on the -1..1 scale: 1.5 * (2 * 0.25 - 1) =
    // -0.75.
    EXPECT_NEAR (plugin.run (std::vector<float> (16, -1.5f)).back(), 1.5f * (2.0f * 0.25f - 1.0f), settledTolerance);
}

TEST (TallowPlugin, UnipolarCurveIsOddAndWarpsApply)
{
    PluginDriver plugin;
    plugin->setState ("graph", curveText ({ { 0.0f, 0.0f, 30.0f, CurveType::DoublePower },
                                            { 0.5f, 0.8f, -20.0f, CurveType::Wave },
                                            { 1.0f, 1.0f, 0.0f, CurveType::SinglePower } })
                                   .c_str());
    plugin.set (paramHorizontalWarpType, 5.0f); // Skew -: the middle vertex moves to x 0.5^(2a + 1)
    plugin.set (paramHorizontalWarpAmount, 1.0f);
    shapeOnly (plugin);

    // With amount 1 the middle vertex sits at 0.5^3 = 0.125, so this input must meet its y of 0.8
    // exactly, whatever the shape of the segments on either side.
    EXPECT_NEAR (plugin.run (std::vector<float> (16, 0.125f)).back(), 0.8f, settledTolerance);
    EXPECT_NEAR (plugin.run (std::vector<float> (16, -0.125f)).back(), -0.8f, settledTolerance);

    const auto input = sine (512, 300.0, 0.95f);
    const auto out = plugin.run (input, negated (input));
    // The tolerance is far tighter than in bipolar mode, because here both signs read the same
    // point of the same curve instead of two mirrored halves.
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR (out[1][i], -out[0][i], 1.0e-7f) << i;
}

TEST (TallowPlugin, OversampleTargetRoundsToTheNearestFactor)
{
    const auto input = sine (512, 9000.0, 0.7f);
    // Goes up and straight down again with no shaping between. Each call uses a new oversampler,
    // so its filters start empty, like those of a plug-in that has only run silence.
    const auto throughOversampler = [&input] (int factor) {
        ButterworthOversampler oversampler;
        oversampler.prepare (512);
        std::vector<float> left (512), right (512);
        oversampler.upsample (factor, 512, 48000.0, input.data(), input.data());
        oversampler.downsample (left.data(), right.data());
        return left;
    };

    // The stored value n stands for a factor of 2^n: a target of 2.6 is stored as 3 and runs at
    // 8x. The 0.5 case shows that a half rounds up.
    const struct
    {
        float target;
        float stored;
        int factor;
    } cases[] = { { 2.6f, 3.0f, 8 }, { 2.4f, 2.0f, 4 }, { 0.5f, 1.0f, 2 }, { 4.0f, 4.0f, 16 } };

    for (const auto& c : cases)
    {
        PluginDriver plugin;
        plugin.set (paramOversample, c.target);
        EXPECT_EQ (plugin.get (paramOversample), c.stored); // a whole number, as the parameter declares
        shapeOnly (plugin);

        // The identity curve leaves only the oversampler's own response.
        const auto out = plugin.run (input);
        const auto expected = throughOversampler (c.factor);
        // The response of a neighbouring factor, 8x for 16x and otherwise the next one up. The
        // output must be clearly away from it, or the closeness check could pass with the wrong
        // factor.
        const auto other = throughOversampler (c.factor == 16 ? 8 : c.factor * 2);
        float worstExpected = 0.0f, worstOther = 0.0f;
        for (size_t i = 0; i < out.size(); ++i)
        {
            worstExpected = std::max (worstExpected, std::fabs (out[i] - expected[i]));
            worstOther = std::max (worstOther, std::fabs (out[i] - other[i]));
        }
        // At 16x the float glide stops about 2e-4 short of its target.
        EXPECT_LT (worstExpected, 5.0e-4f) << c.target;
        EXPECT_GT (worstOther, 1.0e-2f) << c.target;
    }
}

TEST (TallowPlugin, TinyNegativeSamplesAreShapedAsSilence)
{
    PluginDriver plugin;
    // The curve starts at 0.3 rather than 0, so the two sides of zero give 0.3 and -0.3. With a
    // start at 0 both would be near 0 and the threshold could not be seen.
    plugin->setState ("graph", curveText ({ { 0.0f, 0.3f, 0.0f, CurveType::SinglePower },
                                            { 1.0f, 1.0f, 0.0f, CurveType::SinglePower } })
                                   .c_str());
    shapeOnly (plugin);

    EXPECT_NEAR (plugin.run (std::vector<float> (16, -0.000005f)).back(), 0.3f, settledTolerance); // the curve at 0
    EXPECT_NEAR (plugin.run (std::vector<float> (16, -0.00002f)).back(), -0.3f, settledTolerance); // the odd branch

    plugin.set (paramWet, 0.5f);
    plugin.settle();
    // The dry part of the zeroed sample is 0 as well.
    EXPECT_NEAR (plugin.run (std::vector<float> (16, -0.000005f)).back(), 0.15f, settledTolerance);
}

TEST (TallowPlugin, MeterHoldsThePeakThenFallsEverFaster)
{
    PluginDriver plugin;
    plugin.settle();

    // A single sample early in the block: the meter must still show it when the block has ended.
    std::vector<float> click (512, 0.0f);
    click[100] = 0.8f;
    plugin.run (click);
    const float held = plugin.get (paramOut);
    EXPECT_NEAR (held, 0.8f, settledTolerance);

    const std::vector<float> silence (512, 0.0f);
    plugin.run (silence);
    EXPECT_EQ (plugin.get (paramOut), held); // the fall starts from rest

    float previous = held, previousDrop = 0.0f;
    int blocks = 0;
    // The block limit keeps a meter that never falls from hanging the test.
    while (plugin.get (paramOut) > -0.001f && blocks < 1000)
    {
        plugin.run (silence);
        const float value = plugin.get (paramOut);
        const float drop = previous - value;
        // The block that reaches the floor is cut off at -0.001, so its drop may be smaller than
        // the one before and is left out of the comparison.
        if (value > -0.001f)
            EXPECT_GT (drop, previousDrop) << blocks;
        previous = value;
        previousDrop = drop;
        ++blocks;
    }
    EXPECT_LT (blocks, 1000);
    EXPECT_EQ (plugin.get (paramOut), -0.001f);
    plugin.run (silence);
    EXPECT_EQ (plugin.get (paramOut), -0.001f);

    // A level above 1 is reported as 1, the top of the parameter's declared range.
    plugin.run (std::vector<float> (512, 1.5f));
    EXPECT_EQ (plugin.get (paramOut), 1.0f);
}

TEST (TallowPlugin, ParameterValueIsTheTargetNotTheGlide)
{
    PluginDriver plugin;
    plugin.settle();
    plugin.set (paramPreGain, 1.5f);
    EXPECT_EQ (plugin.get (paramPreGain), 1.5f);

    plugin.set (paramRemoveDC, 0.0f);
    // Runs without settling on purpose. The finished glide would give 0.5 * 1.5 = 0.75, so a first
    // sample clearly below that shows the gain still moving although the parameter already reads
    // 1.5.
    const auto out = plugin.run (std::vector<float> (16, 0.5f));
    EXPECT_LT (out[0], 0.75f - 0.01f); // still gliding from 1 towards 1.5
}

TEST (TallowPlugin, RestoredValuesAreKeptInsideTheirRanges)
{
    // Values are limited to the range, infinities included, and stepped parameters are also
    // rounded, with halves going away from zero: 2.5 becomes 3, not the even 2.
    const struct
    {
        Parameters index;
        float value;
        float stored;
    } cases[] = {
        { paramOversample, 30.0f, 4.0f }, { paramOversample, -3.0f, 0.0f }, { paramOversample, 1.5f, 2.0f },
        { paramPreGain, 5.0f, 2.0f },     { paramPreGain, -1.0f, 0.0f },    { paramWet, 0.3f, 0.3f },
        { paramHorizontalWarpType, 2.5f, 3.0f }, { paramVerticalWarpType, 9.0f, 6.0f }, { paramRemoveDC, 0.4f, 0.0f },
        { paramBipolarMode, 0.6f, 1.0f }, { paramVerticalWarpAmount, INFINITY, 1.0f }, { paramPostGain, -INFINITY, 0.0f },
    };

    for (const auto& c : cases)
    {
        PluginDriver plugin;
        plugin.set (c.index, c.value);
        EXPECT_EQ (plugin.get (c.index), c.stored) << c.index << " " << c.value;
    }

    PluginDriver plugin;
    // Differs from the default of 1, so a NaN that reset the parameter would be noticed as well as
    // one that was stored.
    plugin.set (paramWet, 0.4f);
    plugin.set (paramWet, NAN); // ignored: the last good value stays
    EXPECT_EQ (plugin.get (paramWet), 0.4f);

    // A factor beyond 16 from a project runs as 16, with the buffers sized at activation.
    plugin.set (paramOversample, 1.0e9f);
    const auto out = plugin.run (sine (512, 1000.0));
    for (float sample : out)
        ASSERT_TRUE (std::isfinite (sample));
}

TEST (TallowPlugin, NewCurveTakesEffectInTheNextBlockAndBadOnesAreIgnored)
{
    PluginDriver plugin;
    shapeOnly (plugin);
    const std::vector<float> input (16, 0.3f);
    EXPECT_NEAR (plugin.run (input).back(), 0.3f, settledTolerance);

    plugin->setState ("graph", hardClip.c_str());
    // No settling run in between: the curve is swapped at the block, not faded, so 0.3 already
    // gives 0.6.
    EXPECT_NEAR (plugin.run (input).back(), 0.6f, settledTolerance);

    plugin->setState ("curve", "0x0p+0,0x0p+0,0x0p+0,0;0x1p+0,0x1p+0,0x0p+0,0;"); // not our key
    EXPECT_NEAR (plugin.run (input).back(), 0.6f, settledTolerance);

    ::testing::internal::CaptureStderr();
    // Among the refused texts are a single vertex and a curve whose last vertex lies at x 0.5
    // instead of 1. After each one the hard clip must still be in use, so 0.3 keeps giving 0.6.
    for (const char* bad : { "", "0x0p+0,0x0p+0,0x0p+0,0;", "garbage", "0x0p+0,0x0p+0,0x0p+0,0;0x1p-1,0x1p+0,0x0p+0,0;" })
    {
        plugin->setState ("graph", bad);
        EXPECT_NEAR (plugin.run (input).back(), 0.6f, settledTolerance) << bad;
    }
    ::testing::internal::GetCapturedStderr();
}

TEST (TallowPlugin, CurveSentWhileAudioRunsIsAdoptedWhole)
{
    PluginDriver plugin;
    shapeOnly (plugin);
    const std::string identity = defaultGraphState;

    std::atomic<bool> done { false };
    std::thread sender ([&] {
        // The loop ends on an odd count and so on the identity curve. The hard clip sent after it
        // fixes which curve the last check must find.
        for (int i = 0; i < 400; ++i)
            plugin->setState ("graph", (i % 2 == 0 ? hardClip : identity).c_str());
        plugin->setState ("graph", hardClip.c_str());
        done = true;
    });

    // Every block is shaped by one whole curve: 0.4 (identity) or 0.8 (clip).
    const std::vector<float> input (64, 0.4f);
    // Runs for as long as the sender is busy, but at least 10 blocks, in case it finishes before
    // the first one.
    for (int block = 0; ! done || block < 10; ++block)
    {
        const auto out = plugin.run (input);
        // The first sample tells which curve the block took; every other sample must then agree,
        // so a change in mid-block fails.
        const bool clipped = std::fabs (out.front() - 0.8f) < settledTolerance;
        for (float sample : out)
            ASSERT_NEAR (sample, clipped ? 0.8f : 0.4f, settledTolerance);
    }
    // After the join no more curves can arrive, so the next block must use the last one sent.
    sender.join();
    EXPECT_NEAR (plugin.run (input).back(), 0.8f, settledTolerance);
}

TEST (TallowPlugin, LongHostBlocksAreWorkedInPieces)
{
    // Announced 64 frames: 1024 samples of work buffer, 64 frames a piece at 16x.
    PluginDriver whole (48000.0, 64), pieces (48000.0, 64);
    // Both plug-ins get the same parameters and the same silence, since the outputs are compared
    // for exact equality and must start from the same filter and smoother state.
    for (auto* plugin : { &whole, &pieces })
    {
        plugin->set (paramOversample, 4.0f);
        plugin->set (paramPreGain, 1.7f);
        plugin->settle (20, 64);
    }

    const auto input = sine (1000, 2000.0, 0.8f);
    const auto expected = whole.run (input);
    std::vector<float> joined;
    // Cuts the input where the plug-in itself has to: 1000 frames make 15 pieces of 64 and a last
    // one of 40.
    for (size_t start = 0; start < input.size(); start += 64)
    {
        const std::vector<float> piece (input.begin() + static_cast<long> (start),
                                        input.begin() + static_cast<long> (std::min (start + 64, input.size())));
        const auto out = pieces.run (piece);
        joined.insert (joined.end(), out.begin(), out.end());
    }
    // Exact equality, without a tolerance: filters and gain glides must carry over from piece to
    // piece inside one long run just as they do between separate runs.
    EXPECT_EQ (joined, expected);
}
