/*
 * Checks a passive tone-stack filter twice over: its designed biquad coefficients directly, then
 * the audio, netlist and stored state of the whole processor. Expected gains come from the
 * analogue transfer function, evaluated at the frequency that the bilinear transform maps the
 * digital one to, so frequency warping is not counted as an error. Coefficients are evaluated on
 * the unit circle, while the processor is measured by playing a sine and fitting the settled end.
 * Component values are mostly read from the processor's own table, so those tests check the design
 * against the table, not the table itself.
 */
#include <gtest/gtest.h>

#include <thrum/processors/tone/BigMuffTone.h>

#include <dsp/SineFit.h>
#include <support/ProcessorBench.h>

#include <BinaryData.h>

#include <complex>

namespace
{
using ferrox::test::setParameter;
using ferrox::tone::MuffToneCoefficients;
using ferrox::tone::MuffToneComponents;

constexpr double fs = 48000.0;
constexpr int blockSize = 512;
const double pi = juce::MathConstants<double>::pi;

/** The passive stack's transfer function from its components, by nodal analysis of the two branches. */
std::complex<double> analogResponse (const MuffToneComponents& c, double tone, double mids, std::complex<double> s)
{
    // Low-pass R8 -> C8 and high-pass C9 -> (R5 + mids R_mids) both feed the tone pot's ends; the wiper divides.
    const auto R1 = (double) c.R8, C1 = (double) c.C8, C2 = (double) c.C9;
    // The mids control only adds series resistance to R5: with R5 = 7.7k, R_mids = 28.6k and mids
    // = 0.5, R2 is 22k.
    const auto R2 = (double) c.R5 + mids * (double) c.R_mids, RT = (double) c.R_tone;
    // The limits show the pot's effect: at s = 0 the ratio b / a is (R2 + (1 - tone) RT) / (R1 +
    // R2 + RT), and for very large s it tends to tone.
    const auto b = tone * RT * R1 * R2 * C1 * C2 * s * s + (RT + R1) * R2 * C2 * s + R2 + (1.0 - tone) * RT;
    // No term here contains tone, so the pot position moves the zeros and leaves the poles alone.
    const auto a = RT * R1 * R2 * C1 * C2 * s * s + ((R2 + RT) * R1 * C1 + (RT + R1) * R2 * C2) * s + R1 + R2 + RT;
    return b / a;
}

// Evaluates the biquad on the unit circle; the leading 1.0 in the denominator means the
// coefficients must already be normalised by a0.
std::complex<double> digitalResponse (const MuffToneCoefficients& k, double freqHz)
{
    // zi is one sample of delay, hence the negative angle; at fs / 2 it is -1.
    const auto zi = std::polar (1.0, -2.0 * pi * freqHz / fs);
    return ((double) k.b0 + (double) k.b1 * zi + (double) k.b2 * zi * zi) / (1.0 + (double) k.a1 * zi + (double) k.a2 * zi * zi);
}

/** The analogue frequency the pre-warped bilinear transform maps digital freqHz to. */
double warpedOmega (const MuffToneComponents& c, double mids, double freqHz)
{
    const auto R2 = (double) c.R5 + mids * (double) c.R_mids;
    // The natural frequency of the s-squared denominator. R2 = 22k, C9 = 4 nF, R8 = 39k and C8 =
    // 10 nF give about 5398 rad/s, or 859 Hz. It moves with mids but not with tone.
    const auto w0 = std::sqrt (1.0 / (R2 * (double) c.C9 * (double) c.R8 * (double) c.C8));
    // Using K instead of the plain 2 fs makes the mapping exact at w0: for freqHz = w0 / (2 pi)
    // the two tangents cancel and w0 itself is returned.
    const auto K = w0 / std::tan (w0 / (2.0 * fs));
    return K * std::tan (pi * freqHz / fs);
}

/** Plays a mono sine through the processor and fits its amplitude over the last 4800 samples. */
double playedGain (BigMuffTone& proc, double freqHz)
{
    // 10240 samples, of which the first 5440 are left out of the fit. They absorb the start-up
    // transient and whatever state an earlier call left, since the processor is not prepared again
    // between calls.
    const int numSamples = 20 * blockSize;
    const auto x = ferrox::test::makeSine (numSamples, freqHz / fs, 0.1);
    std::vector<float> y (x);
    for (int start = 0; start < numSamples; start += blockSize)
    {
        float* channels[] = { y.data() + start };
        // The buffer refers to y's memory without copying, so each block is processed in place and
        // y ends up holding the output.
        juce::AudioBuffer<float> block (channels, 1, blockSize);
        proc.processAudioBlock (block);
    }
    return ferrox::test::fitSine (y.data() + numSamples - 4800, 4800, freqHz / fs).amplitude / 0.1;
}

TEST (BigMuffTone, LayoutIdentityAndOptions)
{
    BigMuffTone proc;
    EXPECT_EQ (proc.getName(), "Muff Tone");
    EXPECT_EQ (proc.getCategory(), ProcessorCategory::Tone);
    auto* type = dynamic_cast<juce::AudioParameterChoice*> (proc.getVTS().getParameter ("type"));
    ASSERT_NE (type, nullptr);
    // The order matters as well as the names: other tests select sets by index, such as 0, 2 and
    // 6.
    EXPECT_EQ (type->choices,
               (juce::StringArray { "Triangle", "Ram's Head '73", "Ram's Head '75", "Russian", "Hoof Fuzz", "AMZ v1", "AMZ v2", "Supercollider",
                                    "Flat Mids", "Bump Mids", "Custom" }));
    EXPECT_EQ (type->getIndex(), 2);
    EXPECT_TRUE (proc.getPopupMenuParams().isEmpty());
    EXPECT_EQ (proc.getUIOptions().backgroundColour.getARGB(), 0xffa53a3au);
    EXPECT_EQ (proc.getUIOptions().powerColour.getARGB(), 0xff00e700u);
    EXPECT_EQ (proc.getUIOptions().description, "Emulation of the tone stage from various Big Muff-style pedals.");
    EXPECT_EQ (proc.getUIOptions().authors, juce::StringArray { "Ferrox Audio" });
}

/** Every fixed set's digital response equals the analogue stack's at the pre-warped frequency. */
TEST (BigMuffTone, DesignMatchesTheAnalogStackOfEveryFixedSet)
{
    // Stops before customIndex, whose components can be edited through the netlist.
    for (int index = 0; index < BigMuffTone::customIndex; ++index)
    {
        const auto& c = BigMuffTone::defaultComponents[(size_t) index];
        for (const double tone : { 0.0, 0.3, 0.5, 1.0 })
            for (const double mids : { 0.0, 0.5, 1.0 })
            {
                const auto k = ferrox::tone::designMuffToneStack (c, (float) tone, (float) mids, (float) fs);
                for (const double f : { 40.0, 300.0, 1000.0, 4000.0, 15000.0 })
                {
                    const auto expected = std::abs (analogResponse (c, tone, mids, { 0.0, warpedOmega (c, mids, f) }));
                    // The absolute part keeps the limit usable where the response nears zero, as
                    // at tone 0 and high frequencies; at an expected 0.5 the total allowance is
                    // 7.0e-4.
                    EXPECT_NEAR (std::abs (digitalResponse (k, f)), expected, 2.0e-4 + 1.0e-3 * expected)
                        << c.name << " tone " << tone << " mids " << mids << " at " << f << " Hz";
                }
            }
    }
}

/** Tone 0 keeps only the low-pass branch (nothing at Nyquist), tone 1 only the high-pass branch (unity at Nyquist, R2 / (R1 + R2 + RT) at DC). */
TEST (BigMuffTone, ToneEndsAreThePureBranches)
{
    for (const auto& c : BigMuffTone::defaultComponents)
    {
        const auto lowPass = ferrox::tone::designMuffToneStack (c, 0.0f, 0.5f, (float) fs);
        EXPECT_NEAR (std::abs (digitalResponse (lowPass, fs / 2.0)), 0.0, 1.0e-4) << c.name;
        // The lower resistance at mids 0.5, matching the 0.5f given to both designs. With R2 =
        // 22k, R8 = 39k and a 100k pot, the DC gains are 122 / 161 = 0.758 at tone 0 and 22 / 161
        // = 0.137 at tone 1.
        const auto R2 = c.R5 + 0.5 * c.R_mids;
        EXPECT_NEAR (std::abs (digitalResponse (lowPass, 0.0)), (R2 + c.R_tone) / (c.R8 + R2 + c.R_tone), 1.0e-4) << c.name;

        const auto highPass = ferrox::tone::designMuffToneStack (c, 1.0f, 0.5f, (float) fs);
        EXPECT_NEAR (std::abs (digitalResponse (highPass, fs / 2.0)), 1.0, 1.0e-3) << c.name;
        EXPECT_NEAR (std::abs (digitalResponse (highPass, 0.0)), R2 / (c.R8 + R2 + c.R_tone), 1.0e-4) << c.name;
    }
    // Pinned as a literal because the formulas above read the same table and would follow a
    // changed pot value without failing.
    EXPECT_EQ (BigMuffTone::defaultComponents[6].R_tone, 250000.0f);
}

/** Through the processor: the stack's response times the fixed +6 dB. */
TEST (BigMuffTone, PlaysTheChosenSetWithItsFixedGain)
{
    struct Case
    {
        int type;
        float tone, mids;
    };
    for (const auto& c : { Case { 2, 0.5f, 0.5f }, Case { 0, 0.2f, 0.9f }, Case { 6, 0.8f, 0.1f } })
    {
        BigMuffTone proc;
        setParameter (proc, "type", (float) c.type);
        setParameter (proc, "tone", c.tone);
        setParameter (proc, "mids", c.mids);
        proc.prepareProcessing (fs, blockSize);
        const auto& set = BigMuffTone::defaultComponents[(size_t) c.type];
        for (const double f : { 200.0, 1000.0, 5000.0 })
        {
            const auto expected = BigMuffTone::outputGain * std::abs (analogResponse (set, c.tone, c.mids, { 0.0, warpedOmega (set, c.mids, f) }));
            EXPECT_NEAR (playedGain (proc, f), expected, 2.0e-3 * expected) << set.name << " at " << f << " Hz";
        }
    }
}

// Pins the netlist's order, defaults and limits. The order is a contract for the tests below,
// which address quantities by position.
TEST (BigMuffTone, NetlistOrderDefaultsLimitsAndNote)
{
    BigMuffTone proc;
    auto* netlist = proc.getNetlist();
    ASSERT_NE (netlist, nullptr);
    EXPECT_EQ (netlist->schematicSVG, BinaryData::muff_tone_schematic_svg);
    EXPECT_EQ (netlist->schematicSVGSize, BinaryData::muff_tone_schematic_svgSize);
    EXPECT_EQ (netlist->extraNote, "To activate the netlist circuit quantities, choose the \"Custom\" option for the \"Type\" parameter.");
    EXPECT_EQ (netlist->extraNote.size(), 96u);

    using Type = netlist::CircuitQuantity::Type;
    struct Row
    {
        const char* name;
        float value, minValue, maxValue;
        Type type;
    };
    const Row rows[] = {
        { "R5", 7700.0f, 100.0f, 2.0e6f, Type::Resistance },   { "R_mids", 28600.0f, 100.0f, 2.0e6f, Type::Resistance },
        { "R8", 39000.0f, 100.0f, 2.0e6f, Type::Resistance },  { "R_tone", 100000.0f, 100.0f, 2.0e6f, Type::Resistance },
        { "C8", 1e-8f, 2.5e-11f, 0.001f, Type::Capacitance }, { "C9", 4e-9f, 2.5e-11f, 0.001f, Type::Capacitance },
    };
    // Must be an ASSERT: the loop indexes quantities by the row count and would run past the end
    // of a shorter list.
    ASSERT_EQ (netlist->quantities.size(), std::size (rows));
    for (size_t i = 0; i < std::size (rows); ++i)
    {
        const auto& q = netlist->quantities[i];
        EXPECT_EQ (q.name, rows[i].name);
        EXPECT_EQ (q.defaultValue, rows[i].value) << rows[i].name;
        // A fresh processor's live value must equal its default, before any edit or restore.
        EXPECT_EQ (q.value.load(), rows[i].value) << rows[i].name;
        EXPECT_EQ (q.minValue, rows[i].minValue) << rows[i].name;
        EXPECT_EQ (q.maxValue, rows[i].maxValue) << rows[i].name;
        EXPECT_EQ (q.type, rows[i].type) << rows[i].name;
    }
}

/** An edited value changes the "Custom" set only: inaudible under another type, heard once "Custom" is chosen. */
TEST (BigMuffTone, NetlistEditIsHeardOnlyWithTheCustomType)
{
    BigMuffTone edited, reference;
    edited.prepareProcessing (fs, blockSize);
    reference.prepareProcessing (fs, blockSize);

    auto& r8 = edited.getNetlist()->quantities[2];
    ASSERT_EQ (r8.name, "R8");
    r8.value.store (150000.0f);
    // Raised after the value is stored, so that code reacting to the flag finds the new
    // resistance.
    r8.needsUpdate.store (true);

    // Exact equality is possible because both processors run the same default type on the same
    // sine; any leak of the edit into set 2 would show.
    EXPECT_EQ (playedGain (edited, 1000.0), playedGain (reference, 1000.0));
    EXPECT_EQ (edited.getComponents (BigMuffTone::customIndex).R8, 150000.0f);
    EXPECT_EQ (edited.getComponents (2).R8, 39000.0f);

    // The type changes without another prepareProcessing, so the switch has to take effect while
    // running, within the samples playedGain skips.
    setParameter (edited, "type", (float) BigMuffTone::customIndex);
    // The unedited custom set equals set 2, so the expected circuit is that set with only R8
    // replaced; tone and mids are still at their 0.5 defaults.
    auto custom = BigMuffTone::defaultComponents[2];
    custom.R8 = 150000.0f;
    const auto expected = BigMuffTone::outputGain * std::abs (analogResponse (custom, 0.5, 0.5, { 0.0, warpedOmega (custom, 0.5, 1000.0) }));
    EXPECT_NEAR (playedGain (edited, 1000.0), expected, 2.0e-3 * expected);
    // Guards against an empty pass: the edit must move the gain by more than 5 %, far beyond the
    // 0.2 % tolerance above.
    EXPECT_GT (std::abs (playedGain (reference, 1000.0) - expected), 0.05 * expected);
}

/** Stored values come back into the "Custom" set; damaged ones are made safe, so no zero capacitance reaches the design. */
TEST (BigMuffTone, CircuitElementsRoundTripAndDamagedValuesAreMadeSafe)
{
    BigMuffTone source;
    // Listed in netlist order: R5, R_mids, R8, R_tone, C8, C9. Each differs from its default, so a
    // value that was not restored is noticed.
    const float values[] = { 3300.0f, 50000.0f, 22000.0f, 250000.0f, 6.8e-9f, 1.2e-8f };
    for (size_t i = 0; i < std::size (values); ++i)
        source.getNetlist()->quantities[i].value.store (values[i]);
    auto xml = source.toXML();

    BigMuffTone restored;
    restored.fromXML (xml.get(), ferrox::Version ("1.1.0"), false);
    // Read without preparing or playing, so restoring alone must bring the custom set up to date.
    const auto& c = restored.getComponents (BigMuffTone::customIndex);
    EXPECT_EQ (c.R5, values[0]);
    EXPECT_EQ (c.R_mids, values[1]);
    EXPECT_EQ (c.R8, values[2]);
    EXPECT_EQ (c.R_tone, values[3]);
    EXPECT_EQ (c.C8, values[4]);
    EXPECT_EQ (c.C9, values[5]);

    auto* circuit = xml->getChildByName ("circuit_elements");
    ASSERT_NE (circuit, nullptr);
    // Edits the same XML tree in place, after the intact restore above has finished with it.
    circuit->setAttribute ("C8", "0");
    circuit->setAttribute ("C9", "nan");
    circuit->setAttribute ("R8", "-1e30");
    BigMuffTone damaged;
    damaged.fromXML (xml.get(), ferrox::Version ("1.1.0"), false);
    const auto& d = damaged.getComponents (BigMuffTone::customIndex);
    EXPECT_EQ (d.C8, 2.5e-11f);
    // Out-of-range numbers land on the lower limit, but NaN has no nearest limit, so C9 comes out
    // at its default.
    EXPECT_EQ (d.C9, 4e-9f);
    EXPECT_EQ (d.R8, 100.0f);

    setParameter (damaged, "type", (float) BigMuffTone::customIndex);
    damaged.prepareProcessing (fs, blockSize);
    EXPECT_TRUE (std::isfinite (playedGain (damaged, 1000.0)));
}
} // namespace
