/*
 * Plays the host to a MarrowAudioProcessor: it writes small models to a temporary folder, loads
 * them, sends sine blocks through processBlock and judges the samples that come back. The fixture
 * owns the folder and the helpers that build, prepare and drive a processor. Sines are addressed
 * by absolute block number, so consecutive runs join without a phase jump. Output is compared
 * exactly with the input or a twin processor, or a sine is fitted to it after the leading blocks
 * are dropped, because a load starts a fade and a drive change is ramped. The cabinet's response
 * arrives on another thread, so tests waiting for it run the message loop.
 */
#include <marrow/MarrowAudioProcessor.h>

#include "dsp/SineFit.h"
#include "marrow/support/TestModels.h"
#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Serves both as the size announced to prepareToPlay and as the length of every block rendered, so
// no test sends a shorter or longer block than was promised.
constexpr int blockSize = 512;

// googletest builds a new fixture for every test, so model files of the same name in different
// tests never meet. Processors are locals of the test bodies and are therefore gone before the
// folder is deleted.
class MarrowProcessorTest : public ::testing::Test
{
protected:
    // The folder member only holds an unused temporary path; nothing exists on disk until this
    // call. Members are initialised before the constructor body, so the path is ready here.
    MarrowProcessorTest() { folder.createDirectory(); }
    ~MarrowProcessorTest() override { folder.deleteRecursively(); }

    // Goes through a real file because loadModelFile takes a path. Writing the same name twice in
    // one test addresses the same file.
    juce::File writeModel (const juce::String& name, const marrow::test::ModelSpec& spec) const
    {
        const auto file = folder.getChildFile (name);
        marrow::test::writeDocument (marrow::test::toDocument (spec), file.getFullPathName().toStdString());
        return file;
    }

    // Returns a processor ready for processBlock but with no model loaded. Only numChannels == 1
    // changes the bus layout; any other value keeps the default one, which the tests treat as
    // stereo.
    std::unique_ptr<MarrowAudioProcessor> makeProcessor (double sampleRate = 48000.0, int numChannels = 2) const
    {
        auto processor = std::make_unique<MarrowAudioProcessor>();
        if (numChannels == 1)
        {
            juce::AudioProcessor::BusesLayout mono;
            mono.inputBuses.add (juce::AudioChannelSet::mono());
            mono.outputBuses.add (juce::AudioChannelSet::mono());
            // The layout has to be settled before prepareToPlay, which prepares for the channels
            // in force at that time. EXPECT is used because the ASSERT macros return without a
            // value and cannot stand in a function that returns one.
            EXPECT_TRUE (processor->setBusesLayout (mono));
        }
        // Gives the base class its rate and block size, as a host does, before the processor's own
        // preparation runs.
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
        return processor;
    }

    // Takes the value in the parameter's own units and converts it, since the host-facing setter
    // expects 0 to 1: treble -4 in the range -8 to 8 becomes 0.25. The id must name an existing
    // parameter, as the pointer is used unchecked.
    static void setParameter (MarrowAudioProcessor& processor, const char* id, float plainValue)
    {
        auto* parameter = processor.parameterState.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    /** One block of a sine continuing from sample offset, on every channel. */
    static juce::AudioBuffer<float> sineBlock (int numChannels, int offset, double cyclesPerSample = 1000.0 / 48000.0, float amplitude = 0.4f)
    {
        // The phase is computed from the absolute index offset + i, not accumulated, so block 3
        // asked for alone equals block 3 of a longer run. The frequency is given in cycles per
        // sample, which keeps the helper independent of the sample rate; the default has a period
        // of 48 samples.
        juce::AudioBuffer<float> buffer (numChannels, blockSize);
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, amplitude * (float) std::sin (ferrox::test::twoPi * cyclesPerSample * (offset + i)));
        return buffer;
    }

    /** Runs numBlocks of the sine and returns channel 0 of the output, block after block. */
    static std::vector<float> run (MarrowAudioProcessor& processor, int numBlocks, int firstBlock = 0,
                                   double cyclesPerSample = 1000.0 / 48000.0)
    {
        // A caller continues a stream by passing the number of blocks already played: run (p, 10)
        // followed by run (p, 12, 10) covers blocks 0 to 9 and 10 to 21 with no jump. Restarting
        // at a lower number makes the input jump, which the filters and resamplers would hear.
        std::vector<float> out;
        juce::MidiBuffer midi;
        for (int b = firstBlock; b < firstBlock + numBlocks; ++b)
        {
            auto buffer = sineBlock (processor.getTotalNumOutputChannels(), b * blockSize, cyclesPerSample);
            // The buffer is processed in place, so the samples copied out below are the output and
            // the input is no longer available.
            processor.processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }
        return out;
    }

