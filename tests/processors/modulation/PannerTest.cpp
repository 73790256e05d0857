/*
 * Measures the Panner processor's gains by running signals through a ProcessorBench and comparing
 * the output with closed forms written out here. staticPanner builds a bench without a modulation
 * cable, settledOutput feeds it DC, and with an input of 1 the last output sample is itself the
 * gain that lawGains predicts. The later tests compare two parameter sets sample by sample, and
 * check the channel count and the modulation output. Port 0 carries audio and port 1 modulation,
 * on both the input and the output side.
 */
#include "ModulationTestSupport.h"

#include <thrum/processors/modulation/Panner.h>

#include <cmath>

namespace
{
using ferrox::test::ProcessorBench;
using ferrox::test::TestSignal;

constexpr double halfPi = juce::MathConstants<double>::halfPi;

/** The closed forms of the three laws: {left, right} gain at pan -1..+1. */
std::pair<double, double> lawGains (int law, double pan)
{
    // Maps pan -1..1 to p = 0..1. At the centre p = 0.5, and all three laws give exactly 1 on both
    // sides, which is why a centred panner can be tested for unity gain.
    const auto p = (pan + 1.0) / 2.0;
    switch (law)
    {
        case 0:
            // Linear law: the two gains sum to 2. Pan 0.5 gives p = 0.75 and the gains 0.5 and
            // 1.5.
            return { 2.0 * (1.0 - p), 2.0 * p };
        case 1:
            // Squared sine: again the sum is 2, since sin² of p and of 1 - p add up to 1, but the
            // curve flattens towards the ends.
            return { 2.0 * std::pow (std::sin (halfPi * (1.0 - p)), 2.0), 2.0 * std::pow (std::sin (halfPi * p), 2.0) };
        default:
            // Constant power: the squares of the gains sum to 2, so a hard-panned side reaches
            // 1.414 instead of the 2 of the other laws.
            return { std::sqrt (2.0) * std::sin (halfPi * (1.0 - p)), std::sqrt (2.0) * std::sin (halfPi * p) };
    }
}

/** DC of value `left` and `right` on the input channels (mono when right is NaN), run past the 50 ms gain ramp. */
juce::AudioBuffer<float> settledOutput (ProcessorBench& bench, float left, float right = std::nanf (""))
{
    // NaN marks a missing right channel because 0 is a real value here: the stereo test passes 0
    // to silence one side while keeping the input stereo.
    const auto stereo = ! std::isnan (right);
    // The generated sine serves for its buffer layout; the loop overwrites the audio port with DC.
    // 9600 samples are 200 ms at 48 kHz, four times the gain ramp.
    auto inputs = bench.makeInputs (TestSignal::Sine, stereo ? 2 : 1, 9600);
    for (int n = 0; n < 9600; ++n)
    {
        inputs[0].setSample (0, n, left);
        if (stereo)
            inputs[0].setSample (1, n, right);
    }
    return bench.run (inputs)[0];
}

std::unique_ptr<ProcessorBench> staticPanner (int law)
{
    auto bench = std::make_unique<ProcessorBench> ("Panner", 48000.0, 480);
    // The value is set after the bench is built, so the gains may still be ramping when the run
    // starts; callers must read the end of the output.
    bench->setParameter ("pan_mode", (float) law);
    bench->setInputConnected (1, false);
    return bench;
}
} // namespace

TEST (Panner, MonoInputFollowsTheClosedFormOfEachPanLaw)
{
    for (int law = 0; law < 3; ++law)
        for (const auto pan : { -1.0f, -0.5f, 0.0f, 0.3f, 1.0f })
        {
            SCOPED_TRACE (testing::Message() << "law " << law << " pan " << pan);
            auto bench = staticPanner (law);
            bench->setParameter ("main_pan", pan);
            const auto out = settledOutput (*bench, 1.0f);
            ASSERT_EQ (out.getNumChannels(), 2);
            const auto [l, r] = lawGains (law, pan);
            EXPECT_NEAR (out.getSample (0, 9599), l, 1.0e-5);
            EXPECT_NEAR (out.getSample (1, 9599), r, 1.0e-5);
        }
}

