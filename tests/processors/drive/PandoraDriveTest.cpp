/*
 * Tests the opto-coupled drive processor as a whole, mostly through a bench that feeds it signals
 * and collects its outputs, and in places on a bare processor. Output 0 carries the audio and
 * output 1 the level. That level comes from a cable on input 1 or, once input 1 is disconnected,
 * from a cell that follows the audio, so tests of the cell disconnect it before they run anything.
 * Expected gains are worked out from the circuit's own component values, and circuit state is read
 * directly where the outputs alone would not show it.
 */
#include <thrum/processors/drive/PandoraDrive.h>

#include <dsp/SineFit.h>
#include <support/ProcessorBench.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using ferrox::test::ProcessorBench;
using ferrox::test::Signals;

namespace
{
constexpr double fs = 48000.0;
constexpr int blockSize = 512;
// The order is that of the netlist's quantities and of valuesOf(), so one index means the same
// component in all three.
const char* const quantityNames[] = { "R4", "R5", "R6", "R7", "R8", "C5", "C6", "C8", "C9", "C10" };

juce::AudioBuffer<float> constant (float value, int numSamples, int numChannels = 1)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, numSamples);
    return buffer;
}

// The frequency is divided by fs, so the pitch is right only for a bench running at 48 kHz. Every
// channel gets the same samples.
juce::AudioBuffer<float> sine (double freqHz, float amplitude, int numSamples, int numChannels = 1)
{
    const auto x = ferrox::test::makeSine (numSamples, freqHz / fs, amplitude);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        buffer.copyFrom (ch, 0, x.data(), numSamples);
    return buffer;
}

// The fixed default seed gives the same samples on each call, so separate runs can be compared
// sample by sample. The generator runs on from one channel to the next, so the channels differ
// from each other.
juce::AudioBuffer<float> noise (int numSamples, int numChannels, float peak, int seed = 11)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int n = 0; n < numSamples; ++n)
            buffer.setSample (ch, n, peak * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}

/** The ten values of a circuit, in the netlist's order. */
std::array<float, 10> valuesOf (const ferrox::drive::PandoraCircuit& c)
{
    return { c.R4, c.R5, c.R6, c.R7, c.R8, c.C5, c.C6, c.C8, c.C9, c.C10 };
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            if (! std::isfinite (buffer.getSample (ch, n)))
                return false;
    return true;
}

// Compares the chosen channel of a with channel 0 of b, which lets a stereo result be held against
// a mono one. The length is taken from a, so b must be at least as long.
float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel = 0)
{
    float difference = 0.0f;
    for (int n = 0; n < a.getNumSamples(); ++n)
        difference = std::max (difference, std::abs (a.getSample (channel, n) - b.getSample (0, n)));
    return difference;
}
} // namespace

TEST (PandoraDrive, DescribesItself)
{
    Pandora_Drive drive;
    EXPECT_EQ (drive.getName(), "Dedozid Ozore");
    EXPECT_EQ (drive.getCategory(), ProcessorCategory::Drive);
    ASSERT_EQ (drive.getNumInputs(), 2);
    ASSERT_EQ (drive.getNumOutputs(), 2);
    EXPECT_EQ (drive.getInputPortType (1), PortType::Level);
    EXPECT_EQ (drive.getOutputPortType (1), PortType::Level);
    // Key 1 is the level input: a cable there replaces the cell, which leaves the speed knob
    // nothing to set.
    EXPECT_EQ (drive.getParametersDisabledWhenConnected().at (1), juce::StringArray { "speed" });
    EXPECT_EQ (drive.getPopupMenuParams(), juce::StringArray { "forbidden" });
    EXPECT_EQ (drive.getUIOptions().backgroundColour, juce::Colour (0xFF000000));
    EXPECT_EQ (drive.getUIOptions().powerColour, juce::Colour (0xFFFFD700));
    EXPECT_EQ (drive.getUIOptions().description, "An opto-coupled clipping distortion inspired by the Bixonic Expandora.");
    EXPECT_NE (drive.getCustomLookAndFeel(), nullptr);

    auto& vts = drive.getVTS();
    EXPECT_EQ (vts.getParameter ("forbidden")->getName (32), "Forbidden Mode");
    // The middle of the knob is 150 Hz, while the default checked next is 144 Hz, so the default
    // is not simply the middle position.
    EXPECT_NEAR (vts.getParameter ("low_cut")->convertFrom0to1 (0.5f), 150.0f, 0.5f);
    EXPECT_NEAR (vts.getParameter ("low_cut")->convertFrom0to1 (vts.getParameter ("low_cut")->getDefaultValue()), 144.0f, 0.01f);
    EXPECT_FLOAT_EQ (vts.getParameter ("drive")->convertFrom0to1 (vts.getParameter ("drive")->getDefaultValue()), 0.75f);

    const auto* netlist = drive.getNetlist();
    ASSERT_NE (netlist, nullptr);
    ASSERT_EQ (netlist->quantities.size(), 10u);
    EXPECT_NE (netlist->schematicSVG, nullptr);
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ (netlist->quantities[i].name, quantityNames[i]);
}