    /** True when a few blocks of a sine come out exactly as they went in, on every channel. */
    static bool passesUnchanged (MarrowAudioProcessor& processor, int numBlocks = 1)
    {
        juce::MidiBuffer midi;
        for (int b = 0; b < numBlocks; ++b)
        {
            const auto numChannels = processor.getTotalNumOutputChannels();
            // The block is generated twice because processBlock overwrites its buffer. The second
            // copy is identical, since both come from the same calculation.
            auto buffer = sineBlock (numChannels, b * blockSize);
            const auto input = sineBlock (numChannels, b * blockSize);
            processor.processBlock (buffer, midi);
            for (int ch = 0; ch < numChannels; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    if (buffer.getSample (ch, i) != input.getSample (ch, i))
                        return false;
        }
        return true;
    }

    // Sums in double so that long float runs do not lose precision. n must be above zero, as the
    // mean divides by it.
    static double rms (const float* x, int n)
    {
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
            sum += (double) x[i] * x[i];
        return std::sqrt (sum / n);
    }

    // Unique to each fixture object, so tests running in parallel processes do not delete each
    // other's models.
    juce::File folder { juce::File::createTempFile ("marrow-processor") };
};

// Describes a sine as amplitude * sin (w + phase). The amplitude is never negative and the phase
// is in radians from -pi to pi, so an inverted signal shows up as a phase of about pi and not as a
// negative amplitude.
struct PhaseFit
{
    double amplitude, phase;
};

/** Least-squares amplitude and phase of a sine of known frequency, against the absolute sample index. */
PhaseFit fitPhase (const float* x, int n, double cyclesPerSample, int firstIndex)
{
    // Fits x = a sin (w) + b cos (w) by solving the two normal equations. The sc cross term has to
    // be kept because a block seldom holds whole cycles: 512 samples at 48 per cycle are 10.67
    // cycles, over which sine and cosine are not orthogonal.
    double ss = 0, cc = 0, sc = 0, xs = 0, xc = 0;
    for (int i = 0; i < n; ++i)
    {
        // Using the absolute index gives fits of different blocks a common time origin, so their
        // phases can be compared directly.
        const auto w = ferrox::test::twoPi * cyclesPerSample * (firstIndex + i);
        const auto s = std::sin (w), c = std::cos (w);
        ss += s * s;
        cc += c * c;
        sc += s * c;
        xs += x[i] * s;
        xc += x[i] * c;
    }
    // Zero when sine and cosine are proportional over the samples, as with a single sample or a
    // frequency of zero, so callers must pass a proper stretch of a real oscillation.
    const auto det = ss * cc - sc * sc;
    const auto a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det;
    // Since a sin (w) + b cos (w) = A sin (w + p) with a = A cos (p) and b = A sin (p), the
    // hypotenuse is the amplitude and atan2 (b, a) the phase. An undelayed sine has b = 0 and so
    // phase 0.
    return { std::hypot (a, b), std::atan2 (b, a) };
}

double phaseDifference (double a, double b)
{
    return std::remainder (a - b, ferrox::test::twoPi);
}
} // namespace

// Pins ids, names, ranges, defaults and order, which saved projects and host automation depend on.
// Changing a row here means existing sessions may read differently.
TEST_F (MarrowProcessorTest, HasItsParametersInOrder)
{
    MarrowAudioProcessor processor;
    struct Expected
    {
        const char* id;
        const char* name;
        float minimum, maximum, defaultValue;
    };
    const Expected expected[] = {
        { "drive", "Drive", 0.0f, 1.0f, 0.5f }, { "bass", "Bass", -8.0f, 8.0f, 0.0f }, { "mid", "Mid", -8.0f, 8.0f, 0.0f },
        { "treble", "Treble", -8.0f, 8.0f, 0.0f }, { "level", "Level", 0.0f, 1.0f, 0.5f },
    };

    const auto& parameters = processor.getParameters();
    // Has to stop the test on a mismatch, because the loop indexes both lists up to 4.
    ASSERT_EQ (parameters.size(), 5);
    for (int i = 0; i < 5; ++i)
    {
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (parameters[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), expected[i].id);
        EXPECT_EQ (p->getName (32), expected[i].name);
        EXPECT_EQ (p->range.start, expected[i].minimum);
        EXPECT_EQ (p->range.end, expected[i].maximum);
        EXPECT_EQ (p->range.interval, 0.01f);
        EXPECT_EQ (p->range.skew, 1.0f);
        EXPECT_EQ (p->get(), expected[i].defaultValue);
    }
    EXPECT_EQ (processor.getName(), "Marrow");
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_TRUE (processor.hasEditor());

    // Hosts list the one program, and validators want it named.
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getProgramName (0), "Default");
}

// Only asks about layouts and does not apply them, so one processor can answer for all four. Input
// and output must match and be mono or stereo; 5.1 is refused although its two sides agree.
TEST_F (MarrowProcessorTest, AcceptsMatchingMonoOrStereoLayoutsOnly)
{
    MarrowAudioProcessor processor;
    const auto layout = [] (juce::AudioChannelSet in, juce::AudioChannelSet out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };
    using Set = juce::AudioChannelSet;
    EXPECT_TRUE (processor.checkBusesLayoutSupported (layout (Set::mono(), Set::mono())));
    EXPECT_TRUE (processor.checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layout (Set::mono(), Set::stereo())));
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layout (Set::create5point1(), Set::create5point1())));
}

// Drive, level and bass are moved far from their defaults so that any stage still running without
// a model would alter the samples.
TEST_F (MarrowProcessorTest, WithoutAModelTheInputPassesUnchanged)
{
    auto processor = makeProcessor();
    setParameter (*processor, "drive", 1.0f);
    setParameter (*processor, "level", 0.1f);
    setParameter (*processor, "bass", 8.0f);
    EXPECT_TRUE (passesUnchanged (*processor, 4));
}