TEST (Panner, StereoInputPlacesEachChannelAtItsBasePan)
{
    // Every row fits base = width x clamp (2 pan -/+ 1, -1, 1), with minus for the left channel.
    // Pan 0.25 and width 0.8 give left 0.8 x -0.5 = -0.4 and right 0.8 x 1 = 0.8.
    struct Case
    {
        float pan, width;
        float leftBase, rightBase;
    };
    for (int law = 0; law < 3; ++law)
        for (const auto& c : { Case { 0.0f, 1.0f, -1.0f, 1.0f }, Case { 0.0f, 0.0f, 0.0f, 0.0f }, Case { 1.0f, 1.0f, 1.0f, 1.0f },
                               Case { -1.0f, 0.5f, -0.5f, -0.5f }, Case { 0.25f, 0.8f, -0.4f, 0.8f } })
        {
            SCOPED_TRACE (testing::Message() << "law " << law << " pan " << c.pan << " width " << c.width);
            // One channel is driven at a time, so the two outputs show that channel's own gain
            // pair; with both driven only the sums would be visible.
            for (const auto leftChannel : { true, false })
            {
                auto bench = staticPanner (law);
                bench->setParameter ("main_pan", c.pan);
                bench->setParameter ("stereo_width", c.width);
                const auto out = leftChannel ? settledOutput (*bench, 1.0f, 0.0f) : settledOutput (*bench, 0.0f, 1.0f);
                const auto [l, r] = lawGains (law, leftChannel ? c.leftBase : c.rightBase);
                EXPECT_NEAR (out.getSample (0, 9599), l, 1.0e-5) << leftChannel;
                EXPECT_NEAR (out.getSample (1, 9599), r, 1.0e-5) << leftChannel;
            }
        }
}

TEST (Panner, DualHardLeftAndRightEqualsStereoAtFullWidth)
{
    auto run = [] (bool dual) {
        ProcessorBench bench ("Panner", 48000.0, 512);
        bench.setParameter ("stereo_mode", dual ? 1.0f : 0.0f);
        bench.setParameter ("left_pan", -1.0f);
        bench.setParameter ("right_pan", 1.0f);
        bench.setParameter ("main_pan", 0.0f);
        bench.setParameter ("stereo_width", 1.0f);
        bench.setParameter ("mod_depth", 0.7f); // modulated as well
        bench.setInputConnected (1, false);
        // Preparing after the parameters are set lets both runs begin from the same values, which
        // the exact comparison below depends on.
        bench.prepare (48000.0, 512);
        return bench.run (bench.makeInputs (TestSignal::Noise, 2, 8192))[0];
    };
    const auto dual = run (true);
    const auto stereo = run (false);
    ASSERT_EQ (dual.getNumChannels(), 2);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < 8192; ++n)
            ASSERT_EQ (dual.getSample (ch, n), stereo.getSample (ch, n)) << ch << " " << n;
}

TEST (Panner, MonoInputAlwaysGivesTwoChannels)
{
    for (const auto& [depth, bypassed] : { std::pair { 0.0f, false }, std::pair { 1.0f, false }, std::pair { 0.0f, true } })
    {
        SCOPED_TRACE (testing::Message() << depth << " " << bypassed);
        ProcessorBench bench ("Panner", 48000.0, 512);
        bench.setParameter ("mod_depth", depth);
        bench.setInputConnected (1, false);
        bench.setBypassed (bypassed);
        const auto inputs = bench.makeInputs (TestSignal::Sine, 1, 2048);
        const auto out = bench.run (inputs);
        ASSERT_EQ (out[0].getNumChannels(), 2);
        // At depth 1 the LFO moves the pan, so just the channel count is checked there.
        if (depth == 0.0f)
            for (int ch = 0; ch < 2; ++ch)
                for (int n = 0; n < 2048; n += 13)
                    ASSERT_NEAR (out[0].getSample (ch, n), inputs[0].getSample (0, n), 1.0e-6f); // unity at the centre
    }

    // Without an audio input: two channels of silence, while the modulation output carries LFO x depth.
    ProcessorBench bench ("Panner", 48000.0, 512);
    bench.setParameter ("mod_depth", 0.5f);
    bench.setInputConnected (0, false);
    bench.setInputConnected (1, false);
    bench.prepare (48000.0, 512);
    const auto out = bench.run (bench.makeInputs (TestSignal::Sine, 1, 24000));
    ASSERT_EQ (out[0].getNumChannels(), 2);
    EXPECT_EQ (out[0].getMagnitude (0, 24000), 0.0f);
    EXPECT_NEAR (out[1].getMagnitude (0, 24000), 0.5f, 1.0e-3f); // 1 Hz: its peak at sample 12000
}
