/*
 * Tests Phaser4 against an analog model, across sample rates, through saved state and with extreme
 * inputs. Helpers build the two input ports, produce repeatable noise, measure one frequency of a
 * response and edit circuit values by name. An edit is only flagged on the netlist and reaches the
 * stages when the next block is processed, so tests of the sound process audio after editing.
 * Output 0 is the audio and output 1 the modulation.
 */
#include "ModulationTestSupport.h"

#include <thrum/processors/modulation/Phaser4.h>

#include <complex>
#include <optional>

using ferrox::test::ProcessorBench;
using ferrox::test::Signals;

namespace
{
constexpr double fs = 48000.0;

/** One channel of audio and, on input 1, one channel of a constant modulation. */
Signals makeSignals (const std::vector<float>& audio, float modulation = 0.0f)
{
    juce::AudioBuffer<float> in (1, (int) audio.size());
    for (int n = 0; n < (int) audio.size(); ++n)
        in.setSample (0, n, audio[(size_t) n]);
    juce::AudioBuffer<float> mod (1, (int) audio.size());
    for (int n = 0; n < mod.getNumSamples(); ++n)
        mod.setSample (0, n, modulation);
    // The position in the list is the port number: audio first, cable second. The cable buffer is
    // built even for benches whose input 1 is disconnected.
    return { in, mod };
}

std::vector<float> seededNoise (int numSamples, float peak = 0.5f)
{
    // The fixed seed makes every call with the same length and peak return the same samples.
    // nextFloat lies in 0..1 without 1, so the values span -peak up to just below +peak.
    juce::Random random (77);
    std::vector<float> x ((size_t) numSamples);
    for (auto& v : x)
        v = peak * (2.0f * random.nextFloat() - 1.0f);
    return x;
}

std::complex<double> dftAt (const float* x, int numSamples, double freqHz, double rate = fs)
{
    // A direct sum at one frequency, which need not fall on an FFT bin. It isn't normalised: for
    // an impulse response, dividing by the impulse's height gives the transfer function at freqHz.
    std::complex<double> sum;
    for (int n = 0; n < numSamples; ++n)
        sum += (double) x[n] * std::polar (1.0, -juce::MathConstants<double>::twoPi * freqHz * n / rate);
    return sum;
}

void editQuantity (BaseProcessor& proc, const std::string& name, float value)
{
    for (auto& quantity : proc.getNetlist()->quantities)
        if (quantity.name == name)
        {
            quantity.value = value;
            // Without the flag the new value would sit in the netlist with nothing to announce
            // that the stages must take it over.
            quantity.needsUpdate = true;
            return;
        }
    // Not fatal: the calling test goes on with the old value, and this message explains the
    // mismatches that follow.
    ADD_FAILURE() << "no quantity " << name;
}
} // namespace

TEST (Phaser4, StaticStagesMatchFourAnalogAllPassesThroughTheBilinearTransformAtEveryRate)
{
    // A constant cable holds cv = 0.5 + 0.45 m: four stages with tau = R C cv, pre-warped at 1 / (R C).
    // The top of the sweep at the highest rates puts the stages' coincident poles closest to z = 1.
    struct Case
    {
        double rate;
        float R;
        float C;
        float modulation;
    };
    for (const auto& c : { Case { fs, 24000.0f, 4.7e-8f, 0.0f }, Case { fs, 10000.0f, 2.2e-8f, 0.0f }, Case { 384000.0, 24000.0f, 4.7e-8f, 0.0f },
                           Case { 768000.0, 24000.0f, 4.7e-8f, 1.0f }, Case { 768000.0, 40000.0f, 8.0e-8f, 1.0f } })
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, R " << c.R << " C " << c.C << " cable " << c.modulation);
        ProcessorBench bench ("Phaser4", c.rate, 512);
        // With no feedback and a fully wet mix, the output is the bare chain of four stages, the
        // only part the formula below describes.
        bench.setParameter ("feedback", 0.0f);
        bench.setParameter ("mix", 1.0f);
        editQuantity (bench.processor(), "R6", c.R);
        editQuantity (bench.processor(), "C1", c.C);
        bench.prepare (c.rate, 512); // the smoothers jump to the new values
        bench.process (makeSignals (std::vector<float> (512, 0.0f), c.modulation)); // runs the setters

        // 0.35 s must hold the whole decay, as a cut tail would distort the measured response. The
        // slowest case has tau = 0.95 x 40000 x 8e-8 = 3.04 ms, so the window spans about 115 time
        // constants.
        const auto length = (int) std::lround (0.35 * c.rate);
        constexpr float amplitude = 1.0e-4f; // the saturation is linear to well below 1e-8 here
        std::vector<float> impulse ((size_t) length, 0.0f);
        impulse[0] = amplitude;
        const auto out = bench.run (makeSignals (impulse, c.modulation))[0];

        const auto omega0 = 1.0 / ((double) c.R * (double) c.C);
        // The pre-warped bilinear constant, which makes the digital and analog responses agree
        // exactly at omega0. With R = 24000 and C = 4.7e-8, omega0 is about 887 rad/s, and K comes
        // out close to 2 x rate.
        const auto K = omega0 / std::tan (omega0 / (2.0 * c.rate));
        // With no modulation cv is 0.5, so R C = 1.128 ms becomes tau = 0.564 ms, a stage corner
        // near 282 Hz.
        const auto tau = (0.5 + 0.45 * c.modulation) * (double) c.R * (double) c.C;
        for (const auto f : { 50.0, 200.0, 1000.0, 3000.0, 12000.0 })
        {
            // The analog frequency that the bilinear transform maps onto the digital frequency f;
            // the expected value has to be taken here, not at 2 pi f.
            const std::complex<double> s { 0.0, K * std::tan (juce::MathConstants<double>::pi * f / c.rate) };
            const auto expected = std::pow ((s * tau - 1.0) / (s * tau + 1.0), 4);
            const auto measured = dftAt (out.getReadPointer (0), length, f, c.rate) / (double) amplitude;
            // The angle of the quotient, not a difference of two angles, which could be off by 2
            // pi where the phase wraps.
            EXPECT_NEAR (std::arg (measured / expected), 0.0, 1.0e-3) << f << " Hz";
            EXPECT_NEAR (std::abs (measured), 1.0, 1.0e-3) << f << " Hz";
        }
    }
}