// The model inverts, so a leaking model path would be obvious. The one block checked comes
// straight after the load, where the fade would otherwise give silence, so the switch must also
// take precedence over the fade.
TEST_F (MarrowProcessorTest, ProcessingSwitchedOffPassesTheInput)
{
    auto processor = makeProcessor();
    ASSERT_TRUE (processor->loadModelFile (writeModel ("gain.json", marrow::test::linearGainModel (-1.0f))).wasOk());
    processor->processingOn = 0;
    EXPECT_TRUE (passesUnchanged (*processor));
}

TEST_F (MarrowProcessorTest, LoadFadesTheModelInOverThreeBlocks)
{
    auto processor = makeProcessor();
    // With the cabinet off, its response cannot arrive halfway through the test and change the
    // level being compared.
    processor->cabinetOn = 0;
    const auto model = writeModel ("unity.json", marrow::test::ModelSpec());

    // Settle the resamplers with the model running, then load it again.
    ASSERT_TRUE (processor->loadModelFile (model).wasOk());
    // Twenty blocks outlast the first load's own fade, so the block captured next is a settled
    // reference.
    run (*processor, 20);
    const auto steady = run (*processor, 1, 20);

    ASSERT_TRUE (processor->loadModelFile (model).wasOk());
    EXPECT_EQ (processor->depopBlocksLeft.load(), 3);
    // Starts again at block 20, the block just captured as steady, so both hold the same input and
    // their levels can be compared.
    const auto fade = run (*processor, 4, 20);
    EXPECT_FALSE (processor->isSuspended());

    const auto* first = fade.data();
    for (int i = 0; i < blockSize; ++i)
        ASSERT_EQ (first[i], 0.0f) << i;

    // The two ramps multiply the levelled signal (level 0.5): 0 to 0.25, then 0.25 to 0.5.
    const auto steadyRms = rms (steady.data(), blockSize);
    // A linear ramp from 0 to g has an RMS gain of g / sqrt (3), here 0.25 / 1.732 = 0.144 of the
    // steady level.
    const auto second = rms (fade.data() + blockSize, blockSize) / steadyRms;
    const auto third = rms (fade.data() + 2 * blockSize, blockSize) / steadyRms;
    EXPECT_NEAR (second, 0.25 / std::sqrt (3.0), 0.03);
    // A ramp from 0.25 to 0.5 has an RMS gain of sqrt ((0.0625 + 0.125 + 0.25) / 3) = 0.38. The
    // bounds 0.275 and 0.5 accept that but reject a block held at either end of the ramp.
    EXPECT_GT (third, 0.25 * 1.1);
    EXPECT_LT (third, 0.5);
    EXPECT_NEAR (rms (fade.data() + 3 * blockSize, blockSize), steadyRms, 0.05 * steadyRms);
    EXPECT_EQ (processor->depopBlocksLeft.load(), 0);
}

// Two processors get the same model and input and differ only in drive, so whatever the chain does
// in common cancels out of the comparison.
TEST_F (MarrowProcessorTest, UnconditionedModelTakesDriveAsGain)
{
    const auto model = writeModel ("unity.json", marrow::test::ModelSpec());
    auto steadyGain = makeProcessor();
    auto moved = makeProcessor();
    for (auto* p : { steadyGain.get(), moved.get() })
    {
        p->cabinetOn = 0;
        ASSERT_TRUE (p->loadModelFile (model).wasOk());
    }

    // Gets both past the fade after loading, leaving the drive change as the only thing still
    // moving in the measured blocks.
    run (*steadyGain, 10);
    run (*moved, 10);
    setParameter (*moved, "drive", 1.0f);
    const auto reference = run (*steadyGain, 12, 10);
    const auto driven = run (*moved, 12, 10);

    // Everything after the input stage is linear, so a settled gain of 2.5
    // against 1.25 doubles the output, up to the rounding noise of the
    // single-precision DC filter (about -70 dB) once the ramp has passed.
    for (int b = 4; b < 12; ++b)
        for (int i = 0; i < blockSize; ++i)
        {
            const auto n = (size_t) (b * blockSize + i);
            ASSERT_NEAR (driven[n], 2.0f * reference[n], 5.0e-4f) << "block " << b << ", sample " << i;
        }

    // The ramp block itself lies between the two settled gains.
    const auto rampBlock = rms (driven.data(), blockSize) / rms (reference.data(), blockSize);
    EXPECT_GT (rampBlock, 1.1);
    EXPECT_LT (rampBlock, 1.9);
}

