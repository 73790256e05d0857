// The traditional gain stage of the Vavezud: the op-amp stage against its
// analogue network, the gain pot's three places, the output bounds, and the
// netlist: which elements each quantity sets, and from when.

#include <gtest/gtest.h>

#include <thrum/processors/drive/Vavezud.h>

#include "DiodeCircuitChecks.h"

#include <complex>
#include <map>
#include <set>
#include <string>

namespace
{
using namespace ferrox::drive::gain_stage;
using cd = std::complex<double>;

// Horner's form, highest power first, which is the order of the prototype's coefficients: { 2, 3,
// 4 } at x = j gives -2 + 3j + 4 = 2 + 3j.
cd evalPoly (const double (&c)[3], cd x) { return (c[0] * x + c[1]) * x + c[2]; }

/** The biquad's response at one frequency. */
cd biquadResponse (const AmpStage& amp, double freqHz)
{
    const auto zInv = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * freqHz / amp.fs);
    const auto num = (double) amp.b0 + (double) amp.b1 * zInv + (double) amp.b2 * zInv * zInv;
    // The leading coefficient is taken as 1, so the stage must store its coefficients already
    // divided by it, with a1 and a2 signed as they stand in the denominator.
    const auto den = 1.0 + (double) amp.a1 * zInv + (double) amp.a2 * zInv * zInv;
    return num / den;
}

TEST (VavezudCircuit, AmpStageMatchesItsOpAmpNetworkThroughTheWarpedBilinearTransform)
{
    for (const auto fs : { 48000.0f, 96000.0f })
    {
        for (const auto g : { 0.0f, 0.25f, 0.75f, 1.0f })
        {
            AmpStage amp;
            amp.prepare (fs, 512);
            // Rg falls as the gain rises: at 0 the whole pot stands in series with R10, at 1 only
            // R10 is left.
            const auto Rg = (1.0f - g) * gainPotOhms + amp.R10;
            amp.calcCoefficients (Rg);
            const auto proto = amp.prototype (Rg);

            // The constant the transform used: 2 fs, or warped at the resonance for complex poles.
            const auto A2 = proto.denominator[0], f = proto.denominator[1], e = proto.denominator[2];
            auto K = 2.0 * fs;
            // A negative discriminant means complex poles, and w is their imaginary part in rad/s.
            // With K = w / tan (w / (2 fs)) the digital and analogue axes meet exactly at w; for w
            // / (2 fs) = 0.5 that is about 0.915 times the plain 2 fs. The choice must match the
            // stage's own, or the two responses would be compared at shifted frequencies.
            if (f * f - 4.0 * A2 * e < 0.0)
            {
                const auto w = std::sqrt (4.0 * A2 * e - f * f) / (2.0 * A2);
                K = w / std::tan (w / (2.0 * fs));
            }

            for (const auto freq : { 50.0, 300.0, 1000.0, 4000.0, 12000.0 })
            {
                // With K = 96000 at 48 kHz, 12 kHz lands on 96000 rad/s and not on 2 pi f, about
                // 75398, so the prototype has to be read at the warped point.
                const auto warped = K * std::tan (juce::MathConstants<double>::pi * freq / fs);
                const auto s = cd (0.0, warped);
                const auto analogue = evalPoly (proto.numerator, s) / evalPoly (proto.denominator, s);
                const auto digital = biquadResponse (amp, freq);
                EXPECT_NEAR (std::abs (digital) / std::abs (analogue), 1.0, 2.0e-3) << "fs " << fs << " g " << g << " f " << freq;
                // The angle of the quotient, not a difference of two angles, which could jump by 2
                // pi where one has wrapped and the other has not.
                EXPECT_NEAR (std::arg (digital / analogue), 0.0, 2.0e-3) << "fs " << fs << " g " << g << " f " << freq;
            }

            // At DC the stage is the non-inverting gain 1 + R12 / (Rg + R11).
            EXPECT_NEAR (std::abs (biquadResponse (amp, 0.0)), 1.0 + amp.R12 / (Rg + amp.R11), 1.0e-3 * (1.0 + amp.R12 / (Rg + amp.R11)));
        }
    }
}

