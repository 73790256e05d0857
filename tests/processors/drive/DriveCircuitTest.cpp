/*
 * Feeds drive-pedal circuit models test signals sample by sample and checks what comes out, and
 * also reads their internal port resistances and capacitor states. For the distortion tests each
 * circuit is wrapped in a float-to-float function, so a single measuring routine serves them all.
 * The other tests check control tapers, ramp lengths, netlist edits, schematics and bias points
 * against worked-out numbers. The circuits keep state from one sample to the next, so tests either
 * build a fresh one, let it settle, or preset its charges before measuring. The order of prepare
 * and the control setters matters where a control ramps.
 */
#include <gtest/gtest.h>

#include <functional>
#include <numeric>

#include <thrum/processors/drive/FlapjackWDF.h>
#include <thrum/processors/drive/KingOfToneOverdrive.h>
#include <thrum/processors/drive/MXRDistWDF.h>
#include <thrum/processors/drive/MouseDriveWDF.h>
#include <thrum/processors/tone/TubeScreamerToneWDF.h>
#include <thrum/processors/drive/TubeScreamerWDF.h>
#include <thrum/processors/drive/ZenDriveWDF.h>

#include <dsp/SineFit.h>

#include "DiodeCircuitChecks.h"

using namespace ferrox;
using namespace ferrox::drive;
using namespace ferrox::tone;

