/*
 * Opto_Phase is checked at three depths: its static control laws against fixed numbers, its stage
 * network against a closed-form transfer function, and its ports for stereo, clipping, bypass and
 * the internal sweep. The processor tests share one path: a helper builds an audio buffer and a
 * modulation buffer, a ProcessorBench runs them, and outputs 0 (audio) and 1 (modulation) are
 * measured. The closed form repeats several of the laws by hand, so a changed constant has to be
 * changed in both places. Noise is seeded, so separate benches can be compared sample by sample.
 */
#include "ModulationTestSupport.h"

#include <thrum/processors/modulation/OptoPhase.h>

#include <algorithm>
#include <complex>

using ferrox::test::ProcessorBench;
using ferrox::test::Signals;

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

/** Audio in the given channels (a copy of one signal) and, on input 1, a constant modulation. */
Signals makeSignals (const std::vector<float>& audio, float modulation, int numChannels = 1)
{
    juce::AudioBuffer<float> in (numChannels, (int) audio.size());
    for (int ch = 0; ch < numChannels; ++ch)
        for (int n = 0; n < (int) audio.size(); ++n)
            in.setSample (ch, n, audio[(size_t) n]);
    // The modulation has one channel however many the audio has. Tests that disconnect input 1
    // still supply this buffer, as the pair is built in one go.
    juce::AudioBuffer<float> mod (1, (int) audio.size());
    for (int n = 0; n < mod.getNumSamples(); ++n)
        mod.setSample (0, n, modulation);
    return { in, mod };
}

// The seed is fixed, so every call with the same peak yields the same sequence, and runs on
// different benches get identical input. Values lie in [-peak, peak): with a peak of 0.5, a draw
// of 0.75 becomes 0.25.
std::vector<float> seededNoise (int numSamples, float peak = 0.5f)
{
    juce::Random random (31);
    std::vector<float> x ((size_t) numSamples);
    for (auto& v : x)
        v = peak * (2.0f * random.nextFloat() - 1.0f);
    return x;
}

// Copies from start to the end of the channel. start must not exceed the buffer's length, or the
// two pointers would form a reversed range.
std::vector<float> channelOf (const juce::AudioBuffer<float>& buffer, int channel, int start = 0)
{
    return { buffer.getReadPointer (channel) + start, buffer.getReadPointer (channel) + buffer.getNumSamples() };
}

/** A first-order section b0 + b1 z^-1 over 1 + a1 z^-1 at the frequency. */
std::complex<double> firstOrderAt (double b0, double b1, double a1, double freqHz, double sampleRate)
{
    // z^-1 on the unit circle: at a quarter of the sample rate the angle is -pi/2, which gives -i.
    const auto zInv = std::polar (1.0, -2.0 * pi * freqHz / sampleRate);
    return (b0 + b1 * zInv) / (1.0 + a1 * zInv);
}

struct NetworkSettings
{
    // The real number of stages (2, 4, 6 or 8), not the index that the "stages" parameter takes.
    int numStages;
    float feedback;
    float freqHz;
    float range;
    float modulation;
};

