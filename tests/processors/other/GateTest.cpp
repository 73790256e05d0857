#include <thrum/processors/other/Gate.h>

#include <support/ProcessorBench.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace ferrox::test;

namespace
{
constexpr double fs = 48000.0;

/** A gate run one sample at a time, so that each sample's state can be read. */
struct SteppedGate
{
    SteppedGate (float threshDB, float holdMs, float attackMs = 1.0f, float releaseMs = 10.0f)
    {
        setParameter (gate, "thresh", threshDB);
        setParameter (gate, "hold", holdMs);
        setParameter (gate, "attack", attackMs);
        setParameter (gate, "release", releaseMs);
        gate.prepareProcessing (fs, 512);
    }

    /** Runs the signal; returns the output and records the states. */
    std::vector<float> run (const std::vector<float>& input)
    {
        std::vector<float> output;
        juce::AudioBuffer<float> one (1, 1);
        for (const auto x : input)
        {
            one.setSample (0, 0, x);
            gate.processAudioBlock (one);
            output.push_back (one.getSample (0, 0));
            states.push_back (gate.getState());
        }
        return output;
    }

    /** The first sample from `from` on in the given state, or -1. */
    int firstIn (Gate::State state, int from = 0) const
    {
        for (auto n = (size_t) from; n < states.size(); ++n)
            if (states[n] == state)
                return (int) n;
        return -1;
    }

    Gate gate;
    std::vector<Gate::State> states;
};

/** The samples after which the hold counter, counted in single precision, passes the hold time. */
int holdSamples (float holdMs)
{
    const auto msPerSample = 1000.0f / (float) fs;
    float counter = 0.0f;
    int n = 0;
    while (! (counter > holdMs))
    {
        counter += msPerSample;
        ++n;
    }
    return n;
}
} // namespace

TEST (Gate, DescribesItself)
{
    Gate gate;
    EXPECT_EQ (gate.getName(), "Gate");
    EXPECT_EQ (gate.getCategory(), ProcessorCategory::Other);
    EXPECT_EQ (gate.getUIOptions().backgroundColour.getARGB(), 0xFF369536u);
    EXPECT_EQ (gate.getUIOptions().powerColour.getARGB(), 0xFFFFDA17u);
    EXPECT_EQ (gate.getUIOptions().description, "A simple noise gate.");
    EXPECT_EQ (gate.getUIOptions().paramIDsToSkip, juce::StringArray ({ "makeup" }));
}

TEST (Gate, TimingOfOpeningHoldAndClosing)
{
    // A burst of a constant from sample 100 to `end`, then silence. The
    // detector's level rises for the whole burst, so its first fall is the
    // first sample of the silence, and the hold counts from there.
    struct Row
    {
        float threshDB, holdMs;
        int burstEnd;
    };
    const Row rows[] = {
        { -35.0f, 200.0f, 2500 }, // a burst shorter than the hold: open until the hold has run
        { -35.0f, 10.0f, 2500 }, // the detector's fall reaches the threshold after the hold
        { -8.0f, 50.0f, 30000 }, // a note longer than the hold
        { -60.0f, 1000.0f, 700 },
    };

    constexpr int start = 100;
    constexpr float height = 0.5f;
    constexpr float attackMs = 1.0f;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << row.threshDB << " dB, hold " << row.holdMs << " ms, burst to " << row.burstEnd);
        const auto total = row.burstEnd + (int) fs * 2;
        std::vector<float> input ((size_t) total, 0.0f);
        std::fill (input.begin() + start, input.begin() + row.burstEnd, height);

        SteppedGate gate (row.threshDB, row.holdMs, attackMs);
        gate.run (input);

        // The level the gate decides on: the presence detector's, 0.01 ms up, four times the attack down.
        ferrox::LevelDetector<float> detector;
        detector.prepare (fs, 512);
        detector.setParameters (Gate::detectorAttackMs, 4.0f * attackMs);
        std::vector<float> level;
        for (const auto x : input)
            level.push_back (detector.processSample (std::abs (x)));

        const auto threshold = juce::Decibels::decibelsToGain (row.threshDB);
        int expectedOpen = 0;
        while (! (level[(size_t) expectedOpen] > threshold))
            ++expectedOpen;
        EXPECT_GE (expectedOpen, start);
        EXPECT_EQ (gate.firstIn (Gate::State::open), expectedOpen);
        EXPECT_EQ (gate.states[(size_t) expectedOpen - 1], Gate::State::closed);
        EXPECT_EQ (gate.firstIn (Gate::State::hold), row.burstEnd);

        int expectedClose = row.burstEnd + holdSamples (row.holdMs) - 1;
        while (! (level[(size_t) expectedClose] < threshold))
            ++expectedClose;
        EXPECT_EQ (gate.firstIn (Gate::State::closed, row.burstEnd), expectedClose);
    }
}