namespace
{
constexpr double fs = 48000.0;
// Frequency in cycles per sample: 1000 / 48000 = 1/48, so one period is exactly 48 samples.
constexpr double toneCycles = 1000.0 / fs;

/** A circuit under test: prepared at fs, set to a drive amount in 0..1, then fed sample by sample. */
struct DriveModel
{
    const char* name;
    // Each call builds a new circuit, and the returned function owns it through a shared_ptr.
    // Copies of that function therefore feed the same circuit and share its charges.
    std::function<std::function<float (float)> (float drive)> make;
};

/** Distortion of a steady 1 kHz sine: what the best-fitting sine leaves, relative to it, DC removed. */
double distortionOf (std::function<float (float)>& circuit, float amplitude)
{
    // The circuit comes in by reference with whatever charge earlier use left in it, so this half
    // second of silence also separates successive measurements on one circuit.
    for (int n = 0; n < 24000; ++n) // let the coupling capacitors settle
        circuit (0.0f);

    // Half a second of tone lets the circuit reach its steady state; the 4800 samples after it are
    // the ones measured.
    const auto input = test::makeSine (24000 + 4800, toneCycles, amplitude);
    std::vector<float> output (input.size());
    for (size_t n = 0; n < input.size(); ++n)
        output[n] = circuit (input[n]);

    // 4800 samples are exactly 100 periods of 48. With whole periods the mean is the true DC
    // offset, and no partial cycle leaks into the fit.
    std::vector<float> tail (output.end() - 4800, output.end());
    for (auto y : tail)
        EXPECT_TRUE (std::isfinite (y));

    // Some stages rest on a bias voltage rather than at zero. Left in, that offset would count as
    // residual and pass for distortion.
    const auto mean = std::accumulate (tail.begin(), tail.end(), 0.0) / (double) tail.size();
    for (auto& y : tail)
        y = (float) (y - mean);

    const auto fit = test::fitSine (tail.data(), (int) tail.size(), toneCycles);
    // Guards the division below: a nearly silent output would make the ratio meaningless. EXPECT
    // records the failure but lets the function go on and return.
    EXPECT_GT (fit.amplitude, 1.0e-3) << "the output must carry the tone";
    // Dividing by the fitted amplitude takes the output level out of the figure, so a louder
    // setting does not count as a more distorted one.
    return fit.residualRms / fit.amplitude;
}

// Each entry turns the common 0..1 drive amount into the quantity its own circuit expects, such as
// a resistance or a taper value, and hides differences in set-up order and in how samples are
// passed.
std::vector<DriveModel> driveModels()
{
    return {
        { "Tube Screamer", [] (float drive) {
             auto c = std::make_shared<TubeScreamerWDF>();
             c->prepare ((float) fs);
             c->setFeedbackResistance (TubeScreamerWDF::feedbackResistance (drive));
             // The same saturation current that diodeSaturationCurrent gives for index 0.
             c->setDiodeParameters (2.52e-9f, 1.0f);
             // The input is halved on the way in, so the test's 0.1 amplitude reaches the circuit
             // as 0.05.
             return std::function<float (float)> ([c] (float x) { return c->process (0.5f * x); });
         } },
        { "Distortion Plus", [] (float drive) {
             auto c = std::make_shared<MXRDistWDF>();
             c->prepare ((float) fs);
             c->setDistortion (drive);
             return std::function<float (float)> ([c] (float x) { return c->process (x); });
         } },
        { "Yen Drive", [] (float drive) {
             auto c = std::make_shared<ZenDriveWDF>();
             // Parameters go in before prepare so that the circuit starts settled on them; set
             // afterwards, they would start a ramp.
             c->setParameters (0.5f, ZenDriveWDF::gainAmount (drive));
             c->prepare (fs);
             return std::function<float (float)> ([c] (float x) {
                 auto y = 0.5f * x;
                 // processBlock works in place, so y carries the input in and the output back.
                 c->processBlock (&y, 1);
                 return y;
             });
         } },
        { "Mouse Drive", [] (float drive) {
             auto c = std::make_shared<MouseDriveWDF>();
             c->prepare ((float) fs);
             c->setDistortionResistance (MouseDriveWDF::distortionResistance (drive));
             return std::function<float (float)> ([c] (float x) { return c->process (x); });
         } },
        { "Flapjack", [] (float drive) {
             auto c = std::make_shared<FlapjackWDF>();
             c->prepare (fs);
             // The mode, 1, is passed to the taper here and again to process below; change both
             // together.
             c->setParameters (FlapjackWDF::driveTaper (drive, 1), 0.5f, 100.0f);
             return std::function<float (float)> ([c] (float x) { return c->process (x, 1); });
         } },
    };
}

TEST (DriveCircuits, SineStaysFiniteAndDistortsMoreWithGain)
{
    for (const auto& model : driveModels())
    {
        SCOPED_TRACE (model.name);
        // Separate circuits for the two settings, so no charge from the low-drive run reaches the
        // high-drive one.
        auto low = model.make (0.1f);
        auto high = model.make (0.9f);
        const auto lowDistortion = distortionOf (low, 0.1f);
        const auto highDistortion = distortionOf (high, 0.1f);
        EXPECT_GT (highDistortion, lowDistortion * 1.5);
        // The ratio above could be met by two tiny distortions, so this also asks for a residual
        // of at least 5 % of the tone.
        EXPECT_GT (highDistortion, 0.05) << "full gain must clip audibly";
    }
}

TEST (DriveCircuits, ToneKingStagesClipHarderWhenDrivenHarder)
{
    // These stages are compared by input level instead of by a drive setting. Both measurements in
    // a comparison use the same instance, and C++ does not fix which runs first; the silence at
    // the start of distortionOf keeps them apart.
    auto stage = std::make_shared<KingOfToneOverdrive>();
    stage->prepare ((float) fs);
    auto clipper = std::make_shared<KingOfToneClipper>();
    std::function<float (float)> overdrive = [stage] (float x) { return stage->process (x); };
    std::function<float (float)> clip = [clipper] (float x) { return clipper->process (x); };

    EXPECT_GT (distortionOf (overdrive, 0.5f), 2.0 * distortionOf (overdrive, 0.005f));
    EXPECT_GT (distortionOf (clip, 2.0f), 10.0 * distortionOf (clip, 0.05f));
}

TEST (DriveCircuits, ToneKingOverdriveRestsAtItsBias)
{
    KingOfToneOverdrive stage;
    stage.prepare ((float) fs);
    float y = 0.0f;
    // One second of silence, long enough for the output to reach its resting voltage, which is 4.5
    // V and not zero.
    for (int n = 0; n < 48000; ++n)
        y = stage.process (0.0f);
    EXPECT_NEAR (y, 4.5f, 0.1f);

    // The clipper's output opposes its input.
    KingOfToneClipper clipper;
    EXPECT_LT (clipper.process (0.2f), 0.0f);
    EXPECT_GT (clipper.process (-0.2f), 0.0f);
}

TEST (DriveCircuits, BlocksSolvedFromTheDiodeTableFollowTheExactSolve)
{
    for (const auto level : { 0.02f, 1.0f }) // moderate, clipping hard
    {
        SCOPED_TRACE (level);
        EXPECT_LT (test::tableDeviation<MXRDistWDF> (
                       [] (MXRDistWDF& c) { c.prepare ((float) fs); c.setDistortion (0.7f); },
                       [] (MXRDistWDF& c, float x) { return c.process (x); }, 0.0f, level),
                   2.0e-5)
            << "Distortion Plus";
        EXPECT_LT (test::tableDeviation<MouseDriveWDF> (
                       [] (MouseDriveWDF& c) { c.prepare ((float) fs); c.setDistortionResistance (MouseDriveWDF::distortionResistance (0.6f)); },
                       [] (MouseDriveWDF& c, float x) { return c.process (x); }, 0.0f, level),
                   2.0e-5)
            << "Mouse Drive";
        // This calls process directly instead of processBlock, so the control targets are applied
        // by hand before each sample.
        EXPECT_LT (test::tableDeviation<ZenDriveWDF> (
                       [] (ZenDriveWDF& c) { c.setParameters (0.4f, ZenDriveWDF::gainAmount (0.7f)); c.prepare (fs); },
                       [] (ZenDriveWDF& c, float x) { c.applyControlTargets(); return c.process (x); }, 0.0f, level),
                   2.0e-5)
            << "Yen Drive";
        EXPECT_LT (test::tableDeviation<KingOfToneOverdrive> ([] (KingOfToneOverdrive& c) { c.prepare ((float) fs); },
                                                        [] (KingOfToneOverdrive& c, float x) { return c.process (x); }, 0.0f, level),
                   2.0e-5)
            << "Tone King overdrive";
        // The clipper needs no set-up, and it gets 4.5 where the other circuits get 0, the voltage
        // at which the overdrive stage rests.
        EXPECT_LT (test::tableDeviation<KingOfToneClipper> ([] (KingOfToneClipper&) {},
                                                      [] (KingOfToneClipper& c, float x) { return c.process (x); }, 4.5f, level),
                   2.0e-5)
            << "Tone King clipper";
    }
}

TEST (DriveCircuits, TubeScreamerToneLagsOneSampleAndTiltsWithTone)
{
    TubeScreamerToneWDF tone;
    tone.prepare ((float) fs);
    // An impulse shows the delay: the 1 goes in now and must give exactly zero, and the next call,
    // fed zero, must give its response.
    EXPECT_EQ (tone.process (1.0f), 0.0f) << "the input enters the root's scatter one sample later";
    EXPECT_NE (tone.process (0.0f), 0.0f);

    // More tone, more treble: the 5 kHz / 200 Hz gain ratio grows.
    auto gainAt = [] (float toneValue, double hz) {
        // A fresh circuit for each gain, so neither the previous tone setting nor its charge
        // carries over.
        TubeScreamerToneWDF c;
        c.prepare ((float) fs);
        c.setTone (toneValue);
        // The first 4800 samples settle the circuit and the last 4800 are fitted. Those hold 500
        // whole cycles at 5 kHz and 20 at 200 Hz.
        const auto x = test::makeSine (9600, hz / fs, 0.1);
        std::vector<float> y (x.size());
        for (size_t n = 0; n < x.size(); ++n)
            y[n] = c.process (x[n]);
        return test::fitSine (y.data() + 4800, 4800, hz / fs).amplitude / 0.1;
    };
    // Comparing treble-to-bass ratios cancels any overall level change the tone control brings,
    // leaving only the tilt.
    EXPECT_GT (gainAt (1.0f, 5000.0) / gainAt (1.0f, 200.0), 2.0 * gainAt (0.0f, 5000.0) / gainAt (0.0f, 200.0));
}

TEST (DriveCircuits, TubeScreamerTonePotTaper)
{
    struct Case { float tone, legA, legB; };
    // The two legs add up to 20 kOhm, and even at the ends of travel neither drops below 200 Ohm.
    for (const auto& c : { Case { 0.5f, 10000.0f, 10000.0f }, Case { 1.0f, 19800.0f, 200.0f }, Case { 0.0f, 200.0f, 19800.0f } })
    {
        TubeScreamerToneWDF circuit;
        circuit.setTone (c.tone);
        EXPECT_NEAR (circuit.RA.wdf.R, c.legA, 0.01f) << c.tone;
        EXPECT_NEAR (circuit.RB.wdf.R, c.legB, 0.01f) << c.tone;
    }
}

TEST (DriveCircuits, DistortionPlusGroundLegTable)
{
    auto groundLeg = [] (float d) { return MXRDistWDF::distortionToResistance (d); };
    // The resistance falls as distortion rises, and not in a straight line: halfway between 86.8
    // and 4.7 kOhm would be about 45.8 kOhm, but the middle setting gives 29.2.
    EXPECT_NEAR (groundLeg (0.0f), 86.8e3f, 0.1e3f);
    EXPECT_NEAR (groundLeg (0.5f), 29.2e3f, 0.1e3f);
    EXPECT_FLOAT_EQ (groundLeg (1.0f), 4700.0f);
}

TEST (DriveCircuits, YenDriveRampsOverTwentyMilliseconds)
{
    ZenDriveWDF c;
    // Set before prepare, so the circuit starts on these values with no ramp pending.
    c.setParameters (0.5f, 0.5f);
    c.prepare (fs);
    EXPECT_FALSE (c.isSmoothing());

    c.setParameters (0.0f, 0.5f);
    // One sample short of the 960-sample ramp, so the next single sample must finish it.
    std::vector<float> block (959, 0.0f);
    c.processBlock (block.data(), (int) block.size());
    EXPECT_TRUE (c.isSmoothing());
    c.processBlock (block.data(), 1);
    EXPECT_FALSE (c.isSmoothing()) << "floor (0.02 fs) = 960 samples";
    // The port joins a resistor and a 100 nF capacitor in series, and the capacitor adds 1 / (2 C
    // fs), about 104 Ohm. Taking that off leaves the resistor: 10 kOhm x 0 + 1 kOhm.
    EXPECT_FLOAT_EQ (c.Vvoice.wdf.R - 1.0f / (2.0f * 100.0e-9f * 48000.0f), 1000.0f);
}

/** After the warm-up on silence the capacitors hold the bias point the circuit starts from. */
TEST (DriveCircuits, FlapjackSettlesAtItsPrechargeStates)
{
    FlapjackWDF c;
    c.prepare (fs);
    // 0.0625 is a taper value, not a knob position: driveTaper gives it for drive 0.75 in mode 1.
    c.setParameters (0.0625f, 0.5f, 100.0f);
    for (int n = 0; n < 12000; ++n)
        c.process (0.0f, 1);

    // The input side settles onto its preset charge; the output side, where
    // the port limiters act on the resistor ports, within about 5 %.
    EXPECT_NEAR (wdft::voltage (c.C2), 4.836629f, 0.01f);
    EXPECT_NEAR (wdft::voltage (c.Vin), 4.837263f, 0.01f);
    EXPECT_NEAR (wdft::voltage (c.C6), -5.027406f, 0.25f);
    EXPECT_NEAR (wdft::voltage (c.C7), 5.078020f, 0.25f);
    EXPECT_NEAR (wdft::voltage (c.Clowcut), 5.051812f, 0.25f);
    EXPECT_NEAR (wdft::voltage (c.Rlevel), 0.0f, 0.01f) << "silence in, silence out";
}

TEST (DriveCircuits, FlapjackPortLimiters)
{
    using flapjack::Batch;
    // The mode travels as a type, because limitVoltage takes it as a template argument and a plain
    // int parameter could not supply one. The limiter works on a batch, so the single value is
    // wrapped in one and read back from lane 0.
    auto limit = [] (auto mode, float v) { return flapjack::limitVoltage<decltype (mode)::value> (Batch (v)).get (0); };
    using Fizzy = std::integral_constant<int, 0>;
    using Blues = std::integral_constant<int, 1>;
    using Peachy = std::integral_constant<int, 2>;

    // Mode 0 is a hard clamp to -9..0 V: values inside pass unchanged, values outside land on the
    // nearer limit.
    EXPECT_EQ (limit (Fizzy {}, 0.5f), 0.0f);
    EXPECT_EQ (limit (Fizzy {}, -10.0f), -9.0f);
    EXPECT_EQ (limit (Fizzy {}, -3.0f), -3.0f);
    // Mode 1 leaves -4.5 V alone but pulls 0 V down to about -1.1 V, so it already bends voltages
    // that mode 0 would pass.
    EXPECT_NEAR (limit (Blues {}, -4.5f), -4.5f, 1.0e-6f);
    EXPECT_NEAR (limit (Blues {}, 0.0f), -1.098f, 0.002f);
    // Mode 2 keeps 0 V exactly and shrinks -4 V slightly, to about -3.835 V.
    EXPECT_EQ (limit (Peachy {}, 0.0f), 0.0f);
    EXPECT_NEAR (limit (Peachy {}, -4.0f), -3.835f, 0.001f);
}

TEST (DriveCircuits, FlapjackControlTable)
{
    FlapjackWDF c;
    // The first argument scales 47 kOhm on top of a fixed 220 Ohm. At 1, the second puts the whole
    // 47 kOhm in the lower pot leg and leaves the upper at zero.
    c.setParameters (1.0f, 1.0f, 20.0f);
    EXPECT_FLOAT_EQ (c.Rdrive.wdf.R, 47220.0f);
    EXPECT_EQ (c.RpotUpper.wdf.R, 0.0f);
    EXPECT_FLOAT_EQ (c.RpotLower.wdf.R, 47000.0f);
    // A capacitor's port resistance is 1 / (2 C fs), so inverting it recovers C. The 169.3 nF
    // equals 1 / (2 pi x 47 kOhm x 20 Hz), with the 20 taken from the third argument; 750 gives
    // 4.515 nF the same way.
    EXPECT_NEAR (1.0f / (2.0f * 48000.0f * c.Clowcut.wdf.R), 169.3e-9f, 0.1e-9f);

    c.setParameters (0.0f, 0.0f, 750.0f);
    EXPECT_FLOAT_EQ (c.Rdrive.wdf.R, 220.0f);
    EXPECT_EQ (c.RpotLower.wdf.R, 0.0f);
    EXPECT_NEAR (1.0f / (2.0f * 48000.0f * c.Clowcut.wdf.R), 4.515e-9f, 0.01e-9f);
}

/** Netlist edits reach both channels' circuits, after being made safe; an unchanged value recomputes nothing. */
TEST (DriveCircuits, NetlistEditsChangeBothCircuitsWithSafeValues)
{
    std::array<TubeScreamerWDF, 2> circuits;
    // The setters in the list act on these circuits, so the array has to outlive the list.
    auto list = TubeScreamerWDF::makeNetlist (circuits);

    std::vector<std::string> names;
    for (auto& q : list.quantities)
        names.push_back (q.name);
    // The order matters as well as the names, since the edits below pick quantities by index.
    EXPECT_EQ (names, (std::vector<std::string> { "R4", "R5", "C2", "C3", "C4" }));

    auto& r4 = list.quantities[0];
    // This port's resistance is derived from the parts behind it, so a change here shows that the
    // new R4 was carried through the circuit and not just stored.
    const auto upBefore = circuits[0].opAmp.wdf.R;
    r4.value = 10000.0f;
    r4.setter (r4);
    for (auto& c : circuits)
    {
        EXPECT_NE (c.opAmp.wdf.R, upBefore);
        // R4 sits in series with C4, whose 47 nF adds about 222 Ohm at 48 kHz, so the port should
        // read about 10222 Ohm.
        EXPECT_NEAR (c.RC4.wdf.R, 10000.0f + 1.0f / (2.0f * 47.0e-9f * 48000.0f), 0.1f);
    }

    // A damaged state: a zero capacitance is clamped, a NaN falls back to the default.
    auto& c2 = list.quantities[2];
    c2.value = 0.0f;
    c2.setter (c2);
    // The clamp stops at 100 pF, which gives a finite port resistance of about 104 kOhm where zero
    // capacitance would divide by zero.
    EXPECT_NEAR (circuits[1].Vin.wdf.R, 1.0f / (2.0f * 1.0e-10f * 48000.0f), 1.0f);
    c2.value = std::numeric_limits<float>::quiet_NaN();
    c2.setter (c2);
    // A NaN compares false with any limit, so it needs a fallback of its own: the default 1 uF,
    // about 10.4 Ohm.
    EXPECT_NEAR (circuits[1].Vin.wdf.R, 1.0f / (2.0f * 1.0e-6f * 48000.0f), 0.001f);

    std::array<TubeScreamerToneWDF, 2> toneCircuits;
    auto toneList = TubeScreamerToneWDF::makeNetlist (toneCircuits);
    EXPECT_EQ (toneList.quantities[2].name, "R9");
    EXPECT_EQ (toneList.quantities.size(), 8u);
}
} // namespace