/**
    The whole processor at small signal, in closed form: half of the dry
    signal plus the stage network's output (the capacitors in trapezoidal
    form are the bilinear transform of the analogue circuit), then the 40 Hz
    high-pass and the 12.7 kHz low-pass.
*/
std::complex<double> closedFormResponse (const NetworkSettings& c, double freqHz, double sampleRate)
{
    // Taken from the processor itself, so the closed form can't reveal a wrong feedback law; the
    // fixed values in ControlMappingsAndCellSweep do that.
    const auto rfb = (double) Opto_Phase::feedbackResistance (c.feedback);
    // The capacitor that puts the corner at freqHz with 10 kOhm, since 62831.855 is 2 pi times
    // 10000. For 330 Hz it is about 48 nF.
    const auto capacitance = 1.0 / (62831.855 * (double) c.freqHz);
    const auto rangeLow = std::pow (10.0, 1.0 - (double) c.range) * 2000.0 - 50.0;
    // Modulation -1 gives rangeLow and +1 gives 20 kOhm, with a straight line between. With range
    // 0.5, rangeLow is about 6275 Ohm, so modulation 0 gives about 13137 Ohm.
    const auto rcell = ((20000.0 - rangeLow) * (double) c.modulation + (20000.0 + rangeLow)) / 2.0;

    // The bilinear transform bends the frequency axis, so the analogue circuit has to be evaluated
    // at the warped frequency. At 10 kHz and a 48 kHz rate that is about 73700 rad/s instead of
    // 62832; without the tangent the high test frequencies would miss.
    const std::complex<double> s (0.0, 2.0 * sampleRate * std::tan (pi * freqHz / sampleRate));
    const auto u = s * capacitance * rcell;
    const auto allPass = (u - 1.0) / (u + 1.0); // one stage
    const auto plusInput = u / (u + 1.0); // op-amp 2's non-inverting input over its stage input
    const auto m = 1.0 / rfb;
    // Stages 3 and up. With two stages the exponent is 0 and the factor 1, so the feedback then
    // comes from stage 2 itself.
    const auto laterStages = std::pow (allPass, c.numStages - 2);
    // The current balance at op-amp 2's inverting input, solved for its output: 10 kOhm from y1,
    // 10 kOhm from y2 and rfb from the last stage. With m = 0 it reduces to 2 * plusInput - 1,
    // which is the plain allPass.
    const auto stage2 = ((2.0e-4 + m) * plusInput - 1.0e-4) / (1.0e-4 + m * laterStages); // y2 / y1
    const auto network = 0.5 * (1.0 + allPass * stage2 * laterStages);

    // The cotangent cancels the bilinear warping, so the corner falls at exactly 40 Hz. The
    // section has gain 0 at DC and 1 at Nyquist.
    const auto tHigh = 1.0 / std::tan (pi * 40.0 / sampleRate);
    const auto highPass = firstOrderAt (tHigh / (1.0 + tHigh), -tHigh / (1.0 + tHigh), (1.0 - tHigh) / (1.0 + tHigh), freqHz, sampleRate);
    // Applied unconditionally, so this response holds only at rates where lowPassApplies is true,
    // as at the 48 kHz used below.
    const auto tLow = 1.0 / std::tan (pi * 12700.0 / sampleRate);
    const auto lowPass = firstOrderAt (1.0 / (1.0 + tLow), 1.0 / (1.0 + tLow), (1.0 - tLow) / (1.0 + tLow), freqHz, sampleRate);
    return network * highPass * lowPass;
}

// 2, 4, 6 and 8 stages become the parameter values 0, 1, 2 and 3.
int stagesIndex (int numStages)
{
    return numStages / 2 - 1;
}

// The modulation in c is not a parameter: the caller has to feed it to input 1 through
// makeSignals.
void applySettings (ProcessorBench& bench, const NetworkSettings& c)
{
    bench.setParameter ("stages", (float) stagesIndex (c.numStages));
    bench.setParameter ("feedback", c.feedback);
    bench.setParameter ("freq", c.freqHz);
    bench.setParameter ("range", c.range);
}

/** Upward crossings of the level, interpolated between samples. */
std::vector<double> upwardCrossings (const std::vector<float>& x, float level)
{
    std::vector<double> crossings;
    // The strict comparison on one side counts a sample exactly on the level once, and it keeps
    // the divisor above zero. Example: -0.1 at index 4 and 0.3 at index 5 cross level 0 at 4 + 0.1
    // / 0.4 = 4.25.
    for (size_t n = 1; n < x.size(); ++n)
        if (x[n - 1] < level && x[n] >= level)
            crossings.push_back ((double) (n - 1) + (double) (level - x[n - 1]) / (double) (x[n] - x[n - 1]));
    return crossings;
}
} // namespace