TEST_F (MarrowProcessorTest, ConditionedModelGetsFixedGainAndDriveAsInput)
{
    auto processor = makeProcessor();
    processor->cabinetOn = 0;
    ASSERT_TRUE (processor->loadModelFile (writeModel ("cond.json", marrow::test::conditionedGainModel())).wasOk());
    EXPECT_TRUE (processor->modelConditioned.load());

    // Renders eight blocks and fits only the last four, which leaves out the fade after the load
    // and the transition from the previous drive.
    const auto amplitudeAt = [&] (float drive, int firstBlock)
    {
        setParameter (*processor, "drive", drive);
        const auto out = run (*processor, 8, firstBlock);
        return ferrox::test::fitSine (out.data() + 4 * blockSize, 4 * blockSize, 1000.0 / 48000.0).amplitude;
    };

    // Input 0.4 x 1.5 = 0.6; the network turns it into 0.6 x (1 - 2 sigmoid (8 drive - 4)), then level 0.5.
    const auto sigmoid = [] (double z) { return 1.0 / (1.0 + std::exp (-z)); };
    // Drive 0 gives sigmoid (-4) = 0.018 and an amplitude of 0.3 x 0.964 = 0.289; drive 0.25 gives
    // 0.228 and drive 0.5 exactly 0. Drive 1 mirrors drive 0 with inverted sign, hence the abs, as
    // a fitted amplitude carries no sign. The first blocks 100, 125, 150 and 200 keep the
    // eight-block runs apart.
    for (const auto drive : { 0.0f, 0.25f, 0.5f, 1.0f })
        EXPECT_NEAR (amplitudeAt (drive, 100 + (int) (drive * 100.0f)), 0.5 * 0.6 * std::abs (1.0 - 2.0 * sigmoid (8.0 * drive - 4.0)), 0.01)
            << drive;
}

TEST_F (MarrowProcessorTest, CabinetRollsOffTheTopAndSwitchesAtTheNextBlock)
{
    auto processor = makeProcessor();
    // At level 1 and default drive the flat chain gives 0.4 x 1.25 = 0.5, the figure expected
    // below.
    setParameter (*processor, "level", 1.0f);
    ASSERT_TRUE (processor->loadModelFile (writeModel ("unity.json", marrow::test::ModelSpec())).wasOk());

    int nextBlock = 0;
    // Each probe renders twelve blocks and fits the last six, so neither the switch of cabinet nor
    // the change of frequency reaches the measurement. nextBlock advances so that no stretch of
    // input is reused.
    const auto amplitudeAt = [&] (double frequency, int cab)
    {
        processor->cabinetOn = cab;
        const auto out = run (*processor, 12, nextBlock, frequency / 48000.0);
        nextBlock += 12;
        return ferrox::test::fitSine (out.data() + 6 * blockSize, 6 * blockSize, frequency / 48000.0).amplitude;
    };

    // Without the cabinet the chain is flat; the cabinet's response (loaded on
    // its own thread) takes the top end away.
    EXPECT_NEAR (amplitudeAt (1000.0, 0), 0.5, 0.01);
    EXPECT_NEAR (amplitudeAt (10000.0, 0), 0.5, 0.01);
    // The response is loaded in the background, so the probe is repeated while messages are
    // handled. Comparing 10 kHz with 1 kHz, and not with a fixed level, makes the test independent
    // of the cabinet's make-up gain.
    EXPECT_TRUE (ferrox::test::runMessageLoopUntil ([&] { return amplitudeAt (10000.0, 1) < 0.2 * amplitudeAt (1000.0, 1); }));

    // Off again: no convolution and no make-up gain from the next block on.
    processor->cabinetOn = 0;
    // Only the second block is fitted. The filters may still be settling in the first, and the
    // short stretch gets a wider tolerance than the earlier probes.
    const auto out = run (*processor, 2, nextBlock, 1000.0 / 48000.0);
    EXPECT_NEAR (ferrox::test::fitSine (out.data() + blockSize, blockSize, 1000.0 / 48000.0).amplitude, 0.5, 0.02);
}