namespace
{
// Requires each quantity in a circuit's netlist to appear in its schematic as the complete text of
// an element. Searching for the name between > and < keeps R1 from being satisfied by R10.
template <typename Circuit>
void expectSchematicLabelsEveryQuantity()
{
    std::array<Circuit, 2> circuits;
    const auto list = Circuit::makeNetlist (circuits);
    // ASSERT rather than EXPECT, because building the string from a null pointer is undefined. It
    // leaves only this helper, so the caller still checks the remaining circuits.
    ASSERT_NE (list.schematicSVG, nullptr);
    const std::string svg (list.schematicSVG, (size_t) list.schematicSVGSize);
    // UTF-8 with a byte-order mark, as every embedded schematic is.
    EXPECT_EQ (svg.rfind ("\xef\xbb\xbf<svg", 0), 0u);
    for (const auto& q : list.quantities)
        EXPECT_NE (svg.find (">" + q.name + "<"), std::string::npos) << q.name;
}

TEST (DriveCircuits, SchematicsLabelEveryQuantity)
{
    expectSchematicLabelsEveryQuantity<TubeScreamerWDF>();
    expectSchematicLabelsEveryQuantity<TubeScreamerToneWDF>();
    expectSchematicLabelsEveryQuantity<MXRDistWDF>();
    expectSchematicLabelsEveryQuantity<ZenDriveWDF>();
    expectSchematicLabelsEveryQuantity<MouseDriveWDF>();
    expectSchematicLabelsEveryQuantity<FlapjackWDF>();
}
} // namespace