TEST (OptoPhaseLaws, ControlMappingsAndCellSweep)
{
    EXPECT_FLOAT_EQ (Opto_Phase::feedbackResistance (0.0f), 100000.0f);
    EXPECT_FLOAT_EQ (Opto_Phase::feedbackResistance (0.5f), 40000.0f);
    EXPECT_FLOAT_EQ (Opto_Phase::feedbackResistance (1.0f), 20000.0f);
    for (auto freq : { 100.0f, 330.0f, 1000.0f })
        EXPECT_NEAR (1.0 / (2.0 * pi * 10000.0 * Opto_Phase::stageCapacitance (freq)), freq, 1.0e-3 * freq) << "the corner with 10 kOhm";
    EXPECT_FLOAT_EQ (Opto_Phase::rangeLowResistance (0.0f), 19950.0f);
    EXPECT_FLOAT_EQ (Opto_Phase::rangeLowResistance (1.0f), 1950.0f);
    EXPECT_FLOAT_EQ (Opto_Phase::cellResistance (-1.0f, 1950.0f), 1950.0f);
    EXPECT_FLOAT_EQ (Opto_Phase::cellResistance (1.0f, 1950.0f), 20000.0f);
    // Modulation 0 is the arithmetic middle: (1950 + 20000) / 2 = 10975.
    EXPECT_FLOAT_EQ (Opto_Phase::cellResistance (0.0f, 1950.0f), 10975.0f);

    EXPECT_EQ (Opto_Phase::stageValues, (std::array<int, 4> { 1, 2, 4, 8 }));
    EXPECT_EQ (Opto_Phase::numStagesFor (Opto_Phase::Phaser_Stages::Two), 2);
    EXPECT_EQ (Opto_Phase::numStagesFor (Opto_Phase::Phaser_Stages::Eight), 8);
}

TEST (OptoPhaseLaws, SaturationIsASoftClipAboveZeroAndASineFoldBelow)
{
    // Small signals pass nearly unchanged on both sides.
    // (Below zero the sine's argument is d + pi - pi in single precision: steps of 2.4e-7.)
    for (auto d : { 1.0e-4f, -1.0e-4f, 1.0e-2f, -1.0e-2f })
        EXPECT_NEAR (Opto_Phase::saturate (d), d, 1.0e-3f * std::abs (d) + 2.4e-7f);

    // Above zero: rising (until it rounds to 1), never beyond 1 however far it is driven.
    auto previous = 0.0f;
    for (int i = 1; i <= 400; ++i)
    {
        const auto y = Opto_Phase::saturate (0.05f * (float) i);
        ASSERT_LE (y, 1.0f);
        // Strict growth is required only up to d = 40 * 0.05 = 2; from there to d = 20 only the
        // upper bound is checked, because neighbouring results may round to the same float.
        if (i <= 40)
        {
            ASSERT_GT (y, previous);
        }
        previous = y;
    }
    EXPECT_GT (Opto_Phase::saturate (20.0f), 0.999f);

    // Below zero: a sine of d, folding with period 2 pi below -pi.
    for (int i = 1; i < 200; ++i)
    {
        // i runs from 1 to 199, so d stays strictly between -pi and 0.
        const auto d = -(float) pi * (float) i / 200.0f;
        EXPECT_NEAR (Opto_Phase::saturate (d), std::sin (d), 1.5e-3f) << d;
        for (auto periods : { 1.0f, 3.0f })
            EXPECT_NEAR (Opto_Phase::saturate (d - periods * 2.0f * (float) pi), Opto_Phase::saturate (d), 2.0e-4f) << d;
    }
    EXPECT_NEAR (Opto_Phase::saturate (-1.5f * (float) pi), 1.0f, 1.5e-3f) << "the fold turns back up";
}

TEST (OptoPhaseLaws, LowPassOnlyWhereItsCornerIsSafelyBelowNyquist)
{
    // 25.4 kHz is the edge where Nyquist equals the 12.7 kHz corner. 28 kHz is refused although
    // its Nyquist lies above the corner, so a margin is part of the rule.
    for (auto [rate, applies] : { std::pair { 22050.0, false }, std::pair { 25400.0, false }, std::pair { 28000.0, false },
                                  std::pair { 32000.0, true }, std::pair { 44100.0, true }, std::pair { 192000.0, true } })
        EXPECT_EQ (Opto_Phase::lowPassApplies (rate), applies) << rate;
}

