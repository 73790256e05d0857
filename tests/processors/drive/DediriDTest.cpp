/*
 * Checks the DediriD processor through its parameters, its audio calls and the accessors for its
 * stages and triode network. Most audio tests take one path: makeSignal builds a stereo input,
 * makeProcessor sets the parameters and prepares, and run feeds the signal through block by block.
 * A processor keeps its circuit state between calls, so tests that compare settings build a fresh
 * one for each, while those on parked stages and extreme inputs reuse one on purpose.
 */
#include <gtest/gtest.h>

#include <thrum/processors/drive/DediriD.h>

#include <BinaryData.h>

#include <support/AllocationCounter.h>
#include <support/CapturingLogger.h>
#include <support/ProcessorBench.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <memory>
#include <random>

namespace
{
using ferrox::test::countAllocations;
using ferrox::test::setParameter;

constexpr double fs = 48000.0;
constexpr int blockSize = 512;

nlohmann::json embeddedDocument()
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource ("junior_1_stage_json", size);
    return nlohmann::json::parse (data, data + size);
}

struct Settings
{
    float drive = 0.5f;
    float blend = 1.0f;
    int numStages = 2;
};

// Sets the parameters before preparing, so that the preparation, warm-up included, already runs
// with them and the first block starts with no change of settings pending.
std::unique_ptr<DediriD> makeProcessor (const Settings& settings, double sampleRate = fs, int prepareBlockSize = blockSize)
{
    auto proc = std::make_unique<DediriD>();
    setParameter (*proc, "dedirid_drive", settings.drive);
    setParameter (*proc, "dedirid_blend", settings.blend);
    // The choice parameter is set by its index, which starts at 0: two stages become index 1, the
    // entry "2 Stages".
    setParameter (*proc, "dedirid_nstages", (float) (settings.numStages - 1));
    proc->prepareProcessing (sampleRate, prepareBlockSize);
    return proc;
}

/** A stereo signal of numSamples from a per-sample function, both channels alike. */
juce::AudioBuffer<float> makeSignal (int numSamples, const std::function<float (int)>& sample)
{
    juce::AudioBuffer<float> signal (2, numSamples);
    for (int n = 0; n < numSamples; ++n)
    {
        signal.setSample (0, n, sample (n));
        signal.setSample (1, n, sample (n));
    }
    return signal;
}

std::function<float (int)> tone (double amplitude, double freqHz = 1000.0, double sampleRate = fs)
{
    // Captures by value, since the returned function outlives the arguments. The phase is worked
    // out afresh from n in double, so no rounding error builds up.
    return [=] (int n) { return (float) (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * freqHz * n / sampleRate)); };
}

/** Runs the signal through in blocks; returns the output. */
juce::AudioBuffer<float> run (BaseProcessor& proc, juce::AudioBuffer<float> signal, int size = blockSize)
{
    // The last block may be shorter: 4800 samples at a size of 512 make nine full blocks and one
    // of 192. The size must be above 0, or start would never advance.
    for (int start = 0; start < signal.getNumSamples(); start += size)
    {
        const auto n = std::min (size, signal.getNumSamples() - start);
        // This buffer only refers to the signal's memory, so the result lands in run's own copy
        // and the caller's input stays as it was.
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, n);
        proc.processAudioBlock (block);
    }
    return signal;
}

// Looks at the first channels from start on. The sum is positive when the two are in phase and
// negative when one is inverted; b must be at least as long as a.
double correlation (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int start)
{
    double sum = 0.0;
    for (int n = start; n < a.getNumSamples(); ++n)
        sum += (double) a.getSample (0, n) * b.getSample (0, n);
    return sum;
}

TEST (DediriD, IdentityAndParameters)
{
    DediriD proc;
    EXPECT_EQ (proc.getName(), "Dediri D");
    EXPECT_EQ (proc.getCategory(), ProcessorCategory::Drive);
    EXPECT_EQ (proc.getUIOptions().backgroundColour.getARGB(), 0xFF5D6A78u);
    EXPECT_EQ (proc.getUIOptions().description, "Virtual analog emulation first stage from the Fender Pro-Junior Amplifier.");
    EXPECT_EQ (proc.getUIOptions().authors, juce::StringArray { "Ferrox Audio" });

    auto& vts = proc.getVTS();
    EXPECT_EQ (vts.getParameter ("dedirid_drive")->getName (32), "Tube Drive");
    EXPECT_EQ (vts.getParameter ("dedirid_blend")->getName (32), "Tube Blend");
    EXPECT_FLOAT_EQ (vts.getRawParameterValue ("dedirid_drive")->load(), 0.5f);
    EXPECT_FLOAT_EQ (vts.getRawParameterValue ("dedirid_blend")->load(), 1.0f);

    auto* stages = dynamic_cast<ferrox::ChoiceParameter*> (vts.getParameter ("dedirid_nstages"));
    ASSERT_NE (stages, nullptr);
    EXPECT_EQ (stages->getName (32), "Stages");
    EXPECT_EQ (stages->choices, (juce::StringArray { "1 Stage", "2 Stages", "3 Stages", "4 Stages" }));
    EXPECT_EQ (stages->getIndex(), 1);
}