namespace
{
TEST (DriveControls, GainDiodeVoiceAndVolumeTables)
{
    EXPECT_FLOAT_EQ (TubeScreamerWDF::feedbackResistance (0.0f), 51000.0f);
    EXPECT_FLOAT_EQ (TubeScreamerWDF::feedbackResistance (1.0f), 551000.0f);
    // A fixed 51 kOhm plus a 500 kOhm pot: at half travel the pot contributes about 120.1 kOhm, or
    // 24 %, not the 250 kOhm of a linear one.
    EXPECT_NEAR (TubeScreamerWDF::feedbackResistance (0.5f), 171.1e3f, 0.1e3f);

    struct Diode { int index; float Is; };
    // An index of -1 is accepted and gives the same current as index 3.
    for (const auto& d : { Diode { 0, 2.52e-9f }, Diode { 1, 2.0e-10f }, Diode { 2, 2.64e-9f }, Diode { 3, 1.0e-9f }, Diode { -1, 1.0e-9f } })
        EXPECT_EQ (TubeScreamerWDF::diodeSaturationCurrent (d.index), d.Is) << d.index;

    // Yen Drive: voice leg 10 kOhm (1 - voice) + 1 kOhm, gain network 500 kOhm x max (0.001, taper).
    ZenDriveWDF zen;
    struct Voice { float voice, ohms; };
    for (const auto& v : { Voice { 0.0f, 11000.0f }, Voice { 0.5f, 6000.0f }, Voice { 1.0f, 1000.0f } })
    {
        // The circuit takes one minus the voice setting, so voice 0 passes 1 and gives 10 kOhm + 1
        // kOhm = 11 kOhm.
        zen.updateElements (1.0f - v.voice, 0.5f);
        EXPECT_NEAR (zen.Vvoice.wdf.R - 1.0f / (2.0f * 100.0e-9f * 48000.0f), v.ohms, 0.01f);
    }
    zen.setParameters (0.5f, ZenDriveWDF::gainAmount (0.0f));
    EXPECT_FLOAT_EQ (zen.gainSmooth.getTargetValue(), 0.001f) << "500 Ohm floor";
    EXPECT_NEAR (500000.0f * ZenDriveWDF::gainAmount (0.5f), 120.1e3f, 0.1e3f);

    EXPECT_FLOAT_EQ (MouseDriveWDF::distortionResistance (0.0f), 1.0f);
    EXPECT_FLOAT_EQ (MouseDriveWDF::distortionResistance (1.0f), 100001.0f);
    // The three points fit 1 + 100000 x d^5: 0.5^5 = 0.03125 gives 3125 + 1. The extra 1 Ohm keeps
    // the resistance above zero at minimum.
    EXPECT_NEAR (MouseDriveWDF::distortionResistance (0.5f), 3126.0f, 0.1f);
    EXPECT_NEAR (MouseDriveWDF::volumeGain (1.0f), 0.2511886f, 1.0e-6f);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (MouseDriveWDF::volumeGain (0.75f)), -18.0f, 1.0e-4f);
    // The gain is linear in decibels, -36 + 24 x volume: -12 dB at 1, -18 dB at 0.75 and -35.76 dB
    // at 0.01. Just below 0.01 it drops to exact silence.
    EXPECT_NEAR (juce::Decibels::gainToDecibels (MouseDriveWDF::volumeGain (0.01f)), -35.76f, 1.0e-3f);
    EXPECT_EQ (MouseDriveWDF::volumeGain (0.009f), 0.0f);