TEST (Phaser4, StaysStableAndKeepsItsLevelAtEveryRate)
{
    // Noise through a sweeping phaser, with no feedback, the default feedback and a
    // slow, deep program with strong feedback, from 44.1 kHz to 16 times 48 kHz:
    // every rate plays the same sound (the noise band-limited alike), so its RMS
    // matches the one at 48 kHz (a section grown unstable saturates far above it).
    struct Setting
    {
        const char* name;
        float rate;
        float feedback;
        float mix;
        float fbStage;
    };
    for (const auto& setting : { Setting { "no feedback", 1.0f, 0.0f, 1.0f, 0.0f }, Setting { "defaults", 1.0f, 0.6f, 0.5f, 0.0f },
                                 Setting { "slow, deep, 70 % feedback", 0.3f, 0.7f, 1.0f, 0.0f },
                                 Setting { "feedback into the 3rd stage", 1.0f, -0.9f, 1.0f, 1.0f },
                                 Setting { "feedback into the 4th stage", 1.0f, 0.9f, 1.0f, 2.0f } })
    {
        SCOPED_TRACE (setting.name);
        std::optional<double> reference;
        // 48 kHz has to stay first, because the first pass sets the reference level for the others
        // and compares with itself.
        for (const auto rate : { 48000.0, 44100.0, 96000.0, 192000.0, 384000.0, 768000.0 })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz");
            // The block lasts equally long at each rate: 512 samples at 48 kHz, 470 at 44.1 kHz,
            // 8192 at 768 kHz.
            const auto blockSize = (int) std::lround (512.0 * rate / fs);
            ProcessorBench bench ("Phaser4", rate, blockSize);
            bench.setInputConnected (1, false);
            bench.setParameter ("rate", setting.rate);
            bench.setParameter ("feedback", setting.feedback);
            bench.setParameter ("mix", setting.mix);
            bench.setParameter ("fb_stage", setting.fbStage);
            bench.prepare (rate, blockSize);

            // Noise low-passed at 2 kHz in continuous time: the same signal at every rate.
            const auto length = (int) std::lround (2.0 * rate);
            // The same seed at another rate doesn't give the same waveform, only the same
            // statistics below the low-pass, so levels are compared and not samples.
            juce::Random random (5);
            const auto smoothing = 1.0 - std::exp (-juce::MathConstants<double>::twoPi * 2000.0 / rate);
            // White noise of fixed power spreads up to Nyquist, so its density falls as the rate
            // rises. Scaling the amplitude by the square root restores it: 4 times at 768 kHz.
            const auto step = std::sqrt (rate / fs);
            std::vector<float> noise ((size_t) length);
            auto lowPassed = 0.0;
            for (auto& x : noise)
            {
                lowPassed += smoothing * (step * (2.0 * random.nextDouble() - 1.0) - lowPassed);
                x = (float) lowPassed;
            }

            const auto out = bench.run (makeSignals (noise))[0];
            auto energy = 0.0;
            for (int n = 0; n < length; ++n)
            {
                const auto y = out.getSample (0, n);
                // Checked before the sum, so a failure names the first bad sample instead of
                // ending as a NaN level.
                ASSERT_TRUE (std::isfinite (y)) << n;
                // The first quarter, 0.5 s, is left out of the level, so the start-up doesn't
                // count; the divisor below leaves out the same samples.
                if (n >= length / 4)
                    energy += (double) y * y;
            }
            const auto levelDb = 10.0 * std::log10 (energy / (length - length / 4));
            if (! reference.has_value())
                reference = levelDb;
            EXPECT_NEAR (levelDb, *reference, 0.5) << "level in dB against 48 kHz";
        }
    }
}