TEST (VavezudCircuit, GainMovesThePotInAllThreePlacesOverFiftyMilliseconds)
{
    GainStageCircuit circuit;
    constexpr float fs = 48000.0f;
    circuit.prepare (fs, 512);

    juce::AudioBuffer<float> block (2, 512);
    // The block is cleared each time because process() writes its output into it; the input stays
    // silent, as only the resistances matter here.
    const auto run = [&] (float g, int numBlocks) {
        for (int b = 0; b < numBlocks; ++b)
        {
            block.clear();
            circuit.process (block, g);
        }
    };

    run (0.0f, 1);
    EXPECT_TRUE (circuit.ampStage.RgSmoother.isRamping()); // from the default 0.5
    run (0.0f, 5); // 0.05 s = 2400 samples: done after five blocks
    EXPECT_FALSE (circuit.ampStage.RgSmoother.isRamping());
    for (int ch = 0; ch < 2; ++ch)
    {
        // Rpre may reach exactly 0, but the two sides of the pot in the feed-forward network stop
        // at 1 Ohm.
        EXPECT_FLOAT_EQ (circuit.preAmps[(size_t) ch].Rpre.wdf.R, 0.0f);
        EXPECT_FLOAT_EQ (circuit.feedForwards[(size_t) ch].Ra.wdf.R, 1.0f);
        EXPECT_FLOAT_EQ (circuit.feedForwards[(size_t) ch].Rb.wdf.R, gainPotOhms);
    }
    EXPECT_FLOAT_EQ (circuit.ampStage.RgSmoother.getCurrentValue(), gainPotOhms + circuit.ampStage.R10);

    // Four blocks are 2048 samples, 352 short of the ramp's end, so all three places must still be
    // moving.
    run (1.0f, 4);
    EXPECT_TRUE (circuit.preAmps[0].gainSmoother.isRamping());
    EXPECT_TRUE (circuit.feedForwards[0].gainSmoother.isRamping());
    EXPECT_TRUE (circuit.ampStage.RgSmoother.isRamping());
    run (1.0f, 2); // the ramp ends inside the fifth block; the sixth is constant
    EXPECT_FALSE (circuit.preAmps[0].gainSmoother.isRamping());
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_FLOAT_EQ (circuit.preAmps[(size_t) ch].Rpre.wdf.R, gainPotOhms);
        EXPECT_FLOAT_EQ (circuit.feedForwards[(size_t) ch].Ra.wdf.R, gainPotOhms);
        EXPECT_FLOAT_EQ (circuit.feedForwards[(size_t) ch].Rb.wdf.R, 1.0f);
    }
    // At full gain the pot has dropped out of Rg, the opposite of Rpre, which now holds all of it.
    EXPECT_NEAR (circuit.ampStage.RgSmoother.getCurrentValue(), circuit.ampStage.R10, 1.0e-2f);
}