    // Half level is about -12 dB and full level is unity, while zero must mute completely rather
    // than stop at some low gain.
    EXPECT_NEAR (MXRDistWDF::levelGain (0.5f), 0.2512f, 1.0e-4f);
    EXPECT_FLOAT_EQ (MXRDistWDF::levelGain (1.0f), 1.0f);
    EXPECT_EQ (MXRDistWDF::levelGain (0.0f), 0.0f);

    // The taper runs downwards, from 1 at zero drive towards 0 at full drive; in mode 1, (1 -
    // 0.75)^2 = 0.0625.
    EXPECT_FLOAT_EQ (FlapjackWDF::driveTaper (0.75f, 1), 0.0625f);
    EXPECT_FLOAT_EQ (47000.0f * FlapjackWDF::driveTaper (1.0f, 0) + 220.0f, 220.0f);
    // Mode 2 stops at 0.01 instead of 0, so 470 Ohm remain on top of the fixed 220.
    EXPECT_NEAR (47000.0f * FlapjackWDF::driveTaper (1.0f, 2) + 220.0f, 690.0f, 0.01f);
    for (int mode = 0; mode < 3; ++mode)
        EXPECT_FLOAT_EQ (47000.0f * FlapjackWDF::driveTaper (0.0f, mode) + 220.0f, 47220.0f);
}
} // namespace