TEST (DediriD, LoadsTheEmbeddedTriodeOnceItsPlaceholderIsRemoved)
{
    DediriD proc;
    const auto& first = proc.getTriodeNetwork().getLayer<0>();
    double sum = 0.0;
    for (int o = 0; o < 8; ++o)
        sum += std::abs (first.getWeight (o, 0)) + std::abs (first.getWeight (o, 1));
    EXPECT_GT (sum, 0.0);

    const auto document = embeddedDocument();
    EXPECT_EQ (document.at ("layers").at (0).at ("type"), "unknown") << "the shipped file keeps its placeholder";
}

TEST (DediriD, ARejectedTriodeDocumentIsLoggedAndKeepsTheNetwork)
{
    auto network = std::make_unique<ferrox::drive::DediriDTriodeNetwork>();
    ASSERT_TRUE (DediriD::loadTriodeNetwork (embeddedDocument(), *network));
    // One weight of the first dense layer and one bias of the last stand as witnesses; a rejected
    // document must leave them exactly equal.
    const auto weight = network->getLayer<0>().getWeight (3, 1);
    const auto bias = network->getLayer<10>().getBias (1);

    // Both altered documents differ from the embedded one in a single shape. Entry 0 of the layer
    // list is the placeholder, so index 3 is the third dense layer.
    auto wrongInputs = embeddedDocument();
    wrongInputs["in_shape"] = { nullptr, 3 };
    auto wrongLayer = embeddedDocument();
    wrongLayer["layers"][3]["shape"] = { nullptr, 4 };

    // The false in the last entry makes the parser return a discarded value instead of throwing,
    // so it is the loader that has to turn the malformed text down.
    const std::pair<const char*, nlohmann::json> documents[] = {
        { "an input size of 3", wrongInputs },
        { "a layer of 4 outputs", wrongLayer },
        { "no JSON at all", nlohmann::json::parse ("{ not json", nullptr, false) },
    };
    for (const auto& [what, document] : documents)
    {
        SCOPED_TRACE (what);
        ferrox::test::CapturingLogger log;
        EXPECT_FALSE (DediriD::loadTriodeNetwork (document, *network));
        EXPECT_EQ (log.count ("Dediri D: triode model rejected"), 1);
        EXPECT_EQ (network->getLayer<0>().getWeight (3, 1), weight);
        EXPECT_EQ (network->getLayer<10>().getBias (1), bias);
    }
}

TEST (DediriD, SilenceAfterPrepareIsSilentFromTheFirstBlock)
{
    // The warm-up charged the coupling capacitors; what is left of the supply's step is far below audibility.
    for (const auto numStages : { 1, 4 })
        for (const auto preparedSize : { 0, 1, 512 })
        {
            auto proc = makeProcessor ({ 1.0f, 1.0f, numStages }, fs, preparedSize);
            const auto out = run (*proc, makeSignal (4800, [] (int) { return 0.0f; }), std::max (1, preparedSize));
            EXPECT_LT (out.getMagnitude (0, 4800), 1.0e-3f) << numStages << " stages, prepared for " << preparedSize;
        }
}

TEST (DediriD, BlendIsEqualPowerBetweenDryAndWet)
{
    const auto input = makeSignal (9600, tone (0.3));
    const auto wet = run (*makeProcessor ({ 0.7f, 1.0f, 3 }), input);
    const auto half = run (*makeProcessor ({ 0.7f, 0.5f, 3 }), input);
    const auto dry = run (*makeProcessor ({ 0.7f, 0.0f, 3 }), input);

    // At blend 0.5 both gains are sin (pi / 4) = 0.7071, whose squares add up to 1; a wet sample
    // of 0.2 and a dry one of 0.1 give 0.2121.
    const auto w = std::sin (juce::MathConstants<double>::pi / 4.0);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < input.getNumSamples(); ++n)
        {
            ASSERT_EQ (dry.getSample (ch, n), input.getSample (ch, n)) << "blend 0 is the dry input, exactly";
            const auto expected = w * (wet.getSample (ch, n) + input.getSample (ch, n));
            ASSERT_NEAR (half.getSample (ch, n), expected, 1.0e-5 * (1.0 + std::abs (expected))) << n;
        }
}