TEST (VavezudCircuit, OutputStaysInsideTheSummingSwingAndSilenceStaysSilent)
{
    struct Torture
    {
        const char* name;
        float (*signal) (int n);
    };
    // The square holds each level for 37 samples and the impulses come every 997, neither of which
    // divides evenly into 256-sample blocks, so their edges fall at changing places in the block.
    // The alternating signal sits at half the sample rate.
    const Torture table[] = {
        { "full-scale sine", [] (int n) { return 4.5f * std::sin (0.05f * (float) n); } },
        { "square at the clip", [] (int n) { return (n / 37) % 2 == 0 ? 4.5f : -4.5f; } },
        { "positive DC", [] (int) { return 4.5f; } },
        { "negative DC", [] (int) { return -4.5f; } },
        { "impulses", [] (int n) { return n % 997 == 0 ? 4.5f : 0.0f; } },
        { "alternating", [] (int n) { return n % 2 == 0 ? 4.5f : -4.5f; } },
    };

    for (const auto& torture : table)
    {
        for (const auto g : { 0.0f, 0.5f, 1.0f })
        {
            // A new circuit for each pairing, so state left by one signal or gain cannot alter the
            // range of the next.
            GainStageCircuit circuit;
            circuit.prepare (48000.0f, 256);
            juce::AudioBuffer<float> block (2, 256);
            float lo = 0.0f, hi = 0.0f;
            // 200 blocks of 256 are 51200 samples, a little over one second, so the bounds are
            // checked during the gain ramp from 0.5 as well as after it.
            for (int b = 0; b < 200; ++b)
            {
                // The sample index runs on over the block edges. The second channel gets the
                // signal inverted, so each shape is tried in both polarities in one run.
                for (int ch = 0; ch < 2; ++ch)
                    for (int n = 0; n < 256; ++n)
                        block.setSample (ch, n, torture.signal (b * 256 + n) * (ch == 0 ? 1.0f : -1.0f));
                circuit.process (block, g);
                for (int ch = 0; ch < 2; ++ch)
                {
                    const auto range = block.findMinMax (ch, 0, 256);
                    // Must come before the range is updated: comparisons with NaN are false, so
                    // jmin and jmax would pass over it and leave lo and hi looking normal.
                    ASSERT_TRUE (std::isfinite (range.getStart()) && std::isfinite (range.getEnd())) << torture.name;
                    lo = juce::jmin (lo, range.getStart());
                    hi = juce::jmax (hi, range.getEnd());
                }
            }
            EXPECT_GE (lo, GainStageCircuit::outputLow) << torture.name << " g " << g;
            EXPECT_LE (hi, GainStageCircuit::outputHigh) << torture.name << " g " << g;
            EXPECT_GT (hi - lo, 0.01f) << torture.name << " g " << g; // it passes signal at all
        }
    }

    // The whole processor this time, input and output stages included, at its default settings.
    // The first block counts too, so prepareProcessing must leave no audible start-up transient
    // behind.
    Vavezud proc;
    proc.prepareProcessing (48000.0, 512);
    juce::AudioBuffer<float> silence (2, 512);
    for (int b = 0; b < 4; ++b)
    {
        silence.clear();
        proc.processAudio (silence);
        EXPECT_LT (silence.getMagnitude (0, 512), 1.0e-6f);
    }
}

/** The clipper's blocks solve its diode pair from a table: they follow the exact per-sample solve, limit included. */
TEST (VavezudCircuit, ClipperBlocksSolvedFromTheDiodeTableFollowTheExactSolve)
{
    // step() takes no limit, so the exact side clamps its input first, while processBlock() is
    // handed the same limit as an argument.
    constexpr auto limit = GainStageCircuit::ampClip;
    constexpr auto ohms = 47.0e3f; // the output current, compared as the voltage it gives across R16
    for (const auto level : { 0.05f, 3.0f }) // moderate, clipping and limited
        EXPECT_LT (ferrox::test::tableDeviation<DiodeClipperWDF> (
                       [] (DiodeClipperWDF& c) { c.prepare (48000.0f); },
                       [] (DiodeClipperWDF& c, float x) { return ohms * c.step (juce::jlimit (-limit, limit, x)); },
                       [] (DiodeClipperWDF& c, float* x, int n)
                       {
                           // Both sides need the same scaling by ohms. The bound of 2.0e-5 then
                           // reads as volts, which is about 4.3e-10 A of output current.
                           c.processBlock (x, n, limit);
                           juce::FloatVectorOperations::multiply (x, ohms, n);
                       },
                       0.0f,
                       level),
                   2.0e-5)
            << level;
}