TEST (PandoraDrive, SmallSignalGainMatchesTheOpAmpStageAtAFixedCell)
{
    // A Level cable holds the cell, so Rx is known; 0.1 mV keeps the rails out
    // of it and the diodes at their operating point, where they are a
    // resistance rd. The gain is (1 + Zf / Zg) / (1 + s R4 C5), Zf = Rx || C6
    // and Zg = (R7 + C8) || (R6 + C9), times the divider rd / (rd + R8 + C10)
    // and the low cut.
    struct Case
    {
        float level;
        bool forbidden;
        float drive;
    };
    // The first case leaves the cell alone in the feedback path, at level 0. The other two put it
    // in parallel with the drive resistance, once near the top of the knob and once near its
    // bottom.
    for (const auto& c : { Case { 0.0f, true, 0.75f }, Case { 0.5f, false, 0.75f }, Case { 0.3f, false, 0.1f } })
    {
        SCOPED_TRACE (testing::Message() << "level " << c.level << (c.forbidden ? " forbidden" : ""));
        ProcessorBench bench ("Dedozid Ozore", fs, blockSize);
        bench.setParameter ("forbidden", c.forbidden ? 1.0f : 0.0f);
        bench.setParameter ("drive", c.drive);
        // At 10 Hz the low cut lies a hundred times below the test tone and takes only about 0.005
        // % off its amplitude.
        bench.setParameter ("low_cut", 10.0f);

        constexpr double f0 = 1000.0;
        constexpr int numSamples = 24000;
        const auto outputs = bench.run ({ sine (f0, 1.0e-4f, numSamples), constant (c.level, numSamples) });
        // The first 12000 samples, 0.25 s, are left for settling. The 12000 that are fitted hold
        // exactly 250 periods of 1 kHz at 48 samples each.
        const auto fit = ferrox::test::fitSine (outputs[0].getReadPointer (0) + 12000, 12000, f0 / fs);

        // The expected gain is that of the analogue circuit at s = j 2 pi f, so whatever the
        // calculation at 48 kHz changes has to fit into the 1 % tolerance at the end.
        const std::complex<double> s { 0.0, ferrox::test::twoPi * f0 };
        const ferrox::drive::PandoraCircuit circuit;
        const auto rCell = ferrox::drive::PandoraCircuit::cellResistance (c.level);
        // A drive of 0.75 adds 3 kOhm to R5 and 0.1 adds 400 Ohm. Forbidden mode drops this whole
        // branch, so rx is then the cell's resistance alone.
        const auto rFixed = circuit.R5 + 4000.0 * c.drive;
        const auto rx = c.forbidden ? rCell : rFixed * rCell / (rFixed + rCell);
        const auto zf = 1.0 / (1.0 / rx + s * (double) circuit.C6);
        const auto parallel = [] (std::complex<double> a, std::complex<double> b) { return a * b / (a + b); };
        const auto zg = parallel ((double) circuit.R7 + 1.0 / (s * (double) circuit.C8), (double) circuit.R6 + 1.0 / (s * (double) circuit.C9));
        const auto lowCut = s / (s + ferrox::test::twoPi * 10.0);
        // The coupling capacitor leaves the diodes some tenths of a volt forward, a slow drift.
        const auto vd = (double) bench.processorAs<Pandora_Drive>().getCircuit (0).s5;
        // The diodes' current isTwice sinh (k v) has the slope isTwice k cosh (k v), and rd is its
        // reciprocal. It is largest at 0 V and falls as the diodes are pushed forward, which is
        // why the voltage left after the run is used instead of 0.
        const auto rd = 1.0 / ((double) ferrox::drive::PandoraCircuit::isTwiceK * std::cosh ((double) ferrox::drive::PandoraCircuit::k * vd));
        const auto divider = rd / (rd + (double) circuit.R8 + 1.0 / (s * (double) circuit.C10));
        const auto expected = std::abs ((1.0 + zf / zg) / (1.0 + s * (double) circuit.R4 * (double) circuit.C5) * divider * lowCut);

        EXPECT_NEAR (fit.amplitude / 1.0e-4, expected, 0.01 * expected);
    }
}