namespace
{
TEST (DriveControls, TubeScreamerRampsOverTenMilliseconds)
{
    TubeScreamerWDF c;
    c.prepare (48000.0f);
    // resetControls jumps straight to its values, whereas setControls below only sets targets that
    // the ramp then moves towards.
    c.resetControls (0.0f, 1.0f, TubeScreamerWDF::diodeSaturationCurrent (0));
    EXPECT_FALSE (c.isSmoothing());

    c.setControls (1.0f, 3.0f, TubeScreamerWDF::diodeSaturationCurrent (2));
    std::vector<float> block (479, 0.0f);
    c.processBlock (block.data(), (int) block.size());
    EXPECT_TRUE (c.isSmoothing());
    c.processBlock (block.data(), 1);
    EXPECT_FALSE (c.isSmoothing()) << "floor (0.01 fs) = 480 samples";
    // At the end of the ramp the port must hold the full-drive 551 kOhm in parallel with 51 pF.
    // Conductances add in parallel, giving about 149 kOhm at 48 kHz.
    EXPECT_NEAR (c.RCfb.wdf.R, 1.0f / (1.0f / 551000.0f + 2.0f * 51.0e-12f * 48000.0f), 1.0f);
}
} // namespace

/** A component value moved from its default, by its netlist name. */
struct NetlistEdit
{
    // Must match a quantity's name exactly; an edit with any other name is passed over without a
    // failure.
    const char* name;
    float value;
};