/**
    A constant modulation cable holds the cells still, so at small signal the
    processor is linear: its response to steady sines, in magnitude and
    phase, matches the closed form of the network for every stage count.
*/
TEST (OptoPhaseNetwork, SmallSignalResponseMatchesTheClosedForm)
{
    constexpr double fs = 48000.0;
    constexpr int settle = 24000; // past the smoothers' ramps and the network's ringing
    // Half a second, which holds a whole number of cycles of each test frequency: 25 at 50 Hz, 165
    // at 330 Hz.
    constexpr int window = 24000;
    // Small enough for the saturation to act almost as a straight line, which the closed form
    // assumes.
    constexpr double amplitude = 0.02;

    // Hann-windowed, so that the start of the window and the harmonics of the saturation leak nothing in.
    const auto windowedDft = [] (const float* x, double freqHz) {
        std::complex<double> sum;
        for (int n = 0; n < window; ++n)
        {
            const auto w = 0.5 - 0.5 * std::cos (2.0 * pi * (n + 0.5) / window);
            sum += w * (double) x[n] * std::polar (1.0, -2.0 * pi * freqHz * (double) n / fs);
        }
        // Left unscaled: the result is used only in a ratio of two such sums, where the window's
        // gain cancels. x must have window readable samples.
        return sum;
    };

    for (const auto& c : { NetworkSettings { 2, 0.5f, 330.0f, 0.5f, 0.0f }, NetworkSettings { 4, 0.5f, 330.0f, 0.5f, 0.0f },
                           NetworkSettings { 6, 0.0f, 500.0f, 1.0f, -0.7f }, NetworkSettings { 8, 1.0f, 200.0f, 0.3f, 0.4f },
                           NetworkSettings { 8, 0.5f, 330.0f, 1.0f, -1.0f }, NetworkSettings { 2, 1.0f, 1000.0f, 0.0f, 1.0f } })
    {
        SCOPED_TRACE (testing::Message() << c.numStages << " stages, feedback " << c.feedback << ", freq " << c.freqHz
                                         << ", range " << c.range << ", m " << c.modulation);
        ProcessorBench bench ("Dozu Zodiv", fs, 512);
        applySettings (bench, c);

        for (auto f : { 50.0, 150.0, 330.0, 700.0, 1500.0, 4000.0, 10000.0 })
        {
            SCOPED_TRACE (f);
            std::vector<float> sine ((size_t) (settle + window));
            for (size_t n = 0; n < sine.size(); ++n)
                sine[n] = (float) (amplitude * std::sin (2.0 * pi * f * (double) n / fs));
            const auto outputs = bench.run (makeSignals (sine, c.modulation));

            // Input and output are analysed over the same stretch, so the sine's own amplitude and
            // phase drop out and the complex gain remains.
            const auto measured = windowedDft (outputs[0].getReadPointer (0) + settle, f) / windowedDft (sine.data() + settle, f);
            const auto expected = closedFormResponse (c, f, fs);
            EXPECT_LT (std::abs (measured - expected), 2.0e-3);
            // Near a notch the phase says little: at a magnitude of 0.1, an error of 2e-3 that the
            // check above allows can already turn it by 0.02 rad. Taking the angle of the quotient
            // avoids a jump at +-pi.
            if (std::abs (expected) > 0.1)
            {
                EXPECT_NEAR (std::arg (measured / expected), 0.0, 2.0e-3) << "phase";
            }
        }
    }
}

TEST (OptoPhaseNetwork, ChangingTheStageCountStartsTheNewNetworkAtRest)
{
    ProcessorBench bench ("Dozu Zodiv", 48000.0, 256);
    const auto noise = seededNoise (256);
    const auto signals = makeSignals (noise, 0.2f, 2);
    const auto& phaser = bench.processorAs<Opto_Phase>();
    const auto anyNonZero = [] (const std::array<float, Opto_Phase::maxStages>& states) {
        return std::any_of (states.begin(), states.end(), [] (float s) { return s != 0.0f; });
    };

    bench.setParameter ("stages", 3.0f);
    bench.process (signals);
    // Both channels must hold charge first, or the check for zeros after the switch would prove
    // nothing about the eight-stage states.
    ASSERT_TRUE (anyNonZero (phaser.getStageStates (Opto_Phase::Phaser_Stages::Eight, 0)));
    ASSERT_TRUE (anyNonZero (phaser.getStageStates (Opto_Phase::Phaser_Stages::Eight, 1)));

    bench.setParameter ("stages", 1.0f);
    bench.process (signals);
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_TRUE (anyNonZero (phaser.getStageStates (Opto_Phase::Phaser_Stages::Four, ch)));
        // Eight was charged a block ago, so its zeros show that the change of stage count cleared
        // it.
        for (auto other : { Opto_Phase::Phaser_Stages::Two, Opto_Phase::Phaser_Stages::Six, Opto_Phase::Phaser_Stages::Eight })
            EXPECT_FALSE (anyNonZero (phaser.getStageStates (other, ch))) << (int) other;
    }
}