TEST (PandoraDrive, ClipsLoudInputAtTheDiodes)
{
    // Four times the input gives hardly more output: the diodes hold it.
    const auto peakFor = [] (float amplitude) {
        ProcessorBench bench ("Dedozid Ozore", fs, blockSize);
        bench.setInputConnected (1, false);
        const auto outputs = bench.run ({ sine (220.0, amplitude, 24000, 2) });
        EXPECT_TRUE (allFinite (outputs[0]));
        // Only the second half of the 24000 samples counts, so the onset does not set the peak.
        return outputs[0].getMagnitude (0, 12000, 12000);
    };
    const auto peak = peakFor (0.5f);
    EXPECT_GT (peak, 0.05f);
    EXPECT_LT (peak, 0.7f) << "the diodes swing about 0.68 V either way, halved here, their edges lifted by the low cut";
    // A linear stage would give four times the peak here; the diodes may let it grow by less than
    // 30 %.
    EXPECT_LT (peakFor (2.0f), 1.3f * peak);
}

TEST (PandoraDrive, ForbiddenModeTakesTheDriveKnobOutOfTheCircuit)
{
    const auto input = noise (9600, 1, 0.3f);
    // Each call makes a new bench and plays the same noise, so two runs differ in nothing but the
    // two parameters.
    const auto playAt = [&input] (bool forbidden, float drive) {
        ProcessorBench bench ("Dedozid Ozore", fs, blockSize);
        bench.setInputConnected (1, false);
        bench.setParameter ("forbidden", forbidden ? 1.0f : 0.0f);
        bench.setParameter ("drive", drive);
        return bench.run ({ input })[0];
    };

    // The difference must be exactly 0, because in forbidden mode the drive value may not enter
    // the calculation at all. The two checks after it keep this from passing trivially: the knob
    // does matter outside the mode, and the mode itself changes the sound.
    EXPECT_EQ (maxDifference (playAt (true, 0.0f), playAt (true, 1.0f)), 0.0f);
    EXPECT_GT (maxDifference (playAt (false, 0.0f), playAt (false, 1.0f)), 0.01f);
    EXPECT_GT (maxDifference (playAt (true, 0.5f), playAt (false, 0.5f)), 0.01f);
}

TEST (PandoraDrive, MonoInGivesMonoOutEqualToEachChannelOfStereo)
{
    const auto mono = noise (4096, 1, 0.5f);
    juce::AudioBuffer<float> stereo (2, 4096);
    stereo.copyFrom (0, 0, mono, 0, 0, 4096);
    stereo.copyFrom (1, 0, mono, 0, 0, 4096);

    ProcessorBench monoBench ("Dedozid Ozore", fs, blockSize);
    monoBench.setInputConnected (1, false);
    const auto monoOut = monoBench.run ({ mono });
    ProcessorBench stereoBench ("Dedozid Ozore", fs, blockSize);
    stereoBench.setInputConnected (1, false);
    const auto stereoOut = stereoBench.run ({ stereo });

    ASSERT_EQ (monoOut[0].getNumChannels(), 1);
    ASSERT_EQ (stereoOut[0].getNumChannels(), 2);
    // Rules out that the comparisons below pass on two silent outputs.
    EXPECT_GT (monoOut[0].getMagnitude (0, 0, 4096), 0.01f);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_LT (maxDifference (stereoOut[0], monoOut[0], ch), 1.0e-6f) << ch;
    // The cell hears the channel mean: the same level from both.
    EXPECT_LT (maxDifference (stereoOut[1], monoOut[1]), 1.0e-6f);
}