//==============================================================================
/** Every value a netlist quantity may reach, by element, with the channel in the key ("0.R6"). */
std::map<std::string, double> fingerprint (Vavezud& proc)
{
    std::map<std::string, double> m;
    auto& gs = proc.getGainStage();
    for (int ch = 0; ch < 2; ++ch)
    {
        // Without the channel in the key the second channel would overwrite the first, and a
        // setter that missed one of them could go unnoticed.
        const auto key = [ch] (const char* name) { return std::to_string (ch) + "." + name; };
        auto& pre = gs.preAmps[(size_t) ch];
        m[key ("pre.R6")] = pre.R6.wdf.R;
        m[key ("pre.C5")] = pre.C5.wdf.R;
        m[key ("pre.R19")] = pre.R19.wdf.R;
        m[key ("pre.C16")] = pre.C16.wdf.R;
        m[key ("pre.R7")] = pre.R7.wdf.R;
        m[key ("pre.C3")] = pre.C3.wdf.R;
        m[key ("pre.Rpre")] = pre.Rpre.wdf.R;
        auto& clip = gs.clippers[(size_t) ch];
        m[key ("clip.C9")] = clip.C9.wdf.R;
        m[key ("clip.R13")] = clip.R13.wdf.R;
        m[key ("clip.C10")] = clip.C10.wdf.R;
        m[key ("clip.R16")] = clip.R16.wdf.R;
        auto& ff = gs.feedForwards[(size_t) ch];
        // R18 and C12 share one element, as do R15 and C11, R9 and C6, and R5 and C4, so in each
        // pair two quantities answer to one key.
        m[key ("ff.R18C12")] = ff.R18C12.wdf.R;
        m[key ("ff.R27k")] = ff.R27k.wdf.R;
        m[key ("ff.R15C11")] = ff.R15C11.wdf.R;
        m[key ("ff.R16")] = ff.R16.wdf.R;
        m[key ("ff.Ra")] = ff.Ra.wdf.R;
        m[key ("ff.Rb")] = ff.Rb.wdf.R;
        m[key ("ff.R9C6")] = ff.R9C6.wdf.R;
        m[key ("ff.R8")] = ff.R8.wdf.R;
        m[key ("ff.R5C4")] = ff.R5C4.wdf.R;
    }
    auto& amp = gs.ampStage;
    // Stored values and coefficients are both recorded, because the difference is part of the
    // test: the rows for R10 to R12, C7 and C8 leave out b0 and a1, so their setters may only
    // store. The input and summing rows list the coefficients, since those setters recompute at
    // once.
    m["amp.R10"] = amp.R10;
    m["amp.R11"] = amp.R11;
    m["amp.R12"] = amp.R12;
    m["amp.C7"] = amp.C7;
    m["amp.C8"] = amp.C8;
    m["amp.b0"] = amp.b0;
    m["amp.a1"] = amp.a1;
    m["sum.R20"] = gs.summing.R20;
    m["sum.C13"] = gs.summing.C13;
    m["sum.b0"] = gs.summing.filter.b0;
    m["sum.a1"] = gs.summing.filter.a1;
    auto& in = proc.getInputStage();
    m["in.R1"] = in.R1;
    m["in.R2"] = in.R2;
    m["in.C1"] = in.C1;
    m["in.b0"] = in.filter.b0;
    m["in.a1"] = in.filter.a1;
    return m;
}

// The comparison is exact, so a setter given the same value again must reproduce the same result
// to the last bit. at() throws on a missing key; both maps come from fingerprint(), which fills
// the same keys on each call.
std::set<std::string> changedKeys (const std::map<std::string, double>& before, const std::map<std::string, double>& after)
{
    std::set<std::string> changed;
    for (const auto& [key, value] : before)
        if (after.at (key) != value)
            changed.insert (key);
    return changed;
}

// One expected netlist entry. Its place in the table counts, since the test pairs rows with
// quantities by index.
struct QuantityRow
{
    const char* name;
    float defaultValue, minValue, maxValue;
    bool isCapacitance;
    std::set<std::string> elements; // "pre.", "clip." and "ff." keys stand for both channels
};

// Turns the short form into fingerprint keys: { "clip.R16", "ff.R16" } becomes four keys, two for
// each channel, while "sum.b0" passes through unchanged.
std::set<std::string> expand (const std::set<std::string>& elements)
{
    std::set<std::string> keys;
    for (const auto& e : elements)
    {
        // With a start position of 0, rfind can match only at the beginning, so this is a prefix
        // test.
        if (e.rfind ("pre.", 0) == 0 || e.rfind ("clip.", 0) == 0 || e.rfind ("ff.", 0) == 0)
        {
            keys.insert ("0." + e);
            keys.insert ("1." + e);
        }
        else
        {
            keys.insert (e);
        }
    }
    return keys;
}

