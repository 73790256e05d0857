/*
 * Tests the Waveshaper processor around its curves: parameters and stored shape order, per-channel
 * history, drive smoothing, channel counts and robustness. Most tests process blocks in place and
 * compare the samples exactly with a second processor that was given the same signal in another
 * arrangement. Because shapes and the drive smoother carry state between blocks, the order of
 * setting parameters, preparing and processing is part of each test: a value set before
 * prepareProcessing applies at once, one set afterwards starts a drive ramp or a switch of shape.
 */
#include <gtest/gtest.h>

#include <thrum/processors/drive/Waveshaper.h>

#include <support/ProcessorBench.h>

namespace
{
using ferrox::test::setParameter;
using ferrox::drive::numShapes;
using ferrox::drive::shapeNames;

// Positions in the stored shape list. They go to the "shape" parameter as plain numbers, so they
// must match that list.
constexpr int hard = 1, softHarmonic2 = 5, fullWave = 9, softRectifier = 12, westCoastFold = 15, ojd = 40;

/** A deterministic test signal: a 220 Hz tone with some noise, per channel a different one. */
juce::AudioBuffer<float> testSignal (int channels, int numSamples, float amplitude, int seed)
{
    // The same arguments give the same signal. One generator runs through the channels in turn, so
    // their noise differs as well as their phase; peaks stay within 1.15 times the amplitude.
    juce::AudioBuffer<float> buffer (channels, numSamples);
    juce::Random random (seed);
    for (int ch = 0; ch < channels; ++ch)
        for (int n = 0; n < numSamples; ++n)
            buffer.setSample (ch, n, amplitude * (std::sin (0.0288f * (float) n + 1.3f * (float) ch) + 0.3f * (random.nextFloat() - 0.5f)));
    return buffer;
}

juce::AudioBuffer<float> channelOf (const juce::AudioBuffer<float>& buffer, int channel)
{
    // Returns a copy, so that the mono signal survives when the source buffer is processed in
    // place.
    juce::AudioBuffer<float> mono (1, buffer.getNumSamples());
    mono.copyFrom (0, 0, buffer, channel, 0, buffer.getNumSamples());
    return mono;
}

// Compares bit for bit, without a tolerance, and stops at the first difference. The assertion
// leaves just this helper; the calling test goes on.
void expectSameChannel (const juce::AudioBuffer<float>& a, int channelA, const juce::AudioBuffer<float>& b, int channelB)
{
    ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
    for (int n = 0; n < a.getNumSamples(); ++n)
        ASSERT_EQ (a.getSample (channelA, n), b.getSample (channelB, n)) << "sample " << n;
}

TEST (Waveshaper, LayoutIdentityAndTheStoredOrderOfTheShapes)
{
    Waveshaper proc;
    EXPECT_EQ (proc.getName(), "Waveshaper");
    EXPECT_EQ (proc.getCategory(), ProcessorCategory::Drive);
    EXPECT_EQ (proc.getUIOptions().backgroundColour.getARGB(), 0xFF123463u);
    EXPECT_EQ (proc.getUIOptions().powerColour.getARGB(), 0xFFFF9000u);
    EXPECT_EQ (proc.getUIOptions().authors, juce::StringArray { "Ferrox Audio" });

    juce::StringArray ids;
    // Parameters without an ID are skipped, so the list below fixes both the set of IDs and their
    // order.
    for (auto* p : proc.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
            ids.add (withId->getParameterID());
    EXPECT_EQ (ids, (juce::StringArray { "on_off", "drive", "shape" }));

    auto* drive = dynamic_cast<ferrox::FloatParameter*> (proc.getVTS().getParameter ("drive"));
    ASSERT_NE (drive, nullptr);
    EXPECT_EQ (drive->getName (100), "Drive");
    EXPECT_EQ (drive->getCurrentValueAsText(), "0.00 dB");
    EXPECT_FLOAT_EQ (drive->getNormalisableRange().start, -6.0f);
    EXPECT_FLOAT_EQ (drive->getNormalisableRange().end, 30.0f);
    EXPECT_FLOAT_EQ (drive->convertFrom0to1 (0.5f), 12.0f); // linear in dB

    auto* shape = dynamic_cast<juce::AudioParameterChoice*> (proc.getVTS().getParameter ("shape"));
    ASSERT_NE (shape, nullptr);
    EXPECT_EQ (shape->getName (100), "Shape");
    EXPECT_EQ (shape->getCurrentChoiceName(), "OJD");
    EXPECT_EQ (shape->getIndex(), ojd);

    // The index is what a saved project holds: this order may only ever grow at the end.
    const juce::StringArray storedOrder { "Soft", "Hard", "Asymmetric", "Sine", "Digital", "Soft Harmonic 2", "Soft Harmonic 3",
                                          "Soft Harmonic 4", "Soft Harmonic 5", "Full Wave", "Half Wave Positive", "Half Wave Negative",
                                          "Soft Rectifier", "Single Fold", "Double Fold", "West Coast Fold", "Additive 1+2", "Additive 1+3",
                                          "Additive 1+4", "Additive 1+5", "Additive 12345", "Additive Saw 3", "Additive Square 3", "Fuzz",
                                          "Fuzz Soft Clip", "Heavy Fuzz", "Fuzz Center", "Fuzz Soft Edge", "Sin+x", "Sin 2x + x", "Sin 3x + x",
                                          "Sin 7x + x", "Sin 10x + x", "2 Cycle", "7 Cycle", "10 Cycle", "2 Cycle Bound", "7 Cycle Bound",
                                          "10 Cycle Bound", "Medium", "OJD", "Soft Single Fold" };
    // Checked in two places because the tests and the tables use shapeNames, while a project's
    // index is resolved through the parameter's own choices.
    EXPECT_EQ (shapeNames, storedOrder);
    EXPECT_EQ (shape->choices, storedOrder);
}

/** After a switch the new shape plays exactly as in a processor that never had another one. */
TEST (Waveshaper, ASwitchedShapeStartsFromSilenceHistory)
{
    // Lives through the whole loop, so each switch happens with real signal history behind it. The
    // drive is set before preparing and stays put, which keeps its smoother out of the comparison.
    Waveshaper switched;
    setParameter (switched, "drive", 12.0f);
    switched.prepareProcessing (48000.0, 512);

    // All four are shapes with memory, mixing antiderivative and DC blocker histories, so a value
    // left by the old shape would mean something else to the new one and change its first samples.
    for (const auto& [from, to] : { std::pair { fullWave, softRectifier }, { softRectifier, softHarmonic2 }, { softHarmonic2, westCoastFold } })
    {
        SCOPED_TRACE (shapeNames[from] + " -> " + shapeNames[to]);
        setParameter (switched, "shape", (float) from);
        auto before = testSignal (2, 512, 0.8f, from);
        switched.processAudio (before);

        // The yardstick: it is prepared with the target shape already chosen, so it has neither a
        // switch nor a ramp behind it.
        Waveshaper fresh;
        setParameter (fresh, "drive", 12.0f);
        setParameter (fresh, "shape", (float) to);
        fresh.prepareProcessing (48000.0, 512);

        // Both processors must get identical input, because the comparison is exact.
        auto a = testSignal (2, 512, 0.8f, to);
        auto b = a;
        setParameter (switched, "shape", (float) to);
        switched.processAudio (a);
        fresh.processAudio (b);
        for (int ch = 0; ch < 2; ++ch)
            expectSameChannel (a, ch, b, ch);
    }
}

/** Each channel of a stereo run is the mono run of that channel, for every shape, stateful or not. */
TEST (Waveshaper, StereoIsTwoMonoRunsLaneByLane)
{
    for (int shape = 0; shape < numShapes; ++shape)
    {
        SCOPED_TRACE (shapeNames[shape]);
        // Three separate processors, because each keeps its own history and a shared one would mix
        // the runs.
        Waveshaper stereo, left, right;
        for (auto* proc : { &stereo, &left, &right })
        {
            setParameter (*proc, "drive", 9.0f);
            setParameter (*proc, "shape", (float) shape);
            proc->prepareProcessing (48000.0, 1024);
        }
        auto both = testSignal (2, 1024, 0.7f, shape);
        // Both copies have to be taken before the stereo run, which overwrites its input.
        auto l = channelOf (both, 0);
        auto r = channelOf (both, 1);
        stereo.processAudio (both);
        left.processAudio (l);
        right.processAudio (r);
        expectSameChannel (both, 0, l, 0);
        expectSameChannel (both, 1, r, 0);
    }
}

/** In mono the second lane keeps running on silence: a later stereo block continues that history. */
TEST (Waveshaper, MonoKeepsTheOtherLanesRunningOnSilence)
{
    Waveshaper proc;
    // At 0 dB the drive gain is 1, so the expected value is simply tanh of the blocker's output.
    setParameter (proc, "drive", 0.0f);
    setParameter (proc, "shape", (float) softHarmonic2);
    proc.prepareProcessing (48000.0, 4800);

    juce::AudioBuffer<float> mono (1, 4800);
    mono.clear();
    proc.processAudio (mono);

    // One sample is enough: it continues lane 1 at n = 4800, where 0.9999^4800 is about 0.619 and
    // the output about -0.550. A lane that had stood still during the mono block would start at
    // tanh (-1), about -0.762.
    juce::AudioBuffer<float> stereo (2, 1);
    stereo.clear();
    proc.processAudio (stereo);
    // Silence is -1 before the DC blocker, which has decayed for 4800 samples in lane 1 too.
    EXPECT_NEAR (stereo.getSample (1, 0), std::tanh (-std::pow (0.9999, 4800)), 2.0e-4);
    // Both lanes have seen nothing but silence for the same time, so they must agree.
    EXPECT_FLOAT_EQ (stereo.getSample (0, 0), stereo.getSample (1, 0));
}

/**
    "Hard" below its clip level is the drive gain itself, so the output shows
    the smoother: a step ramps linearly over floor(50 ms x rate) samples, and a
    step during a ramp starts a new full ramp from where the gain stands.
*/
TEST (Waveshaper, DriveStepsRampOverFiftyMilliseconds)
{
    // Small enough that the highest gain, about 31.6, gives 0.316 and stays below the clip level
    // of 1. Above it the output would no longer be proportional to the gain.
    constexpr float level = 0.01f;
    // Plays a constant and divides it out again, which leaves one gain value per sample. The
    // processor is taken by reference, so consecutive calls observe one continuous ramp.
    const auto gainsOf = [&] (Waveshaper& proc, int numSamples) {
        juce::AudioBuffer<float> buffer (1, numSamples);
        for (int n = 0; n < numSamples; ++n)
            buffer.setSample (0, n, level);
        proc.processAudio (buffer);
        std::vector<double> gains;
        for (int n = 0; n < numSamples; ++n)
            gains.push_back (buffer.getSample (0, n) / level);
        return gains;
    };

    // The step counts are 0.05 s times the rate: 44100 x 0.05 = 2205.
    for (const auto& [rate, steps] : { std::pair { 44100.0, 2205 }, { 48000.0, 2400 }, { 96000.0, 4800 } })
    {
        SCOPED_TRACE (rate);
        Waveshaper proc;
        setParameter (proc, "shape", (float) hard);
        proc.prepareProcessing (rate, 512);
        EXPECT_NEAR (gainsOf (proc, 16).back(), 1.0, 1.0e-6) << "prepare starts no ramp";

        setParameter (proc, "drive", 30.0f);
        const auto ramp = gainsOf (proc, steps + 10);
        // 30 dB as a factor is 10^(30/20), about 31.62. At 48 kHz each step is then 30.62 / 2400,
        // about 0.0128.
        const auto target = std::pow (10.0, 1.5);
        const auto step = (target - 1.0) / steps;
        // The first sample after the change has already moved by one step; the old gain is not
        // repeated.
        EXPECT_NEAR (ramp[0], 1.0 + step, 1.0e-4);
        // Index i has taken i + 1 steps, hence the - 1. For 2205 steps this reads index 1101,
        // after 1102 steps.
        EXPECT_NEAR (ramp[(size_t) steps / 2 - 1], 1.0 + step * (steps / 2), 1.0e-3);
        // One sample before the end the gain is still a whole step short, so a ramp that finishes
        // early fails here.
        EXPECT_LT (ramp[(size_t) steps - 2], target - 0.5 * step);
        // The target is reached on the last step and held for the 10 extra samples, without
        // overshoot.
        for (size_t n = (size_t) steps - 1; n < ramp.size(); ++n)
            EXPECT_NEAR (ramp[n], target, 1.0e-4) << n;
    }

    Waveshaper proc;
    setParameter (proc, "shape", (float) hard);
    proc.prepareProcessing (48000.0, 512);
    setParameter (proc, "drive", 30.0f);
    // Stops half-way, at a gain of about 16.3, so that the next change arrives during the ramp.
    const auto firstHalf = gainsOf (proc, 1200);
    const auto from = firstHalf.back();
    setParameter (proc, "drive", -6.0f);
    const auto second = gainsOf (proc, 2400);
    const auto target = std::pow (10.0, -0.3);
    // The new step is (0.501 - 16.3) / 2400, about -0.0066. A ramp that just used up the 1200
    // samples left over would move twice as fast.
    EXPECT_NEAR (second[0], from + (target - from) / 2400.0, 1.0e-3);
    // Still one step above the target at index 2398 and on it at 2399, so the new ramp takes the
    // full 2400 samples.
    EXPECT_GT (second[2398], target + 1.0e-4);
    EXPECT_NEAR (second[2399], target, 1.0e-5);
}

TEST (Waveshaper, BuffersOfThreeOrMoreChannelsPassUnchanged)
{
    Waveshaper proc;
    // At the highest drive, processing even one of the channels would visibly change it.
    setParameter (proc, "drive", 30.0f);
    proc.prepareProcessing (48000.0, 256);
    for (const auto channels : { 3, 4 })
    {
        auto buffer = testSignal (channels, 256, 0.9f, channels);
        // Taken before the call, since the buffer is processed in place.
        const auto original = buffer;
        proc.processAudio (buffer);
        for (int ch = 0; ch < channels; ++ch)
            expectSameChannel (buffer, ch, original, ch);
    }
}

/**
    The harshest inputs through every shape at both ends of the drive: nothing
    but finite samples, and no allocation, not even where a shape builds its
    table on its first block.
*/
TEST (Waveshaper, TortureSignalsStayFiniteForEveryShape)
{
    constexpr int length = 4096;
    // Half periods of 24 and 31 samples, so the two channels jump at different times.
    const auto square = [] (int n, int ch) { return ((n / (24 + 7 * ch)) % 2 == 0) ? 1.0f : -1.0f; };
    // Eight plateaus of 512 samples fill the 4096 exactly, with channel 1 one level ahead. They
    // cover held inputs, jumps of 20 and the value 1e-30, whose square is too small for a float.
    const auto steps = [] (int n, int ch) {
        constexpr float levels[] = { 0.0f, 1.0f, -1.0f, 0.5f, 10.0f, -10.0f, 1.0e-30f, 0.0f };
        return levels[(n / 512 + ch) % 8];
    };
    juce::Random random (77);
    // Drawn once and stored with the channels interleaved, so every shape and drive meets the same
    // noise however often it is read.
    std::vector<float> noise (2 * length);
    for (auto& v : noise)
        v = 20.0f * random.nextFloat() - 10.0f;
    const std::vector<std::pair<const char*, std::function<float (int, int)>>> signals {
        { "full-scale square", square },
        { "+-10 noise", [&] (int n, int ch) { return noise[(size_t) (2 * n + ch)]; } },
        { "DC steps", steps },
    };

    for (int shape = 0; shape < numShapes; ++shape)
        for (const auto drive : { -6.0f, 30.0f })
            for (const auto& [name, signal] : signals)
            {
                SCOPED_TRACE (shapeNames[shape] + ", " + name + ", drive " + juce::String (drive));
                // A new processor for each combination, so a non-finite value in one history
                // cannot carry over into the next case.
                Waveshaper proc;
                setParameter (proc, "drive", drive);
                setParameter (proc, "shape", (float) shape);
                proc.prepareProcessing (48000.0, length);
                juce::AudioBuffer<float> buffer (2, length);
                for (int ch = 0; ch < 2; ++ch)
                    for (int n = 0; n < length; ++n)
                        buffer.setSample (ch, n, signal (n, ch));
                // The buffer is created and filled beforehand, so the count covers the processing
                // call alone. It is the first block after preparing, where any delayed set-up of
                // the shape would happen.
                EXPECT_EQ (ferrox::test::countAllocations ([&] { proc.processAudioBlock (buffer); }), 0);
                for (int ch = 0; ch < 2; ++ch)
                    for (int n = 0; n < length; ++n)
                        ASSERT_TRUE (std::isfinite (buffer.getSample (ch, n))) << "channel " << ch << ", sample " << n;
            }
}
} // namespace