TEST (PandoraDrive, LevelCableIsClippedWhileProcessingAndPassesUnclippedWhileBypassed)
{
    constexpr int n = blockSize;
    juce::AudioBuffer<float> level (2, n);
    for (int i = 0; i < n; ++i)
    {
        // With the right channel at 0.5 the mean is -0.25 + i / 256. It is below 0 before i = 64,
        // above 1 after i = 320 and ends near 1.75, so a single block crosses both clipping
        // limits.
        level.setSample (0, i, -1.0f + 4.0f * (float) i / (float) n); // -1 up to 3
        level.setSample (1, i, 0.5f);
    }
    const Signals inputs { noise (n, 2, 0.3f), level };
    const auto expectedMean = [&level] (int i) { return 0.5f * (level.getSample (0, i) + level.getSample (1, i)); };

    ProcessorBench bench ("Dedozid Ozore", fs, blockSize);
    bench.process (inputs);
    const auto& processed = bench.getOutput (1);
    ASSERT_EQ (processed.getNumChannels(), 1);
    for (int i = 0; i < n; ++i)
        ASSERT_FLOAT_EQ (processed.getSample (0, i), juce::jlimit (0.0f, 1.0f, expectedMean (i))) << i;
    // A cable supplies the level, so the audio must not have moved the cell away from 0.
    EXPECT_EQ (bench.processorAs<Pandora_Drive>().getCell().state, 0.0f);

    // The cable replaces the cell, so speed changes nothing.
    const auto withSpeed = [&inputs] (float speed) {
        ProcessorBench b ("Dedozid Ozore", fs, blockSize);
        b.setParameter ("speed", speed);
        b.process (inputs);
        return b.getOutput (0);
    };
    EXPECT_EQ (maxDifference (withSpeed (0.0f), withSpeed (1.0f)), 0.0f);

    // Bypass hands on the mean itself: at i = 0 the level output is now -0.25, where processing
    // gave 0.
    bench.setBypassed (true);
    bench.process (inputs);
    for (int i = 0; i < n; ++i)
        ASSERT_FLOAT_EQ (bench.getOutput (1).getSample (0, i), expectedMean (i)) << i;
    const auto& audio = bench.getOutput (0);
    ASSERT_EQ (audio.getNumChannels(), 2);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n; ++i)
            ASSERT_EQ (audio.getSample (ch, i), inputs[0].getSample (ch, i));

    // Bypassed without a cable the level is silent.
    bench.setInputConnected (1, false);
    bench.process (inputs);
    EXPECT_EQ (bench.getOutput (1).getMagnitude (0, 0, n), 0.0f);
}

TEST (PandoraDrive, CellRiseAndFallTimesFollowTheSpeedLaw)
{
    // A small level keeps the cell's own slowing (e^level) near 1: a DC input of
    // 0.04 gives a cell input of 0.01. The level output is then the cell
    // level to within 0.01 %, and it crosses 1 - 1/e of a rise (1/e of a fall)
    // after one time constant.
    struct Case
    {
        float speed;
        double attackSeconds;
        double releaseSeconds;
    };
    // The middle row holds the geometric means of the outer ones, sqrt (0.005 * 1) = 0.0707 s and
    // sqrt (0.1 * 10) = 1 s, so the knob moves the times in equal ratios.
    for (const auto& c : { Case { 1.0f, 0.005, 0.1 }, Case { 0.5f, 0.0707107, 1.0 }, Case { 0.0f, 1.0, 10.0 } })
    {
        SCOPED_TRACE (testing::Message() << "speed " << c.speed);
        // The low rate keeps the long cases affordable: five time constants of the 10 s release
        // are 400000 samples here and would be 2.4 million at 48 kHz.
        constexpr double rate = 8000.0;
        ProcessorBench bench ("Dedozid Ozore", rate, blockSize);
        bench.setInputConnected (1, false);
        bench.setParameter ("speed", c.speed);

        // The crossing of 1 - 1/e of the way from where the level starts to where it heads.
        auto start = 0.0;
        const auto measureCrossing = [&] (float input, bool rising, double seconds) {
            // Runs at least five time constants, rounded up to whole blocks, after which less than
            // 0.7 % of the way is left. The 5 ms attack needs 200 samples and gets one block of
            // 512.
            const auto numSamples = (int) std::ceil (5.0 * seconds * rate / blockSize) * blockSize;
            const auto outputs = bench.run ({ constant (input, numSamples) });
            const auto* level = outputs[1].getReadPointer (0);
            // A rise starts at 0 and heads for 0.01, so it is timed at about 0.00632. A fall is
            // timed at 1/e of the level it starts from, which is why start may be overwritten only
            // after this line.
            const auto target = rising ? (1.0 - std::exp (-1.0)) * 0.01 : std::exp (-1.0) * start;
            start = level[numSamples - 1];
            for (int i = 0; i < numSamples; ++i)
                if (rising ? level[i] >= target : level[i] <= target)
                    return (double) (i + 1) / rate;
            // A level that does not cross gives -1, which lies outside the tolerance of both
            // checks below.
            return -1.0;
        };

        const auto rise = measureCrossing (0.04f, true, c.attackSeconds);
        // The extra sample period is needed for short times: 5 ms are 40 samples at 8 kHz, and 2 %
        // of that is less than one sample.
        EXPECT_NEAR (rise, c.attackSeconds, 0.02 * c.attackSeconds + 1.0 / rate);
        const auto& cell = bench.processorAs<Pandora_Drive>().getCell();
        EXPECT_NEAR (cell.attackTime, c.attackSeconds, 1.0e-4 * c.attackSeconds);
        EXPECT_NEAR (cell.releaseTime, c.releaseSeconds, 1.0e-4 * c.releaseSeconds);

        // From the settled level down to silence.
        const auto fall = measureCrossing (0.0f, false, c.releaseSeconds);
        EXPECT_NEAR (fall, c.releaseSeconds, 0.02 * c.releaseSeconds + 1.0 / rate);
    }
}