TEST (Gate, ALevelAtTheThresholdDoesNotOpen)
{
    // The detector's level of a constant settles exactly on the constant.
    const auto threshold = juce::Decibels::decibelsToGain (-20.0f);
    SteppedGate atThreshold (-20.0f, 10.0f);
    atThreshold.run (std::vector<float> (4800, threshold));
    EXPECT_EQ (atThreshold.firstIn (Gate::State::open), -1);

    SteppedGate above (-20.0f, 10.0f);
    above.run (std::vector<float> (4800, threshold * 1.0001f));
    EXPECT_NE (above.firstIn (Gate::State::open), -1);
}

TEST (Gate, GainFollowsAttackAndReleaseCurves)
{
    constexpr float attackMs = 5.0f, releaseMs = 50.0f;
    SteppedGate gate (-30.0f, 100.0f, attackMs, releaseMs);

    // 30 ms of silence first, so that a new processor's 20 ms make-up fade-in is over.
    const int silence = (int) fs * 3 / 100;
    const int burst = (int) fs / 2;
    const auto low = juce::Decibels::decibelsToGain (-31.0f);
    std::vector<float> input ((size_t) (silence + burst), 0.0f);
    std::fill (input.begin() + silence, input.end(), 0.5f);
    input.resize ((size_t) (silence + burst) + (size_t) fs, low);
    const auto output = gate.run (input);

    // The gain's first step up follows a step that did not rise (it sat at 0), so it
    // takes the release coefficient; every later step the attack's.
    const auto open = gate.firstIn (Gate::State::open);
    const auto attackSamples = (int) (attackMs * 0.001f * fs);
    const auto firstStep = std::exp (-1.0f / (releaseMs * 0.001f * (float) fs));
    EXPECT_NEAR (output[(size_t) (open + attackSamples)] / 0.5f, 1.0f - firstStep * std::exp (-1.0f), 1.0e-4f);
    EXPECT_NEAR (output[(size_t) (silence + burst - 1)], 0.5f, 1.0e-5f);

    // The drop just under the threshold starts the hold; once it has run the
    // gain falls to 1/e of where it stood after the release time.
    const auto close = gate.firstIn (Gate::State::closed, silence + burst);
    EXPECT_EQ (close, silence + burst + holdSamples (100.0f) - 1);
    const auto releaseSamples = (int) (releaseMs * 0.001f * fs);
    EXPECT_NEAR (output[(size_t) (close + releaseSamples - 1)] / output[(size_t) close - 1], std::exp (-1.0f), 1.0e-3f);
}

TEST (Gate, AntiPhaseChannelsKeepItClosed)
{
    ProcessorBench bench ("Gate", fs, 512);
    auto input = bench.makeInputs (TestSignal::Sine, 2, 9600, 0.8f)[0];
    juce::FloatVectorOperations::negate (input.getWritePointer (1), input.getReadPointer (0), 9600);
    const auto out = bench.run ({ input })[0];
    EXPECT_EQ (out.getMagnitude (0, 9600), 0.0f);
    EXPECT_EQ (bench.processorAs<Gate>().getState(), Gate::State::closed);
}

TEST (Gate, OpenGateWithoutMakeupIsTransparent)
{
    ProcessorBench bench ("Gate", fs, 512);
    bench.setParameter ("attack", 1.0f);
    const auto input = bench.makeInputs (TestSignal::Sine, 2, 48000, 0.5f)[0];
    const auto out = bench.run ({ input })[0];
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 24000; n < 48000; ++n)
            ASSERT_NEAR (out.getSample (ch, n), input.getSample (ch, n), 1.0e-6f) << n;
}
