#include <gtest/gtest.h>

#include <thrum/processors/drive/HighQualityOption.h>
#include <thrum/processors/drive/RangeBooster.h>

#include <dsp/SineFit.h>
#include <support/AllocationCounter.h>
#include <support/ProcessorBench.h>

namespace
{
using ferrox::test::setParameter;
using Stage = ferrox::drive::RangeBoosterStage;

constexpr double fs = 48000.0;
constexpr int blockSize = 512;
const double pi = juce::MathConstants<double>::pi;

/** Plays a mono sine through the processor (prepared afresh) and fits the output's tone over the last 0.1 s. */
double measureGain (RangeBooster& proc, double freqHz, float amplitude)
{
    proc.prepareProcessing (fs, blockSize);
    const int numSamples = 24 * blockSize + 4800;
    const auto x = ferrox::test::makeSine (numSamples, freqHz / fs, amplitude);

    std::vector<float> y (x);
    for (int start = 0; start < numSamples; start += blockSize)
    {
        const auto n = juce::jmin (blockSize, numSamples - start);
        float* channels[] = { y.data() + start };
        juce::AudioBuffer<float> block (channels, 1, n);
        proc.processAudio (block);
    }
    return ferrox::test::fitSine (y.data() + numSamples - 4800, 4800, freqHz / fs).amplitude / amplitude;
}

/** The bilinear first-order high-pass pre-warped at its corner. */
double firstOrderHighPass (double f, double fc)
{
    const auto t = std::tan (pi * f / fs) / std::tan (pi * fc / fs);
    return t / std::sqrt (1.0 + t * t);
}

/** The 30 Hz second-order Butterworth high-pass of the DC blocker (pre-warped SVF). */
double dcBlocker (double f)
{
    const auto t = std::tan (pi * f / fs) / std::tan (pi * 30.0 / fs);
    return t * t / std::sqrt ((1.0 - t * t) * (1.0 - t * t) + 2.0 * t * t);
}

/**
    Small-signal slope of the warmed-up stage: its collector current has
    collapsed, so it answers 1e6 exp ((x + bias - vb) / Vt) - 1 with vb at its
    starting 8.4 V.
*/
double stageSlope() { return 1.0e6 * std::exp ((Stage::inputBias - 8.4) / Stage::thermalVoltage) / Stage::thermalVoltage; }

TEST (RangeBooster, LayoutIdentityAndTheSharedHighQualityOption)
{
    RangeBooster proc;
    EXPECT_EQ (proc.getName(), "Range Booster");
    EXPECT_EQ (proc.getCategory(), ProcessorCategory::Drive);
    EXPECT_EQ (proc.getUIOptions().backgroundColour.getARGB(),
               0xFFB4B4B4u); // grey brightened by 0.7
    EXPECT_EQ (proc.getUIOptions().powerColour.getARGB(),
               0xFFFF5517u); // orange-red brightened by 0.1
    EXPECT_EQ (proc.getUIOptions().description, "Range booster effect inspired by the Dallas Rangemaster pedal.");
    EXPECT_EQ (proc.getUIOptions().authors, juce::StringArray { "Ferrox Audio" });

    juce::StringArray ids;
    for (auto* p : proc.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
            ids.add (withId->getParameterID());
    EXPECT_EQ (ids, (juce::StringArray { "on_off", "range", "boost", "high_q" }));

    auto* range = dynamic_cast<ferrox::FloatParameter*> (proc.getVTS().getParameter ("range"));
    ASSERT_NE (range, nullptr);
    EXPECT_NEAR (range->convertFrom0to1 (0.5f), 2600.0f, 0.5f);
    EXPECT_FLOAT_EQ (range->get(), 2600.0f);
    auto* boost = dynamic_cast<ferrox::FloatParameter*> (proc.getVTS().getParameter ("boost"));
    ASSERT_NE (boost, nullptr);
    EXPECT_FLOAT_EQ (boost->convertFrom0to1 (0.5f), -9.0f); // linear in dB
    EXPECT_EQ (boost->getCurrentValueAsText(), "0.00 dB");

    auto* highQ = dynamic_cast<juce::AudioParameterBool*> (proc.getVTS().getParameter ("high_q"));
    ASSERT_NE (highQ, nullptr);
    EXPECT_EQ (highQ->getName (100), "High Quality");
    EXPECT_FALSE (highQ->get());
    EXPECT_EQ (proc.getPopupMenuParams(), juce::StringArray { "high_q" });

    ParameterList params;
    ferrox::drive::createHighQualityParameter (params, true);
    ASSERT_EQ (params.size(), 1u);
    auto* created = dynamic_cast<juce::AudioParameterBool*> (params[0].get());
    ASSERT_NE (created, nullptr);
    EXPECT_EQ (created->getParameterID(), "high_q");
    EXPECT_TRUE (created->get());
}

TEST (RangeBooster, HighQualityOnlyForARawValueOfExactlyOne)
{
    RangeBooster proc;
    auto* raw = proc.getVTS().getRawParameterValue ("high_q");

    EXPECT_EQ (proc.getNumIterations(), 5);
    setParameter (proc, "high_q", 1.0f);
    EXPECT_EQ (raw->load(), 1.0f);
    EXPECT_EQ (proc.getNumIterations(), 15);

    raw->store (std::nextafter (1.0f, 0.0f));
    EXPECT_EQ (proc.getNumIterations(), 5);
    raw->store (0.5f);
    EXPECT_EQ (proc.getNumIterations(), 5);
}

TEST (RangeBooster, ResponseIsTheRangeHighPassTimesTheBoostLaw)
{
    // Below the limiter the chain is 0.2, the range high-pass, the
    // exponential stage, the DC blocker and the output gain of boost + 54 dB,
    // then the final 0.95. The stage turns a tone of amplitude a at its input
    // into a fundamental of 1e6 E0 2 I1 (a / Vt): exact for any level, so the
    // corner cases run at a level where the stage's swing stands well clear of
    // its DC in single precision, with the boost low enough for the tanh to
    // stay linear.
    struct Case
    {
        float rangeHz, boostDB, amplitude;
        double freqHz;
    };
    const Case cases[] = {
        { 250.0f, -30.0f, 0.1f, 125.0 },
        { 250.0f, -30.0f, 0.1f, 250.0 },
        { 250.0f, -30.0f, 0.1f, 1000.0 },
        { 1000.0f, -30.0f, 0.1f, 500.0 },
        { 1000.0f, -30.0f, 0.1f, 1000.0 },
        { 1000.0f, -30.0f, 0.1f, 2000.0 },
        { 5000.0f, -30.0f, 0.1f, 1000.0 },
        { 5000.0f, -30.0f, 0.1f, 5000.0 },
        { 5000.0f, -30.0f, 0.1f, 10000.0 },
        // The boost law, at small signal.
        { 2600.0f, -30.0f, 3.0e-3f, 2600.0 },
        { 2600.0f, -12.0f, 3.0e-3f, 2600.0 },
        { 2600.0f, 0.0f, 3.0e-3f, 2600.0 },
        { 2600.0f, 6.0f, 3.0e-3f, 2600.0 },
        { 2600.0f, 12.0f, 3.0e-3f, 2600.0 },
    };

    for (const auto& c : cases)
    {
        RangeBooster proc;
        setParameter (proc, "range", c.rangeHz);
        setParameter (proc, "boost", c.boostDB);
        const auto measured = measureGain (proc, c.freqHz, c.amplitude);

        const auto stageInput = 0.2 * c.amplitude * firstOrderHighPass (c.freqHz, c.rangeHz);
        const auto beta = stageInput / Stage::thermalVoltage;
        const auto stageOutput = stageSlope() * Stage::thermalVoltage * 2.0 * std::cyl_bessel_i (1.0, beta);
        const auto expected = stageOutput / c.amplitude * dcBlocker (c.freqHz) * juce::Decibels::decibelsToGain ((double) c.boostDB + 54.0) * 0.95;
        SCOPED_TRACE (testing::Message() << "range " << c.rangeHz << " Hz, boost " << c.boostDB << " dB, at " << c.freqHz << " Hz");
        EXPECT_NEAR (ferrox::test::toDecibels (measured), ferrox::test::toDecibels (expected), 0.05);
    }
}

TEST (RangeBooster, RangeCornerRampsGeometricallyOverTwentyMillisecondsPerChannel)
{
    RangeBooster proc;
    setParameter (proc, "range", 250.0f);
    proc.prepareProcessing (fs, 960);
    EXPECT_FLOAT_EQ (proc.getRangeCutoffHz (0), 250.0f);

    setParameter (proc, "range", 5000.0f);
    juce::AudioBuffer<float> mono (1, 480);
    mono.clear();
    proc.processAudio (mono);
    // Half of the 960-sample ramp: the geometric mean of the two corners.
    EXPECT_NEAR (proc.getRangeCutoffHz (0), std::sqrt (250.0f * 5000.0f), 1.0f);
    EXPECT_FLOAT_EQ (proc.getRangeCutoffHz (1), 250.0f) << "a mono block leaves the second channel's smoother alone";

    mono.clear();
    proc.processAudio (mono);
    EXPECT_FLOAT_EQ (proc.getRangeCutoffHz (0), 5000.0f) << "the last step lands on the target";

    juce::AudioBuffer<float> stereo (2, 480);
    stereo.clear();
    const auto allocations = ferrox::test::countAllocations ([&] { proc.processAudio (stereo); });
    EXPECT_EQ (allocations, 0);
    EXPECT_NEAR (proc.getRangeCutoffHz (1), std::sqrt (250.0f * 5000.0f), 1.0f) << "the second channel ramps on its own";
}

TEST (RangeBooster, StageAgainstTheFullySolvedCurrentBalance)
{
    // Warmed up, the stage's collector node has run away (its feedback
    // conductance G2 exceeds 1), so the current balance
    //     u / 12500 + vc' = Is ((E - A) - 0.5 (A - 1))
    // has no root with A > 0: its solve is the limit A -> 0, where the output
    // is Is (E + 0.5) 1e20 - 500001 and vb stays put. Both iteration counts
    // must land there over the input range the stage sees.

    for (const auto iterations : { Stage::normalIterations, Stage::highQualityIterations })
        for (double x = -1.0; x <= 1.0; x += 0.05)
        {
            Stage stage;
            stage.prepare ((float) fs);
            for (int n = 0; n < 2000; ++n)
                stage.processSample (0.0, iterations);
            ASSERT_TRUE (std::isinf (stage.vc));
            const auto vb = stage.vb;

            const auto E = std::exp ((x + Stage::inputBias - vb) / Stage::thermalVoltage);
            const auto expected = Stage::saturationCurrent * (E + 0.5) * 1.0e20 - 500001.0;
            const auto y = stage.processSample (x, iterations);

            SCOPED_TRACE (testing::Message() << iterations << " iterations, x " << x);
            EXPECT_NEAR (y, expected, 1.0e-9 * std::max (1.0, std::abs (expected)));
            EXPECT_NEAR (stage.vb, vb, 1.0e-6);
        }
}
} // namespace