TEST (Phaser4, ChangingTheFeedbackStageKeepsEveryPairsState)
{
    // A constant cable makes the control the same in every block, whatever ran before.
    const auto noise = seededNoise (4 * 256);
    const auto block = [&] (int b) { return makeSignals (std::vector<float> (noise.begin() + b * 256, noise.begin() + (b + 1) * 256), 0.3f); };

    // The first bench switches stages, the second stays on the default stage, and the third begins
    // directly on the other stage.
    ProcessorBench switched ("Phaser4", fs, 256), steady ("Phaser4", fs, 256), fresh ("Phaser4", fs, 256);
    for (auto* b : { &switched, &steady })
        for (int i = 0; i < 2; ++i)
            b->process (block (i));

    switched.setParameter ("fb_stage", 1.0f);
    fresh.setParameter ("fb_stage", 1.0f);
    // Block 2 goes to the switched and fresh benches. Equal output to the last bit shows that the
    // first two blocks left no trace in the newly selected pair.
    switched.process (block (2));
    fresh.process (block (2));
    for (int n = 0; n < 256; ++n)
        ASSERT_EQ (switched.getOutput (0).getSample (0, n), fresh.getOutput (0).getSample (0, n)) << "a pair not used before starts at zero";

    switched.setParameter ("fb_stage", 0.0f);
    switched.process (block (3));
    // The steady bench goes from block 1 straight to block 3. It matches only if the first pair
    // stood still in the switched bench during block 2, neither advanced nor reset.
    steady.process (block (3));
    for (int n = 0; n < 256; ++n)
        ASSERT_EQ (switched.getOutput (0).getSample (0, n), steady.getOutput (0).getSample (0, n)) << "the first pair resumes where it stood";
}

TEST (Phaser4, VersionGateSetsMixFullyWetUpToAndIncluding120)
{
    struct Case
    {
        const char* version;
        float expectedMix;
    };
    // The same stored mix of 0.25 is loaded under each version: up to 1.2.0 it is replaced by 1,
    // from 1.2.1 it is kept. 1.1.9 also shows that a high last number doesn't outrank the middle
    // one.
    for (const auto& c : { Case { "1.0.1", 1.0f }, Case { "1.1.9", 1.0f }, Case { "1.2.0", 1.0f }, Case { "1.2.1", 0.25f }, Case { "1.3.0", 0.25f } })
    {
        SCOPED_TRACE (c.version);
        Phaser4 saved;
        modulation_test::setParameter (saved, "mix", 0.25f);
        Phaser4 restored;
        // The temporary returned by toXML owns the element and lives until the end of this
        // statement, so the raw pointer stays valid during the call.
        restored.fromXML (saved.toXML().get(), ferrox::Version::fromString (c.version), false);
        EXPECT_FLOAT_EQ (restored.getVTS().getRawParameterValue ("mix")->load(), c.expectedMix);
    }
}