const std::vector<QuantityRow>& quantityTable()
{
    static const std::vector<QuantityRow> rows {
        { "R1", 10.0e3f, 100.0f, 2.0e6f, false, { "in.R1", "in.b0", "in.a1" } },
        { "R2", 1.0e6f, 1.0e3f, 2.0e6f, false, { "in.R2", "in.b0", "in.a1" } },
        { "R5", 5.1e3f, 100.0f, 2.0e6f, false, { "ff.R5C4" } },
        { "R6", 10.0e3f, 100.0f, 2.0e6f, false, { "pre.R6" } },
        { "R7", 1.5e3f, 100.0f, 2.0e6f, false, { "pre.R7" } },
        { "R8", 1.5e3f, 100.0f, 2.0e6f, false, { "ff.R8" } },
        { "R9", 1.0e3f, 100.0f, 2.0e6f, false, { "ff.R9C6" } },
        { "R10", 2.0e3f, 100.0f, 2.0e6f, false, { "amp.R10" } },
        { "R11", 15.0e3f, 100.0f, 2.0e6f, false, { "amp.R11" } },
        { "R12", 422.0e3f, 100.0f, 2.0e6f, false, { "amp.R12" } },
        { "R13", 1.0e3f, 100.0f, 2.0e6f, false, { "clip.R13" } },
        { "R15", 22.0e3f, 100.0f, 2.0e6f, false, { "ff.R15C11" } },
        { "R16", 47.0e3f, 20.0e3f, 2.0e6f, false, { "clip.R16", "ff.R16" } },
        { "R18", 12.0e3f, 100.0f, 2.0e6f, false, { "ff.R18C12" } },
        { "R19", 15.0e3f, 1.0e3f, 2.0e6f, false, { "pre.R19" } },
        { "R20", 392.0e3f, 10.0e3f, 1.0e6f, false, { "sum.R20", "sum.b0", "sum.a1" } },
        { "C1", 100.0e-9f, 10.0e-12f, 0.1f, true, { "in.C1", "in.b0", "in.a1" } },
        { "C3", 100.0e-9f, 1.0e-9f, 0.1f, true, { "pre.C3" } },
        { "C4", 68.0e-9f, 1.0e-12f, 0.1f, true, { "ff.R5C4" } },
        { "C5", 68.0e-9f, 1.0e-12f, 0.1f, true, { "pre.C5" } },
        { "C6", 390.0e-9f, 1.0e-12f, 0.1f, true, { "ff.R9C6" } },
        { "C7", 82.0e-9f, 1.0e-12f, 0.1f, true, { "amp.C7" } },
        { "C8", 390.0e-12f, 1.0e-12f, 0.1f, true, { "amp.C8" } },
        { "C9", 1.0e-6f, 1.0e-12f, 1.0e-3f, true, { "clip.C9" } },
        { "C10", 1.0e-6f, 1.0e-12f, 0.1f, true, { "clip.C10" } },
        { "C11", 2.2e-9f, 1.0e-12f, 0.1f, true, { "ff.R15C11" } },
        { "C12", 27.0e-9f, 1.0e-12f, 0.1f, true, { "ff.R18C12" } },
        { "C13", 820.0e-12f, 1.0e-12f, 100.0e-9f, true, { "sum.C13", "sum.b0", "sum.a1" } },
        { "C16", 1.0e-6f, 1.0e-12f, 0.1f, true, { "pre.C16" } },
    };
    return rows;
}

TEST (VavezudCircuit, NetlistHoldsEveryQuantityInOrderAndEachSetsExactlyItsElements)
{
    Vavezud proc;
    proc.prepareProcessing (48000.0, 512);
    auto& quantities = proc.getNetlist()->quantities;
    const auto& rows = quantityTable();
    // Has to stop the test on a mismatch, because the loop indexes quantities by the number of
    // rows.
    ASSERT_EQ (quantities.size(), rows.size());

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        auto& q = quantities[i];
        SCOPED_TRACE (row.name);
        EXPECT_EQ (q.name, row.name);
        EXPECT_FLOAT_EQ (q.defaultValue, row.defaultValue);
        EXPECT_FLOAT_EQ (q.value.load(), row.defaultValue);
        EXPECT_FLOAT_EQ (q.minValue, row.minValue);
        EXPECT_FLOAT_EQ (q.maxValue, row.maxValue);
        EXPECT_EQ (q.type, row.isCapacitance ? netlist::CircuitQuantity::Type::Capacitance : netlist::CircuitQuantity::Type::Resistance);

        // The element already holds the default: setting it again changes nothing.
        auto before = fingerprint (proc);
        // Called directly, without the update flag or a block, so the change seen is the work of
        // this setter alone.
        q.setter (q);
        EXPECT_TRUE (changedKeys (before, fingerprint (proc)).empty());

        q.value.store (juce::jmin (q.maxValue, q.defaultValue * 2.0f));
        q.setter (q);
        // Set equality works both ways: an element that failed to move is caught, and so is one
        // that should have stayed put.
        EXPECT_EQ (changedKeys (before, fingerprint (proc)), expand (row.elements));

        // Going back to the default also keeps the rows independent, as the next fingerprint is
        // taken from this same processor.
        q.value.store (q.defaultValue);
        q.setter (q);
        EXPECT_TRUE (changedKeys (before, fingerprint (proc)).empty());
    }
}