/**
    Puts a circuit (channel 0 of a netlist's pair) at its operating point at
    each rate, with and without edited component values, after it has played
    a while, and plays it 10 ms of silence: at rest nothing moves by as much as a millivolt, neither a
    capacitor's charge nor the output. A charge left empty, a wrong sign or a
    wrong value moves them by volts at once.
*/
template <typename Circuit, typename Start, typename States>
void expectRestAtOperatingPoint (const char* name, const std::vector<std::vector<NetlistEdit>>& editSets, Start&& start, States&& statesOf)
{
    SCOPED_TRACE (name);
    for (const auto& edits : editSets)
        for (const double rate : { 44100.0, 768000.0 })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, " << edits.size() << " edits");
            std::array<Circuit, 2> circuits;
            // Edits go in before the circuit is started, so the operating point has to be worked
            // out from the edited values, which start also receives through the list.
            auto list = Circuit::makeNetlist (circuits);
            for (const auto& edit : edits)
                for (auto& quantity : list.quantities)
                    if (quantity.name == edit.name)
                    {
                        quantity.value = edit.value;
                        quantity.setter (quantity);
                    }

            // Played first, so nothing of what came before may stay behind.
            auto& circuit = circuits[0];
            start (circuit, list, rate);
            for (int n = 0; n < 2000; ++n)
                circuit.process (0.5f * std::sin (0.01f * (float) n));
            // The second start must overwrite every charge the sine left behind; one it missed
            // would show up as drift below.
            start (circuit, list, rate);
            // Read before the first silent sample, so the comparison starts from the preset
            // charges themselves.
            const std::vector<float> before = statesOf (circuit);
            // Drift is measured from the first output, not from zero, so a constant offset at the
            // output is allowed.
            const auto firstOutput = circuit.process (0.0f);
            auto outputDrift = 0.0f;
            // The sample count follows the rate, so both rates cover the same 10 ms: 441 samples
            // at 44.1 kHz and 7680 at 768 kHz.
            for (int n = 0; n < (int) (0.01 * rate); ++n)
                outputDrift = std::max (outputDrift, std::abs (circuit.process (0.0f) - firstOutput));
            const std::vector<float> after = statesOf (circuit);

            EXPECT_LT (outputDrift, 1.0e-3f);
            for (size_t i = 0; i < before.size(); ++i)
                EXPECT_NEAR (after[i], before[i], 1.0e-3f) << "state " << i;
        }
}