//==============================================================================
/**
    A mono input with "stereo" on: channel 0 sounds as with the modulation m,
    channel 1 as with -m, and output 1 carries -m, the signal of channel 1.
    With "stereo" off the output stays mono with the modulation as it came.
*/
TEST (OptoPhasePorts, StereoNegatesTheSecondChannelsModulation)
{
    const auto noise = seededNoise (9600);
    // Each call builds a fresh bench, so no state passes between the runs and they differ only in
    // stereo and m.
    const auto play = [&noise] (bool stereo, float m) {
        ProcessorBench bench ("Dozu Zodiv", 48000.0, 512);
        bench.setParameter ("stereo", stereo ? 1.0f : 0.0f);
        bench.setParameter ("range", 1.0f);
        return bench.run (makeSignals (noise, m));
    };

    const auto stereo = play (true, 0.6f);
    // With range 1, modulation 0.6 puts the cell at 16390 Ohm and -0.6 at 5560 Ohm, so the two
    // mono references differ clearly.
    const auto monoUp = play (false, 0.6f);
    const auto monoDown = play (false, -0.6f);
    ASSERT_EQ (stereo[0].getNumChannels(), 2);
    ASSERT_EQ (monoUp[0].getNumChannels(), 1);

    double difference = 0.0;
    for (int n = 0; n < (int) noise.size(); ++n)
    {
        ASSERT_FLOAT_EQ (stereo[0].getSample (0, n), monoUp[0].getSample (0, n)) << n;
        ASSERT_FLOAT_EQ (stereo[0].getSample (1, n), monoDown[0].getSample (0, n)) << n;
        difference = std::max (difference, (double) std::abs (stereo[0].getSample (0, n) - stereo[0].getSample (1, n)));
        ASSERT_FLOAT_EQ (stereo[1].getSample (0, n), -0.6f);
        ASSERT_FLOAT_EQ (monoUp[1].getSample (0, n), 0.6f);
    }
    // Without this, a processor that ignored its modulation would pass the audio comparisons
    // above.
    EXPECT_GT (difference, 0.01) << "the two sides are swept apart";
}

TEST (OptoPhasePorts, ModulationInputIsClippedWhileProcessingAndPassedUnclippedWhileBypassed)
{
    const auto noise = seededNoise (2048);
    for (auto [m, clipped] : { std::pair { 1.5f, 1.0f }, std::pair { -3.0f, -1.0f } })
    {
        SCOPED_TRACE (m);
        ProcessorBench over ("Dozu Zodiv", 48000.0, 512);
        ProcessorBench atLimit ("Dozu Zodiv", 48000.0, 512);
        const auto outputs = over.run (makeSignals (noise, m));
        // A second fresh bench gets the value already clipped. Both start from the same state, so
        // the outputs can be compared for exact equality.
        const auto reference = atLimit.run (makeSignals (noise, clipped));
        for (int n = 0; n < outputs[1].getNumSamples(); ++n)
        {
            ASSERT_EQ (outputs[1].getSample (0, n), clipped);
            ASSERT_EQ (outputs[0].getSample (0, n), reference[0].getSample (0, n));
        }

        // The same bench goes on after its processed run, so the loop below also requires bypass
        // to be exact from the first sample, with no fade.
        over.setBypassed (true);
        const auto bypassed = over.run (makeSignals (noise, m));
        for (int n = 0; n < bypassed[1].getNumSamples(); ++n)
        {
            ASSERT_EQ (bypassed[1].getSample (0, n), m);
            ASSERT_EQ (bypassed[0].getSample (0, n), noise[(size_t) n]);
        }
    }
}