TEST (VavezudCircuit, AmpStageValuesTakeEffectFromTheNextBlockAndR10WithTheGainRamp)
{
    Vavezud proc;
    proc.prepareProcessing (48000.0, 512);
    auto& amp = proc.getGainStage().ampStage;
    juce::AudioBuffer<float> block (2, 512);

    // Stores the value and raises the flag but leaves the setter to the block routine. An unknown
    // name changes nothing.
    const auto setQuantity = [&] (const std::string& name, float value) {
        for (auto& q : proc.getNetlist()->quantities)
            if (q.name == name)
            {
                q.value.store (value);
                q.needsUpdate.store (true);
            }
    };

    for (const auto* name : { "R11", "R12", "C7", "C8" })
    {
        SCOPED_TRACE (name);
        // Read anew for each name, because the earlier 1.5-fold values stay in place and have
        // already moved the coefficients.
        const auto b0 = amp.b0;
        for (auto& q : proc.getNetlist()->quantities)
            if (q.name == name)
            {
                q.value.store (q.defaultValue * 1.5f);
                q.setter (q);
            }
        EXPECT_EQ (amp.b0, b0); // stored only
        block.clear();
        proc.processAudio (block);
        EXPECT_NE (amp.b0, b0);
        // The gain stands still here, so the new coefficients cannot have come from a ramp: the
        // stage has to take up stored values even while Rg is constant.
        EXPECT_FALSE (amp.RgSmoother.isRamping());
    }

    // Through the block routine, as the netlist viewer's change arrives; R10 ramps in with the gain smoother.
    setQuantity ("R10", 20.0e3f);
    block.clear();
    proc.processAudioBlock (block);
    EXPECT_TRUE (amp.RgSmoother.isRamping());
    // With the block above this makes six, or 3072 samples, which carries the ramp past its 2400.
    for (int b = 0; b < 5; ++b)
    {
        block.clear();
        proc.processAudioBlock (block);
    }
    // At the default gain of 0.5, half the pot is in series with the new R10.
    EXPECT_NEAR (amp.RgSmoother.getCurrentValue(), 0.5f * gainPotOhms + 20.0e3f, 1.0f);
}

TEST (VavezudCircuit, HostileRestoredValuesAreMadeSafeAndTheOutputStaysFinite)
{
    Vavezud proc;
    auto xml = proc.toXML();
    auto* circuit = xml->getChildByName ("circuit_elements");
    ASSERT_NE (circuit, nullptr);
    // Zero, values beyond either limit, three that are not finite, and one so small that a float
    // holds it only as a denormal.
    const char* hostile[] = { "0", "-1e30", "1e38", "nan", "inf", "-inf", "1e-45" };
    size_t i = 0;
    // The 29 rows take the seven strings in turn: R1 gets 0, R2 gets -1e30, R5 gets 1e38, R6 gets
    // nan, and the last row, C16, gets 0 again.
    for (const auto& row : quantityTable())
        circuit->setAttribute (row.name, hostile[i++ % std::size (hostile)]);

    Vavezud restored;
    restored.fromXML (xml.get(), ferrox::Version ("1.0.9"), false);
    // Checked before prepareProcessing, so the restore itself must bring the values into range.
    for (const auto& q : restored.getNetlist()->quantities)
    {
        EXPECT_TRUE (std::isfinite (q.value.load())) << q.name;
        EXPECT_GE (q.value.load(), q.minValue) << q.name;
        EXPECT_LE (q.value.load(), q.maxValue) << q.name;
    }

    restored.prepareProcessing (48000.0, 512);
    juce::AudioBuffer<float> block (2, 512);
    // About half a second of a continuous sine, long enough for an unstable filter to run away
    // from its starting state.
    for (int b = 0; b < 50; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < 512; ++n)
                block.setSample (ch, n, 2.0f * std::sin (0.03f * (float) (b * 512 + n)));
        restored.processAudio (block);
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < 512; ++n)
                ASSERT_TRUE (std::isfinite (block.getSample (ch, n))) << "block " << b;
    }
}
} // namespace