TEST (DriveCircuits, OpAmpStagesStartAtRestOnTheirBias)
{
    // Each circuit runs once with default parts, the empty edit set, and once with altered ones.
    // The start functions call presetOperatingPoint last, when the rate and controls are already
    // in place. The order of the listed states gives the index shown in a failure message.
    expectRestAtOperatingPoint<MXRDistWDF> (
        "Distortion Plus",
        { {}, { { "R2", 4.7e6f }, { "R4", 220.0e3f }, { "C2", 1.0e-6f }, { "C4", 10.0e-6f } } },
        [] (MXRDistWDF& c, const netlist::CircuitQuantityList& values, double rate) {
            c.prepare ((float) rate);
            c.setDistortion (0.75f);
            c.presetOperatingPoint (values);
        },
        [] (MXRDistWDF& c) { return std::vector<float> { c.C1.getState(), c.RC1.getState(), c.RC3.getState(), c.RC5.getState(), c.C5.getState() }; });

    expectRestAtOperatingPoint<MouseDriveWDF> (
        "Mouse Drive",
        { {}, { { "R2", 2.0e6f }, { "R3", 100.0e3f }, { "C1", 1.0e-6f }, { "C7", 100.0e-6f } } },
        [] (MouseDriveWDF& c, const netlist::CircuitQuantityList& values, double rate) {
            // The same resistance goes to the circuit and to the preset; if the two differed, the
            // charges would belong to another setting.
            const auto feedbackOhms = MouseDriveWDF::distortionResistance (1.0f);
            c.prepare ((float) rate);
            c.setDistortionResistance (feedbackOhms);
            c.presetOperatingPoint (values, feedbackOhms);
        },
        [] (MouseDriveWDF& c) { return std::vector<float> { c.Vin.getState(), c.C2.getState(), c.RC4.getState(), c.RC5.getState(), c.RC6.getState() }; });

    expectRestAtOperatingPoint<ZenDriveWDF> (
        "Yen Drive",
        { {}, { { "R4", 2.0e6f }, { "C3", 10.0e-6f }, { "C5", 1.0e-6f } } },
        [] (ZenDriveWDF& c, const netlist::CircuitQuantityList& values, double rate) {
            // Set before prepare so no ramp is pending; applyControlTargets then brings the
            // circuit to these values before its charges are preset. It is needed because the
            // check calls process, not processBlock.
            c.setParameters (0.25f, ZenDriveWDF::gainAmount (0.75f));
            c.prepare (rate);
            c.applyControlTargets();
            c.presetOperatingPoint (values);
        },
        [] (ZenDriveWDF& c) { return std::vector<float> { c.Vin.getState(), c.Vvoice.getState(), c.RCgain.getState() }; });
}