TEST_F (MarrowProcessorTest, InstancesMadeTogetherOnSeveralThreadsEachGetTheCabinet)
{
    // One loader serves every instance of the process; instances made at the
    // same time on several threads each still get their response, and those
    // destroyed before their load ran take nothing down with them.
    constexpr int numThreads = 4;
    // Sized before the threads start, so each thread writes its own element, no reallocation can
    // happen and no lock is needed.
    std::vector<std::unique_ptr<MarrowAudioProcessor>> kept (numThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back ([&kept, t]
                              {
                                  // Each thread drops eight instances right after making them, 32
                                  // in all, so pending loads meet processors that no longer exist.
                                  for (int i = 0; i < 8; ++i)
                                      std::make_unique<MarrowAudioProcessor>().reset();
                                  // Made last on each thread, so the survivors' requests are mixed
                                  // in with those of the destroyed instances.
                                  kept[(size_t) t] = std::make_unique<MarrowAudioProcessor>();
                              });
    // All threads must have ended before the slots in kept are read.
    for (auto& thread : threads)
        thread.join();

    const auto model = writeModel ("unity.json", marrow::test::ModelSpec());
    for (auto& processor : kept)
    {
        // These instances were constructed directly, without makeProcessor, so they are prepared
        // here. The cabinet switch is left at its default, which is on.
        processor->setRateAndBufferSizeDetails (48000.0, blockSize);
        processor->prepareToPlay (48000.0, blockSize);
        setParameter (*processor, "level", 1.0f);
        ASSERT_TRUE (processor->loadModelFile (model).wasOk());

        int nextBlock = 0;
        const auto amplitudeAt = [&] (double frequency)
        {
            const auto out = run (*processor, 12, nextBlock, frequency / 48000.0);
            nextBlock += 12;
            return ferrox::test::fitSine (out.data() + 6 * blockSize, 6 * blockSize, frequency / 48000.0).amplitude;
        };
        // Every survivor must show the roll-off itself; one instance receiving the response is not
        // enough.
        EXPECT_TRUE (ferrox::test::runMessageLoopUntil ([&] { return amplitudeAt (10000.0) < 0.2 * amplitudeAt (1000.0); }));
    }
}

// Four blocks let the fade and the level change run out. After that the output must be exactly
// zero, not just quiet.
TEST_F (MarrowProcessorTest, LevelZeroClearsTheOutput)
{
    auto processor = makeProcessor();
    ASSERT_TRUE (processor->loadModelFile (writeModel ("unity.json", marrow::test::ModelSpec())).wasOk());
    setParameter (*processor, "level", 0.0f);
    run (*processor, 4);
    for (auto v : run (*processor, 2, 4))
        ASSERT_EQ (v, 0.0f);
}

// Runs the single-channel path at 44.1 kHz. The expected amplitude is input 0.4, times 1.25 for
// the default drive, times level 0.5, which is 0.25; the model's inversion does not show in an
// amplitude.
TEST_F (MarrowProcessorTest, MonoLayoutRunsOneChannel)
{
    auto processor = makeProcessor (44100.0, 1);
    processor->cabinetOn = 0;
    ASSERT_TRUE (processor->loadModelFile (writeModel ("invert.json", marrow::test::linearGainModel (-1.0f))).wasOk());
    const auto out = run (*processor, 12, 0, 500.0 / 44100.0);
    const auto fit = ferrox::test::fitSine (out.data() + 6 * blockSize, 6 * blockSize, 500.0 / 44100.0);
    EXPECT_NEAR (fit.amplitude, 0.4 * 1.25 * 0.5, 0.01);
}

// A mono block converts and models only its one channel; that channel comes
// out sample for sample as the left channel of a stereo run.
TEST_F (MarrowProcessorTest, MonoOutputIsTheLeftChannelOfStereo)
{
    const auto model = writeModel ("random.json", marrow::test::randomModel (3, 1));
    auto mono = makeProcessor (48000.0, 1);
    auto stereo = makeProcessor (48000.0, 2);
    ASSERT_TRUE (mono->loadModelFile (model).wasOk());
    ASSERT_TRUE (stereo->loadModelFile (model).wasOk());

    const auto monoOut = run (*mono, 12);
    const auto leftOut = run (*stereo, 12);
    // Compares whole vectors bit for bit, so both layouts must do the same arithmetic in the same
    // order from the very first block.
    EXPECT_EQ (monoOut, leftOut);
    // Guards against an empty success: two silent outputs would be equal as well.
    EXPECT_GT (rms (monoOut.data() + 6 * blockSize, 6 * blockSize), 0.01);
}

// The down pass must always hand back modelled samples: with libsamplerate's
// output counts jittering by a sample from block to block, a short block must
// never leave the dry (driven, unmodelled) input in the host buffer.
TEST_F (MarrowProcessorTest, ZeroModelGivesContinuousModelledOutput)
{
    struct Case
    {
        double rate, frequency;
    };
    // The pairs vary the conversion ratio and the number of cycles per block, so that the
    // converters' output counts fall differently against the block edges.
    for (const auto c : { Case { 48000.0, 1000.0 }, Case { 48000.0, 1499.0 }, Case { 96000.0, 1000.0 }, Case { 44100.0, 1499.0 } })
    {
        const auto frequency = c.frequency;
        auto processor = makeProcessor (c.rate);
        processor->cabinetOn = 0;
        setParameter (*processor, "level", 1.0f);
        ASSERT_TRUE (processor->loadModelFile (writeModel ("zero.json", marrow::test::ModelSpec())).wasOk());

        const auto cyclesPerSample = frequency / c.rate;
        const int numBlocks = 200, settled = 4;
        // 200 blocks, or 102400 samples, give an occasional short block time to occur; the loop
        // below then checks each one separately.
        const auto out = run (*processor, numBlocks, 0, cyclesPerSample);

        // One unbroken sine from the fourth block on, delayed by the converters;
        // the dry input would have phase 0.
        const auto whole = fitPhase (out.data() + settled * blockSize, (numBlocks - settled) * blockSize, cyclesPerSample, settled * blockSize);
        EXPECT_NEAR (whole.amplitude, 0.4 * 1.25, 0.01) << c.rate << " Hz, " << frequency;
        // A converter delay near a whole number of cycles would bring the phase back to 0 and make
        // dry and modelled samples look alike, so the chosen frequencies have to keep the two at
        // least 0.3 rad apart.
        ASSERT_GT (std::abs (phaseDifference (whole.phase, 0.0)), 0.3) << c.rate << " Hz, " << frequency << ": the test cannot tell dry from modelled";

        for (int b = settled; b < numBlocks; ++b)
        {
            const auto block = fitPhase (out.data() + b * blockSize, blockSize, cyclesPerSample, b * blockSize);
            EXPECT_NEAR (block.amplitude, whole.amplitude, 0.01 * whole.amplitude) << c.rate << " Hz, " << frequency << " Hz, block " << b;
            // A slip of one sample turns the phase by 2 pi times the cycles per sample: 0.131 rad
            // for 1000 Hz at 48 kHz and 0.065 at 96 kHz. Both are well above the tolerance of
            // 0.02, so a single lost or repeated sample is caught.
            EXPECT_NEAR (phaseDifference (block.phase, whole.phase), 0.0, 0.02) << c.rate << " Hz, " << frequency << " Hz, block " << b;
        }
    }
}

// Warm-up blocks, buffers and parameter changes all come before the counter is created, so only
// processBlock is measured. The new drive and treble are still pending at that point, which makes
// the counted blocks include the work of taking them over.
TEST_F (MarrowProcessorTest, BlockProcessingAllocatesNothing)
{
    auto processor = makeProcessor();
    ASSERT_TRUE (processor->loadModelFile (writeModel ("random.json", marrow::test::randomModel (3, 1))).wasOk());
    run (*processor, 8);
    auto buffer = sineBlock (2, 0);
    juce::MidiBuffer midi;
    setParameter (*processor, "drive", 0.8f);
    setParameter (*processor, "treble", 3.0f);

    ferrox::test::ScopedAllocationCounter allocations;
    // The same buffer is fed back on every pass, because building a new sine block would allocate
    // and spoil the count.
    for (int b = 0; b < 8; ++b)
        processor->processBlock (buffer, midi);
    EXPECT_EQ (allocations.getNumAllocations(), 0u);
}

TEST_F (MarrowProcessorTest, UnusableModelKeepsThePreviousOneRunning)
{
    auto processor = makeProcessor();
    processor->cabinetOn = 0;
    ASSERT_TRUE (processor->loadModelFile (writeModel ("invert.json", marrow::test::linearGainModel (-1.0f))).wasOk());
    // Also brings the fade counter down to 0, so the check in the loop can tell that a refused
    // file did not start a new fade.
    run (*processor, 10);

    auto shapes = marrow::test::randomModel (1, 1);
    // Removes one weight, so the array no longer has the length its model needs.
    shapes.weightHh.pop_back();
    const auto broken = writeModel ("broken.json", shapes);
    auto three = marrow::test::ModelSpec (3);

    // Three ways to fail: weights of the wrong length, a model of an unsupported shape and a file
    // that does not exist. Each must return an error naming the file and leave flags and fade
    // untouched.
    for (const auto& file : { broken, writeModel ("three.json", three), folder.getChildFile ("absent.json") })
    {
        const auto result = processor->loadModelFile (file);
        EXPECT_TRUE (result.failed()) << file.getFileName();
        EXPECT_TRUE (result.getErrorMessage().contains (file.getFileName())) << result.getErrorMessage();
        EXPECT_FALSE (processor->isSuspended());
        EXPECT_TRUE (processor->modelLoaded.load());
        EXPECT_FALSE (processor->modelConditioned.load());
        EXPECT_EQ (processor->depopBlocksLeft.load(), 0);
    }

    // Still the inverting model, in step with a twin that never saw the broken files.
    auto twin = makeProcessor();
    twin->cabinetOn = 0;
    ASSERT_TRUE (twin->loadModelFile (folder.getChildFile ("invert.json")).wasOk());
    run (*twin, 10);
    // Exact equality shows more than that the old model is still loaded: the failed attempts may
    // not have reset any running filter, resampler or network state either.
    EXPECT_EQ (run (*processor, 4, 10), run (*twin, 4, 10));
}

// One thread renders while another swaps models, fails a load and restores states. The samples
// must stay finite and the last successful load must decide the final flags.
TEST_F (MarrowProcessorTest, ModelsAndStatesChangedWhileAudioRunsTakeEffectWhole)
{
    auto processor = makeProcessor();
    const auto unconditioned = writeModel ("one.json", marrow::test::randomModel (3, 1));
    const auto conditioned = writeModel ("two.json", marrow::test::randomModel (4, 2));
    auto broken = marrow::test::randomModel (5, 1);
    broken.weightIh.pop_back();
    const auto unusable = writeModel ("broken.json", broken);

    ASSERT_TRUE (processor->loadModelFile (unconditioned).wasOk());
    // Set by hand so that the captured state names the conditioned model while the unconditioned
    // one is running; restoring it therefore forces a real change of model.
    processor->savedModelFile = conditioned;
    juce::MemoryBlock conditionedState;
    processor->getStateInformation (conditionedState);

    // The host's audio thread: blocks under the callback lock, none while suspended.
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> allFinite { true };
    std::thread audio ([&] {
        juce::MidiBuffer midi;
        // Runs until told to stop and for at least four passes. A pass skipped by suspension still
        // advances b, so the sine simply moves on as time would.
        for (int b = 0; ! stop.load() || b < 4; ++b)
        {
            auto buffer = sineBlock (2, b * blockSize);
            {
                // Suspension is checked under the same lock that covers the block, so it cannot
                // begin between the check and processBlock.
                const juce::ScopedLock lock (processor->getCallbackLock());
                if (processor->isSuspended())
                    continue;
                processor->processBlock (buffer, midi);
            }
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        allFinite = false;
            ++blocks;
        }
    });

    for (int round = 0; round < 6; ++round)
    {
        EXPECT_TRUE (processor->loadModelFile (round % 2 == 0 ? conditioned : unconditioned).wasOk());
        EXPECT_TRUE (processor->loadModelFile (unusable).failed());
        processor->setStateInformation (conditionedState.getData(), (int) conditionedState.getSize());
        const auto before = blocks.load();
        // Waits for two more finished blocks. One may have been rendered before the restore and
        // not yet counted, but the second must have started after it. The wait ends only if the
        // processor is left unsuspended.
        while (blocks.load() < before + 2)
            std::this_thread::yield();
    }
    // Each round ends on the conditioned model from the state, so this load has to win for the
    // last expectation to hold.
    ASSERT_TRUE (processor->loadModelFile (unconditioned).wasOk());
    stop = true;
    audio.join();

    EXPECT_TRUE (allFinite.load());
    EXPECT_TRUE (processor->modelLoaded.load());
    EXPECT_FALSE (processor->modelConditioned.load());
}

// The processor gets a series of bad states while its twin gets none, and both then have to go on
// producing identical samples.
TEST_F (MarrowProcessorTest, RejectedStatesAndUnusableSavedModelsKeepTheRunningModel)
{
    auto processor = makeProcessor();
    auto twin = makeProcessor();
    const auto model = writeModel ("invert.json", marrow::test::linearGainModel (-1.0f));
    for (auto* p : { processor.get(), twin.get() })
    {
        p->cabinetOn = 0;
        ASSERT_TRUE (p->loadModelFile (model).wasOk());
    }
    run (*processor, 4);
    run (*twin, 4);

    juce::MemoryBlock good;
    processor->getStateInformation (good);
    const auto* goodBytes = static_cast<const char*> (good.getData());

    auto broken = marrow::test::randomModel (1, 1);
    broken.weightHh.pop_back();
    const auto brokenModel = writeModel ("broken.json", broken);
    juce::MemoryBlock withBrokenModel;
    // Its switches match those already in force, processing on and cabinet off, so this state can
    // be accepted as Marrow's without altering the sound; only its model has to be refused.
    juce::AudioProcessor::copyXmlToBinary (
        *juce::parseXML ("<PARAMETER fw_state=\"1\" cab_state=\"0\" saved_model=\"" + brokenModel.getFullPathName() + "\"/>"),
        withBrokenModel);

    // Text that is not UTF-8: the processing switch turned off, followed by
    // a cut-short multi-byte sequence (which JUCE's parser steps past).
    std::string text (goodBytes + 8, good.getSize() - 9);
    const auto at = text.find ("fw_state=\"1\"");
    ASSERT_NE (at, std::string::npos);
    // Replaces 12 bytes with 13, which is why the header below is written anew with the changed
    // length.
    text.replace (at, 12, "fw_state=\"0\xef\"");
    juce::MemoryOutputStream notUtf8Stream;
    notUtf8Stream.writeInt ((int) 0x21324356);
    notUtf8Stream.writeInt ((int) text.size());
    // One byte more than the length, to include the terminating zero that the format puts after
    // the text.
    notUtf8Stream.write (text.data(), text.size() + 1);
    const auto notUtf8 = notUtf8Stream.getMemoryBlock();

    // An instruction followed by text inside the element: JUCE's parser would never return.
    const std::string looping = "<PARAMETER fw_state=\"0\"><?x?>text</PARAMETER>";
    juce::MemoryOutputStream loopingStream;
    loopingStream.writeInt ((int) 0x21324356);
    loopingStream.writeInt ((int) looping.size());
    loopingStream.write (looping.data(), looping.size() + 1);

    const std::vector<juce::MemoryBlock> states {
        notUtf8,
        loopingStream.getMemoryBlock(),
        juce::MemoryBlock (goodBytes, good.getSize() / 2),        // cut short
        juce::MemoryBlock (goodBytes + 8, good.getSize() - 8),    // without its header
        juce::MemoryBlock ("\x56\x43\x32\x21\xff\xff\xff\x7f<PARAMETER", 18), // a length past the end
        withBrokenModel,                                          // Marrow's, naming an unusable model
    };
    // The states are applied one after another to the same processor, so each must leave it usable
    // for the next.
    for (const auto& state : states)
    {
        processor->setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_TRUE (processor->modelLoaded.load());
        EXPECT_FALSE (processor->isSuspended());
    }

    // Still the inverting model, in step with the twin that saw none of them.
    EXPECT_EQ (run (*processor, 4, 4), run (*twin, 4, 4));
}

// The bass is changed after the flat run on the same running processor, so the test also covers
// parameter updates without a new prepareToPlay.
TEST_F (MarrowProcessorTest, ToneParametersReachTheEqualisersAtTheNextBlock)
{
    auto processor = makeProcessor();
    processor->cabinetOn = 0;
    ASSERT_TRUE (processor->loadModelFile (writeModel ("unity.json", marrow::test::ModelSpec())).wasOk());
    const auto cyclesPerSample = 100.0 / 48000.0;
    const auto flat = run (*processor, 16, 0, cyclesPerSample);

    setParameter (*processor, "bass", 8.0f);
    const auto boosted = run (*processor, 16, 16, cyclesPerSample);
    const auto amplitude = [&] (const std::vector<float>& x)
    {
        // Drops the first eight of sixteen blocks, which hold the fade or the filter's transition.
        // The remaining 4096 samples contain about 8.5 cycles at 480 samples each, enough for a
        // steady fit.
        return ferrox::test::fitSine (x.data() + 8 * blockSize, 8 * blockSize, cyclesPerSample).amplitude;
    };
    // 100 Hz lies mostly in the bass band, whose gain becomes 2^(8/6).
    EXPECT_GT (amplitude (boosted) / amplitude (flat), 2.0);
    // 2^(8/6) is 2.5198, so this is the full gain of the bass band; the lower limit allows for the
    // part of 100 Hz that falls outside it.
    EXPECT_LT (amplitude (boosted) / amplitude (flat), 2.52);
}

// Sets every saved field to something other than its default, inspects the XML, then restores it
// into a new instance, so writing and reading are checked separately.
TEST_F (MarrowProcessorTest, SavesItsSwitchesAndModelWithTheParameters)
{
    auto processor = makeProcessor();
    const auto model = writeModel ("saved.json", marrow::test::ModelSpec());
    processor->savedModelFile = model;
    processor->modelFolder = folder;
    processor->currentModelIndex = 3;
    processor->cabinetOn = 0;
    setParameter (*processor, "treble", -4.0f);

    juce::MemoryBlock state;
    processor->getStateInformation (state);
    const auto* bytes = static_cast<const juce::uint8*> (state.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PARAMETER"));
    EXPECT_EQ (xml->getAttributeName (0), "fw_state");
    EXPECT_EQ (xml->getStringAttribute ("fw_state"), "1");
    EXPECT_EQ (xml->getStringAttribute ("folder"), folder.getFullPathName());
    EXPECT_EQ (xml->getStringAttribute ("saved_model"), model.getFullPathName());
    EXPECT_EQ (xml->getStringAttribute ("current_model_index"), "3");
    EXPECT_EQ (xml->getStringAttribute ("cab_state"), "0");

    // A fresh instance takes it all over and loads the saved model.
    auto restored = makeProcessor();
    restored->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (restored->savedModelFile, model);
    EXPECT_EQ (restored->modelFolder, folder);
    EXPECT_EQ (restored->currentModelIndex.load(), 3);
    EXPECT_EQ (restored->cabinetOn.load(), 0);
    EXPECT_EQ (restored->processingOn.load(), 1);
    EXPECT_TRUE (restored->modelLoaded.load());
    // A count of 3 shows that the restored model came in through the same fade as one loaded by
    // hand.
    EXPECT_EQ (restored->depopBlocksLeft.load(), 3);
    EXPECT_FLOAT_EQ (restored->parameterState.getRawParameterValue ("treble")->load(), -4.0f);
}

TEST_F (MarrowProcessorTest, RestoreFillsMissingAttributesAndIgnoresForeignData)
{
    // One processor goes through all the restores in turn, so each expectation also depends on
    // what the earlier states left behind.
    auto processor = makeProcessor();
    const auto restore = [&] (const juce::String& xmlText)
    {
        juce::MemoryBlock data;
        // The text must be well-formed XML, because the parse result is dereferenced without a
        // check.
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xmlText), data);
        processor->setStateInformation (data.getData(), (int) data.getSize());
    };

    // Not Marrow's state: nothing changes.
    restore ("<OTHER fw_state=\"0\" cab_state=\"0\"/>");
    const char garbage[] = "not a state at all";
    processor->setStateInformation (garbage, (int) sizeof (garbage));
    processor->setStateInformation (nullptr, 0);
    EXPECT_EQ (processor->processingOn.load(), 1);
    EXPECT_EQ (processor->cabinetOn.load(), 1);

    // Marrow's, with every attribute missing: processing and cabinet off, no folder or model.
    processor->currentModelIndex = 2;
    restore ("<PARAMETER><PARAM id=\"drive\" value=\"0.8\"/></PARAMETER>");
    EXPECT_EQ (processor->processingOn.load(), 0);
    EXPECT_EQ (processor->cabinetOn.load(), 0);
    EXPECT_EQ (processor->currentModelIndex.load(), 0);
    EXPECT_EQ (processor->modelFolder, juce::File());
    EXPECT_EQ (processor->savedModelFile, juce::File());
    EXPECT_FALSE (processor->modelLoaded.load());
    // The missing attributes do not stop the parameters in the same state from being restored.
    EXPECT_FLOAT_EQ (processor->parameterState.getRawParameterValue ("drive")->load(), 0.8f);

    // A saved model that is a folder, or a relative path, loads nothing.
    restore ("<PARAMETER fw_state=\"1\" saved_model=\"" + folder.getFullPathName() + "\"/>");
    restore ("<PARAMETER fw_state=\"1\" saved_model=\"saved.json\" folder=\"models\"/>");
    EXPECT_FALSE (processor->modelLoaded.load());
    EXPECT_EQ (processor->modelFolder, juce::File());

    // Switched off by the project: the model is loaded, but the audio passes untouched.
    const auto model = writeModel ("invert.json", marrow::test::linearGainModel (-1.0f));
    restore ("<PARAMETER fw_state=\"0\" saved_model=\"" + model.getFullPathName() + "\"/>");
    EXPECT_TRUE (processor->modelLoaded.load());
    // The inverting model would change the sign of every sample, so unchanged audio shows that the
    // loaded model is bypassed.
    EXPECT_TRUE (passesUnchanged (*processor));
}