TEST (DediriD, OutputKeepsTheInputsPolarityAtEveryStageCount)
{
    // Each stage inverts; the level turns an odd count back. A low tone, so
    // that the stages' resampling delay (a fraction of a millisecond) turns
    // its phase by far less than the quarter turn that would hide an inversion.
    const auto input = makeSignal (9600, tone (0.02, 200.0));
    for (int numStages = 1; numStages <= 4; ++numStages)
    {
        const auto out = run (*makeProcessor ({ 0.0f, 1.0f, numStages }), input);
        // Starting at sample 4800 leaves out the first 100 ms and covers 20 whole periods of the
        // 200 Hz tone.
        EXPECT_GT (correlation (out, input, 4800), 0.0) << numStages << " stages";
    }
}

TEST (DediriD, LevelLawOverDriveAndStageCount)
{
    // Fixed values pin the law itself. The measurements below only compare differences, in which a
    // constant offset in levelDecibels would cancel out.
    EXPECT_NEAR (DediriD::levelDecibels (0.5f, 2), -12.06f, 0.01f);
    EXPECT_NEAR (DediriD::levelDecibels (1.0f, 4), -19.79f, 0.01f);
    EXPECT_NEAR (DediriD::levelDecibels (0.0f, 1), -6.0f, 1.0e-5f);

    // A quiet tone keeps the stages linear, so the output's level moves by
    // the input gain and the level law alone: 12 dB x drive, plus L. The
    // tone's own component is measured, clear of the waves' rounding noise.
    const auto input = makeSignal (14400, tone (3.0e-3));
    // Fits the sine to the second half only, 7200 samples or 150 periods, so the start of the run
    // does not enter the level.
    const auto toneLevel = [] (const juce::AudioBuffer<float>& out) { return ferrox::test::fitSine (out.getReadPointer (0) + 7200, 7200, 1000.0 / fs).amplitude; };
    for (int numStages = 1; numStages <= 2; ++numStages)
    {
        const auto reference = toneLevel (run (*makeProcessor ({ 0.0f, 1.0f, numStages }), input));
        for (const auto drive : { 0.25f, 0.5f, 1.0f })
        {
            const auto level = toneLevel (run (*makeProcessor ({ drive, 1.0f, numStages }), input));
            // The reference run at drive 0 already contains the law's value there, so that is
            // subtracted. At drive 0.5 with two stages the input gain adds 6 dB, the law gives
            // -12.06 dB, and levelDecibels (0, 2) comes off.
            const auto expectedDB = 12.0f * drive + DediriD::levelDecibels (drive, numStages) - DediriD::levelDecibels (0.0f, numStages);
            EXPECT_NEAR (juce::Decibels::gainToDecibels (level / reference), expectedDB, 0.1) << numStages << " stages, drive " << drive;
        }
    }

    // Over the stage count each added stage brings the same small-signal
    // gain, so once L is taken off, every step up is the same number of dB.
    std::vector<double> stepDB;
    double previous = 0.0;
    for (int numStages = 1; numStages <= 4; ++numStages)
    {
        const auto levelDB = juce::Decibels::gainToDecibels (toneLevel (run (*makeProcessor ({ 0.0f, 1.0f, numStages }), input)))
                             - DediriD::levelDecibels (0.0f, numStages);
        // A single stage has no predecessor to compare with, so four counts give three steps.
        // stepDB[0] is the step to two stages, hence the i + 2 in the message below.
        if (numStages > 1)
            stepDB.push_back (levelDB - previous);
        previous = levelDB;
    }
    EXPECT_GT (stepDB[0], 6.0) << "a stage amplifies";
    for (size_t i = 1; i < stepDB.size(); ++i)
        EXPECT_NEAR (stepDB[i], stepDB[0], 0.1) << "step to " << i + 2 << " stages";
}

TEST (DediriD, AStageOutOfUseKeepsItsStateAndResumesFromIt)
{
    auto proc = makeProcessor ({ 0.5f, 1.0f, 3 });
    auto input = makeSignal (4800, tone (0.1));
    run (*proc, input);

    // The waves going to the triode serve as a fingerprint of the stage's state. getStage takes
    // the stage first, then the channel, both counted from 0.
    const auto parked = proc->getStage (2, 0).getJunction().getWavesToElement();
    setParameter (*proc, "dedirid_nstages", 1.0f); // two stages
    run (*proc, input);
    EXPECT_EQ (proc->getStage (2, 0).getJunction().getWavesToElement(), parked) << "the third stage did not run";
    EXPECT_NE (proc->getStage (1, 0).getJunction().getWavesToElement(), parked);

    // Back at three stages the third one carries on from its operating
    // point: no step from the supply, the switch peaks little above the
    // tone's steady level (a stage restarted from zero states peaks at
    // 2.5 times that; the switch itself, band-limited to the host's band,
    // about 1.3 times).
    setParameter (*proc, "dedirid_nstages", 2.0f);
    const auto threeStages = run (*proc, input);
    // Compares the first 50 ms after the switch with the next 50 ms; the factor of 1.5 lies
    // between the two ratios given above.
    EXPECT_LT (threeStages.getMagnitude (0, 0, 2400), 1.5f * threeStages.getMagnitude (0, 2400, 2400));
}