TEST (PandoraDrive, WithoutAudioInputOutputsOneSilentChannel)
{
    ProcessorBench bench ("Dedozid Ozore", fs, blockSize);
    // Plays loud noise first, so the silence checked below is not merely that of a processor that
    // has heard nothing.
    bench.run ({ noise (4 * blockSize, 2, 0.5f), constant (0.7f, 4 * blockSize) });

    // The graph runs it for its level cable alone.
    bench.setInputConnected (0, false);
    for (const auto bypassed : { false, true })
    {
        SCOPED_TRACE (bypassed ? "bypassed" : "processing");
        bench.setBypassed (bypassed);
        // The bench is still handed noise for the disconnected input, and none of it may show up
        // at the output. The level cable stays connected and has to arrive in both modes.
        bench.process ({ noise (blockSize, 2, 0.5f), constant (0.7f, blockSize) });
        const auto& audio = bench.getOutput (0);
        ASSERT_EQ (audio.getNumChannels(), 1);
        EXPECT_EQ (audio.getMagnitude (0, 0, blockSize), 0.0f);
        EXPECT_FLOAT_EQ (bench.getOutput (1).getSample (0, blockSize - 1), 0.7f);
    }
}

TEST (PandoraDrive, WithoutACableTheCellDecaysOnSilence)
{
    ProcessorBench bench ("Dedozid Ozore", fs, blockSize);
    bench.setInputConnected (1, false);
    bench.setParameter ("speed", 1.0f);
    // Four blocks are about 43 ms, more than eight of the 5 ms attack times at speed 1, so the
    // cell comes close to its target of 0.1, a quarter of the input.
    bench.run ({ constant (0.4f, 4 * blockSize) });
    auto previous = bench.getOutput (1).getSample (0, blockSize - 1);
    ASSERT_GT (previous, 0.05f);

    bench.process ({ constant (0.0f, blockSize) });
    const auto& level = bench.getOutput (1);
    for (int i = 0; i < blockSize; ++i)
    {
        // The level has to fall at every sample, with no plateau. One block is about 11 ms against
        // a release of 100 ms, so it is still well above 0 at the end.
        ASSERT_LT (level.getSample (0, i), previous) << i;
        previous = level.getSample (0, i);
    }
    EXPECT_GT (previous, 0.0f);
}

TEST (PandoraDrive, WarmUpEndsForABlockSizeOfZeroAndLeavesTheBiasSettled)
{
    // Size 0 is included because a loop that advances by the block size would not end on it.
    for (const auto size : { 0, 1, 512 })
    {
        SCOPED_TRACE (size);
        Pandora_Drive drive;
        drive.prepareProcessing (fs, size);

        // C5 has charged to the 4.5 V bias: its history current is g5 V_A.
        const auto& circuit = drive.getCircuit (0);
        EXPECT_NEAR (circuit.s0 / circuit.g5, 4.5f, 0.01f);
        EXPECT_TRUE (std::isfinite (circuit.s5));
        EXPECT_LT (std::abs (circuit.s5), 0.5f) << "the coupling capacitor holds the bias off the diodes";
    }

    // After the warm-up silence stays (near) silent: no bias step reaches the output.
    ProcessorBench bench ("Dedozid Ozore", fs, blockSize);
    bench.setInputConnected (1, false);
    bench.process ({ constant (0.0f, blockSize, 2) });
    EXPECT_LT (bench.getOutput (0).getMagnitude (0, blockSize), 1.0e-3f);
}