/** The triangle through the cell: one period of the modulation output per period of "rate". */
TEST (OptoPhasePorts, ModulationOutputPeriodFollowsTheRate)
{
    struct Case
    {
        float rateHz;
        double sampleRate;
    };
    for (const auto& c : { Case { 1.0f, 48000.0 }, Case { 4.0f, 44100.0 }, Case { 10.0f, 96000.0 }, Case { 0.3f, 48000.0 } })
    {
        SCOPED_TRACE (testing::Message() << c.rateHz << " Hz at " << c.sampleRate);
        ProcessorBench bench ("Dozu Zodiv", c.sampleRate, 512);
        // With no cable on input 1 the processor's own sweep drives the cell.
        bench.setInputConnected (1, false);
        bench.setParameter ("rate", c.rateHz);

        const auto period = c.sampleRate / (double) c.rateHz;
        // Dropping the first period below leaves about 3.5, enough for the three upward crossings
        // that are required.
        const auto numSamples = (int) (4.5 * period);
        const auto outputs = bench.run (makeSignals (std::vector<float> ((size_t) numSamples, 0.0f), 0.0f));
        const auto lfo = channelOf (outputs[1], 0, (int) period); // past the cell's first rise

        const auto [low, high] = std::minmax_element (lfo.begin(), lfo.end());
        EXPECT_GT (*high - *low, 1.0f) << "the cell lags the faster sweeps but follows them";
        EXPECT_LE (*high, 1.0f);
        EXPECT_GE (*low, -1.0f);

        // The level is the middle of the measured swing, not 0, because the cell's lag can shift
        // and shrink the sweep.
        const auto crossings = upwardCrossings (lfo, 0.5f * (*low + *high));
        ASSERT_GE (crossings.size(), 3u);
        // Averaging over all whole periods between the first and last crossing spreads the error
        // of a single crossing.
        const auto measured = (crossings.back() - crossings.front()) / (double) (crossings.size() - 1);
        EXPECT_NEAR (measured, period, 1.0e-3 * period);
    }
}

TEST (OptoPhasePorts, WithoutAudioInputTheAudioOutputIsOneSilentChannelAndTheLfoRuns)
{
    ProcessorBench bench ("Dozu Zodiv", 48000.0, 512);
    bench.setInputConnected (0, false);
    bench.setInputConnected (1, false);
    bench.setParameter ("rate", 2.0f);
    const auto outputs = bench.run (makeSignals (std::vector<float> (48000, 0.0f), 0.0f));
    ASSERT_EQ (outputs[0].getNumChannels(), 1);
    EXPECT_EQ (outputs[0].getMagnitude (0, 0, outputs[0].getNumSamples()), 0.0f);
    // The last 24000 samples span half a second, one full period at 2 Hz, so the peak is inside
    // whatever the phase.
    EXPECT_GT (outputs[1].getMagnitude (0, 24000, 24000), 0.8f);
}

/** At 22.05 kHz the 12.7 kHz low-pass would be unstable: it is left out, and the output stays bounded. */
TEST (OptoPhasePorts, LoudNoiseAtLowRatesStaysFiniteAndBounded)
{
    for (auto rate : { 22050.0, 24000.0, 44100.0 })
    {
        SCOPED_TRACE (rate);
        ProcessorBench bench ("Dozu Zodiv", rate, 512);
        bench.setInputConnected (1, false);
        // A demanding setting: eight stages, the lowest feedback resistance (20 kOhm), the widest
        // cell range and a 10 Hz sweep, with noise peaking at 4 instead of the usual 0.5.
        bench.setParameter ("stages", 3.0f);
        bench.setParameter ("feedback", 1.0f);
        bench.setParameter ("range", 1.0f);
        bench.setParameter ("rate", 10.0f);
        bench.setParameter ("stereo", 1.0f);
        const auto noise = seededNoise ((int) rate, 4.0f);
        const auto outputs = bench.run (makeSignals (noise, 0.0f));
        ASSERT_EQ (outputs[0].getNumChannels(), 2);
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < outputs[0].getNumSamples(); ++n)
            {
                const auto y = outputs[0].getSample (ch, n);
                ASSERT_TRUE (std::isfinite (y)) << n;
                ASSERT_LE (std::abs (y), 2.0f) << n; // the saturation's +-1, overshot at most by the high-pass
            }
        // Silence would satisfy the bounds above, so the second half must still carry signal.
        EXPECT_GT (outputs[0].getMagnitude (0, outputs[0].getNumSamples() / 2, outputs[0].getNumSamples() / 2), 0.1f);
    }
}