TEST (DediriD, BlocksOfAnySizeAllocateNothingAndMatchOneAnother)
{
    const auto input = makeSignal (3000, tone (0.2));
    auto whole = makeProcessor ({ 0.6f, 0.8f, 4 }, fs, 512);
    auto single = makeProcessor ({ 0.6f, 0.8f, 4 }, fs, 512);

    auto longBlock = input;
    EXPECT_EQ (countAllocations ([&] { whole->processAudio (longBlock); }), 0) << "longer than prepared: run in pieces";
    auto bySample = input;
    EXPECT_EQ (countAllocations ([&] {
                   for (int n = 0; n < bySample.getNumSamples(); ++n)
                   {
                       // A view of one sample at offset n in bySample's own memory. The input thus
                       // passes as 3000 blocks, and the circuit's state has to carry over between
                       // them for the two outputs to agree.
                       juce::AudioBuffer<float> block (bySample.getArrayOfWritePointers(), 2, n, 1);
                       single->processAudioBlock (block);
                   }
               }),
               0);
    for (int n = 0; n < input.getNumSamples(); ++n)
        ASSERT_NEAR (longBlock.getSample (1, n), bySample.getSample (1, n), 1.0e-4f) << n;
}

TEST (DediriD, OutputStaysFiniteAndBoundedOverATortureTable)
{
    struct Input
    {
        const char* name;
        std::function<float (int)> sample;
    };
    // The square flips every 50 samples, which makes 441 Hz at 44.1 kHz and 960 Hz at 96 kHz. The
    // generator sits behind a shared pointer because a lambda's call operator is const by default,
    // and through the pointer it can still advance.
    const Input inputs[] = {
        { "full-scale square", [] (int n) { return (n / 50) % 2 == 0 ? 1.0f : -1.0f; } },
        { "noise of +-10", [rng = std::make_shared<std::mt19937> (7)] (int) { return std::uniform_real_distribution<float> { -10.0f, 10.0f } (*rng); } },
        { "DC step of 5", [] (int n) { return n < 2000 ? 0.0f : 5.0f; } },
        { "20 kHz at 1", tone (1.0, 20000.0) },
    };
    for (const auto sampleRate : { 44100.0, 96000.0 })
        for (int numStages = 1; numStages <= 4; ++numStages)
            for (const auto drive : { 0.0f, 1.0f })
            {
                // One after another through one processor: each input starts where the last one left the circuit.
                auto proc = makeProcessor ({ drive, 1.0f, numStages }, sampleRate);
                for (const auto& input : inputs)
                {
                    SCOPED_TRACE (testing::Message() << input.name << ", " << numStages << " stages, drive " << drive << ", " << sampleRate << " Hz");
                    const auto out = run (*proc, makeSignal (12000, input.sample));
                    // A NaN or an infinity fails the isfinite part, and the limit of 100 catches
                    // an output that grows without yet overflowing. The first bad sample ends the
                    // test.
                    for (int ch = 0; ch < 2; ++ch)
                        for (int n = 0; n < out.getNumSamples(); ++n)
                            ASSERT_TRUE (std::isfinite (out.getSample (ch, n)) && std::abs (out.getSample (ch, n)) < 100.0f) << n;
                }
            }
}

TEST (DediriD, MonoRunsTheFirstChannelsStagesOnly)
{
    auto proc = makeProcessor ({ 0.5f, 1.0f, 4 });
    // The second channel's waves serve both checks: after the mono block that channel must still
    // hold them exactly, and the first channel must have moved away from them.
    const auto before = proc->getStage (0, 1).getJunction().getWavesToElement();
    juce::AudioBuffer<float> mono (1, 512);
    for (int n = 0; n < 512; ++n)
        mono.setSample (0, n, tone (0.1) (n));
    proc->processAudioBlock (mono);
    EXPECT_EQ (proc->getStage (0, 1).getJunction().getWavesToElement(), before);
    EXPECT_NE (proc->getStage (0, 0).getJunction().getWavesToElement(), before);
}
} // namespace