TEST (PandoraDrive, CircuitValuesRoundTripThroughCircuitElements)
{
    Pandora_Drive drive;
    // The values are in netlist order, five resistances in Ohm and then five capacitances in
    // farad, so 2.2e-9f is C5 at 2.2 nF.
    const std::array<float, 10> edited { 22000.0f, 470.0f, 100.0f, 1000.0f, 2200.0f, 2.2e-9f, 4.7e-10f, 1.0e-6f, 4.7e-6f, 1.0e-5f };
    auto& quantities = drive.getNetlist()->quantities;
    for (size_t i = 0; i < 10; ++i)
    {
        // An edit is a new value together with its flag. The circuits are looked at only after the
        // preparation and one block, by when both channels must hold all ten values.
        quantities[i].value = edited[i];
        quantities[i].needsUpdate = true;
    }
    drive.prepareProcessing (fs, blockSize);
    juce::AudioBuffer<float> block (2, blockSize);
    block.clear();
    drive.processAudioBlock (block);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (valuesOf (drive.getCircuit (ch)), edited) << "both channels' circuits, channel " << ch;

    const auto xml = drive.toXML();
    ASSERT_NE (xml->getChildByName ("circuit_elements"), nullptr);
    // This processor is neither prepared nor given a block, so fromXML() alone has to bring the
    // values into both circuits. The comparison is exact, so the stored text must keep the full
    // float precision.
    Pandora_Drive restored;
    restored.fromXML (xml.get(), ferrox::Version (1, 3, 0), false);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (valuesOf (restored.getCircuit (ch)), edited);
}

TEST (PandoraDrive, HostileStoredCircuitValuesRestoreClampedAndTheOutputStaysFinite)
{
    const ferrox::drive::PandoraCircuit defaults;
    Pandora_Drive reference;
    // The expected limits are read from the quantities themselves, so the test follows a change of
    // their ranges.
    const auto& quantities = reference.getNetlist()->quantities;
    std::array<float, 10> minima {}, maxima {};
    for (size_t i = 0; i < 10; ++i)
    {
        minima[i] = quantities[i].minValue;
        maxima[i] = quantities[i].maxValue;
    }

    // At the largest values the input low-pass (R4 2 MOhm, C5 1 mF) has its corner at
    // 80 uHz: the circuit rests at its bias point and no noise reaches the op-amp.
    struct Case
    {
        const char* text;
        std::array<float, 10> expected;
        bool carriesSignal;
    };
    // NaN has no nearer end of the range and falls back to the defaults. Both -5 and 0 lie below
    // the ranges and become the minima, while 1e30, still a finite float, becomes the maxima.
    for (const auto& c : { Case { "nan", valuesOf (defaults), true }, Case { "-5", minima, true },
                           Case { "0", minima, true }, Case { "1e30", maxima, false } })
    {
        SCOPED_TRACE (c.text);
        auto xml = reference.toXML();
        auto* elements = xml->getChildByName ("circuit_elements");
        ASSERT_NE (elements, nullptr);
        // One attribute for each quantity, so the loop below damages all ten values.
        ASSERT_EQ (elements->getNumAttributes(), 10);
        for (int i = 0; i < elements->getNumAttributes(); ++i)
            elements->setAttribute (elements->getAttributeName (i), c.text);

        ProcessorBench bench ("Dedozid Ozore", fs, blockSize);
        auto& damaged = bench.processorAs<Pandora_Drive>();
        damaged.fromXML (xml.get(), ferrox::Version (1, 3, 0), false);
        // Checked before the bench is prepared again, because restoring has to clamp by itself.
        EXPECT_EQ (valuesOf (damaged.getCircuit (0)), c.expected);
        EXPECT_EQ (valuesOf (damaged.getCircuit (1)), c.expected);

        bench.setInputConnected (1, false);
        // Preparing after the restore makes the warm-up run with the restored values too.
        bench.prepare (fs, blockSize);
        const auto outputs = bench.run ({ noise (20 * blockSize, 2, 1.0f) });
        EXPECT_TRUE (allFinite (outputs[0]));
        EXPECT_TRUE (allFinite (outputs[1]));
        if (c.carriesSignal)
            EXPECT_GT (outputs[0].getMagnitude (0, 20 * blockSize), 0.0f);
    }
}