TEST (Phaser4, NetlistValuesRoundTripAndAnEditReachesTheNextBlock)
{
    ProcessorBench bench ("Phaser4", fs, 256);
    auto& phaser = bench.processorAs<Phaser4>();
    const auto silence = makeSignals (std::vector<float> (256, 0.0f));

    editQuantity (phaser, "R6", 12000.0f);
    editQuantity (phaser, "C1", 2.2e-8f);
    EXPECT_EQ (phaser.getStages().R, 24000.0f) << "nothing changes before the next block";
    bench.process (silence);
    EXPECT_EQ (phaser.getStages().R, 12000.0f);
    EXPECT_EQ (phaser.getStages().C, 2.2e-8f);

    Phaser4 restored;
    restored.fromXML (phaser.toXML().get(), ferrox::Version (1, 3, 0), false);
    // No block has run on this instance, so loading must hand the values to the stages itself,
    // unlike an edit.
    EXPECT_EQ (restored.getStages().R, 12000.0f);
    EXPECT_EQ (restored.getStages().C, 2.2e-8f);

    // Damaged stored values are made safe before they reach the stages.
    struct Hostile
    {
        const char* text;
        float expectedR;
        float expectedC;
    };
    // The same text goes into R and C. "nan" falls back to the defaults, -5 lands on the lower
    // limits and 1e30 on the upper ones. The source phaser holds 12000 and 2.2e-8, so neither
    // fallback can be a leftover of its values.
    for (const auto& h : { Hostile { "nan", 24000.0f, 4.7e-8f }, Hostile { "-5", 100.0f, 1.0e-12f }, Hostile { "1e30", 40000.0f, 8.0e-8f } })
    {
        SCOPED_TRACE (h.text);
        auto xml = phaser.toXML();
        auto* elements = xml->getChildByName ("circuit_elements");
        ASSERT_NE (elements, nullptr);
        for (int i = 0; i < elements->getNumAttributes(); ++i)
            elements->setAttribute (elements->getAttributeName (i), h.text);
        Phaser4 damaged;
        damaged.fromXML (xml.get(), ferrox::Version (1, 3, 0), false);
        EXPECT_EQ (damaged.getStages().R, h.expectedR);
        EXPECT_EQ (damaged.getStages().C, h.expectedC);
    }
}

TEST (Phaser4, LfoStartsAtZeroAndFallsFromTheTopOfTheShapedTriangle)
{
    ProcessorBench bench ("Phaser4", fs, 512);
    bench.setInputConnected (1, false);
    bench.process (makeSignals (std::vector<float> (512, 0.0f)));
    const auto& lfo = bench.getOutput (1);
    ASSERT_EQ (lfo.getNumChannels(), 1);

    // The triangle starts at 0 and then falls from the top by 2 x 2 rate / fs a sample,
    // bent by the table 2 ((m + 1) / 2)^(1 / sqrt 2) - 1.
    const auto shaped = [] (double m) { return 2.0 * std::pow ((m + 1.0) / 2.0, 1.0 / std::sqrt (2.0)) - 1.0; };
    const auto delta = 2.0 * 1.0 / fs;
    EXPECT_NEAR (lfo.getSample (0, 0), shaped (0.0), 1.0e-4);
    // Sample 1 sits at 1 - delta and each later one is 2 delta lower; at n = 511 the unshaped
    // triangle is still near 0.957.
    for (int n = 1; n < 512; ++n)
        ASSERT_NEAR (lfo.getSample (0, n), shaped (1.0 - (2 * n - 1) * delta), 2.0e-3) << n;

    // Without audio the modulation output still carries the LFO.
    bench.setInputConnected (0, false);
    bench.process (makeSignals (std::vector<float> (512, 0.0f)));
    EXPECT_GT (bench.getOutput (1).getMagnitude (0, 0, 512), 0.9f);
    EXPECT_EQ (bench.getOutput (0).getMagnitude (0, 512), 0.0f);
}

TEST (Phaser4, ExtremeCablesAndComponentsKeepTheOutputFinite)
{
    // A cable far below -1 at full depth, and corners beyond the Nyquist frequency.
    struct Case
    {
        float modulation;
        float R;
        float C;
    };
    // Put into cv = 0.5 + 0.45 m, the cables -10 and -1.2 would give -4 and -0.04, a negative time
    // constant. The tiny capacitor gives 1 / (2 pi R C) of about 6.6 MHz with 24000 ohms, far
    // above the 24 kHz Nyquist limit.
    for (const auto& c : { Case { -10.0f, 24000.0f, 4.7e-8f }, Case { -1.2f, 24000.0f, 4.7e-8f }, Case { 0.0f, 24000.0f, 1.0e-12f },
                           Case { 0.0f, 100.0f, 1.0e-12f } })
    {
        SCOPED_TRACE (testing::Message() << c.modulation << " " << c.R << " " << c.C);
        ProcessorBench bench ("Phaser4", fs, 512);
        editQuantity (bench.processor(), "R6", c.R);
        editQuantity (bench.processor(), "C1", c.C);
        const auto noise = seededNoise (9600);
        const auto out = bench.run (makeSignals (noise, c.modulation))[0];
        // The noise peaks at 0.5, so the bound of 10 leaves room for resonance but catches a
        // growing oscillation before it overflows.
        for (int n = 0; n < out.getNumSamples(); ++n)
            ASSERT_TRUE (std::isfinite (out.getSample (0, n)) && std::abs (out.getSample (0, n)) < 10.0f) << n;
    }
}
