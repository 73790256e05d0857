#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <sstream>

#include <support/ProcessorBench.h>

#include "ToneStackReference.h"

/**
    Every passive tone stack against its own circuit: the processor, run on
    the bench, answers an impulse; the Fourier sum of that answer at each
    third-octave point must match, within 0.2 dB, the voltage transfer that a
    modified nodal analysis of the netlist gives at the analog frequency the
    discretisation maps the point to. Each knob takes 0, 0.5 and 1, in every
    combination with the others.
*/
using namespace tone_test;

namespace
{
/** A resistor or a capacitor between two nodes (0 is ground). */
struct Part
{
    enum Kind
    {
        resistor,
        capacitor
    } kind;
    int first;
    int second;
    double value;
};

Part R (int first, int second, double ohms) { return { Part::resistor, first, second, ohms }; }
Part C (int first, int second, double farads) { return { Part::capacitor, first, second, farads }; }

/**
    A stack at one setting: an ideal source drives node 1 against ground; the
    output is the potential of one node against ground, raised by a fixed
    gain. The discretisation is the bilinear transform with s = K (z - 1) /
    (z + 1): K = 2 fs for the wave-digital circuits, or pre-warped at an
    angular frequency.
*/
struct Circuit
{
    int numNodes;
    std::vector<Part> parts;
    int output;
    double gainDecibels;
    double prewarpOmega = 0.0;
};

Complex transferAt (const Circuit& circuit, double w)
{
    std::vector<Branch> branches { { 1, 0, 0.0 } };
    for (const auto& part : circuit.parts)
    {
        // A pot at its 0 Ohm end as the limit through 1 micro-Ohm.
        const auto z = part.kind == Part::resistor ? Complex (std::max (part.value, 1.0e-6)) : capacitor (part.value, w);
        branches.push_back ({ part.first, part.second, z });
    }
    return std::pow (10.0, circuit.gainDecibels / 20.0) * solveNodePotentials (circuit.numNodes, branches)[(size_t) circuit.output];
}

/** The analog angular frequency the stack's discretisation takes the digital frequency f to. */
double analogOmega (const Circuit& circuit, double f, double fs)
{
    const auto K = circuit.prewarpOmega > 0.0 ? circuit.prewarpOmega / std::tan (circuit.prewarpOmega / (2.0 * fs)) : 2.0 * fs;
    return K * std::tan (wdf_test::pi * f / fs);
}

/** One knob value per axis of the stack, in axis order. */
using Setting = std::vector<double>;

/** The passive tone stack of the bass amplifier. Axes: bass, treble. */
Circuit jansenBassStack (const Setting& k)
{
    const auto p = std::pow (k[0], 3.03);
    const auto bassPot = p < 0.01 ? 2500.0 : 250.0e3 * std::min (p, 0.99);
    const auto q = std::clamp (std::pow (1.0 - k[1], 1.842), 0.01, 0.99);
    enum
    {
        ground,
        in,
        out,
        a,
        b,
        trebleTop,
        lowerEnd
    };
    return { 6,
             { C (in, trebleTop, 2.2e-10 + (1.0 - q) * 1.0e-9),
               R (trebleTop, out, 350.0e3 * q),
               R (a, in, 100.0e3),
               C (out, a, 100.0e-9),
               C (b, a, 68.0e-9),
               R (out, b, bassPot),
               R (ground, b, 6.8e3),
               R (out, lowerEnd, 350.0e3 * (1.0 - q)),
               C (lowerEnd, ground, 3.3e-9) },
             out,
             22.6 };
}

/**
    The lead amplifier's tone circuit. Axis: tone. The 47 pF feeds the top of
    the resistor string, the upper pot part above the lower one, and the
    output is that top against ground: the voltage across both pot parts.
*/
Circuit leadToneCircuit (const Setting& k)
{
    const auto e = 0.9999 * std::sqrt (k[0]);
    enum
    {
        ground,
        in,
        top,
        legs
    };
    return { 3, { C (in, top, 47.0e-12), R (top, legs, 680.0e3 + e * 1.0e6), R (in, legs, 1.0e6), R (legs, ground, (1.0 - e) * 1.0e6), C (legs, ground, 1.0e-9) }, top, 3.0 };
}

/** The tweed bass amplifier's stack with its tilt pot, at the netlist's default values. Axes: bass, mid, treble. */
Circuit bassmanStack (const Setting& k)
{
    const auto t = std::pow (k[2], 0.25) * 0.99999 + 0.00001;
    const auto b = 1.0 - (std::pow (k[0], 0.25) * 0.999 + 0.001);
    const auto m = 1.0 - (k[1] * 0.999 + 0.001);
    enum
    {
        ground,
        in,
        midWiper,
        slopeNode,
        trebleBottom,
        trebleWiper,
        trebleTop,
        bassBottom
    };
    return { 7,
             { R (midWiper, ground, 96.0e3 * m),
               R (trebleBottom, bassBottom, 1.0e6 * b),
               R (bassBottom, midWiper, 96.0e3 * (1.0 - m)),
               C (in, trebleTop, 250.0e-12),
               R (trebleTop, trebleWiper, 250.0e3 * (1.0 - t)),
               R (trebleWiper, trebleBottom, 250.0e3 * t),
               C (slopeNode, trebleBottom, 20.0e-9),
               R (slopeNode, in, 56.0e3),
               C (midWiper, slopeNode, 20.0e-9) },
             trebleWiper,
             0.0 };
}

/** The passive bass-and-treble control at the netlist's default values. Axes: bass, treble. */
Circuit baxandallStack (const Setting& k)
{
    const auto b = std::clamp (1.0 - std::pow (k[0], 3.333), 0.01, 0.99);
    const auto t = std::clamp (1.0 - std::pow (k[1], 3.333), 0.01, 0.99);
    const auto parallel = [] (double x, double y) { return x * y / (x + y); };
    enum
    {
        ground, // N3
        in,
        n1,
        n2,
        n4,
        trebleA,
        trebleB,
        bassB,
        bassA
    };
    return { 8,
             { C (in, n1, 1.0e-6),
               R (n1, trebleA, parallel (100.0e3 * t, 10.0e3)),
               C (trebleA, n2, 6.4e-9),
               R (n2, ground, 1.0e6),
               R (n2, trebleB, parallel (100.0e3 * (1.0 - t), 1.0e3)),
               C (trebleB, ground, 6.4e-8),
               R (n4, n2, 10.0e3),
               R (n4, bassB, 1.0e3),
               R (bassB, ground, 100.0e3 * (1.0 - b)),
               C (bassB, ground, 2.2e-7),
               R (n1, bassA, 10.0e3),
               R (bassA, n4, 100.0e3 * b),
               C (bassA, n4, 2.2e-8) },
             n2,
             21.0 };
}

/**
    The two networks of the overdrive amplifier's tone section. Axes: treble,
    bass, mid, mode. In both the output is the treble wiper.

    "Stage 1" is drawn as its junction: ground, input I, X and Y; the treble
    chain runs I, 330 pF, upper part, wiper, lower part, Y.

    In "Stage 4" the node the junction calls ground joins only the source
    and the mid pot, so the two are in series and may be drawn the other way
    round: the source at the top of the treble chain (the junction's Z) and
    the mid pot from the junction's I to ground, the three-knob stack of the
    classic amplifiers, with its ground between the two.
*/
Circuit trumbleStack (const Setting& k)
{
    const auto treble = k[0], bass = k[1], mid = k[2];
    if (k[3] < 0.5)
    {
        enum
        {
            ground,
            in,
            x,
            y,
            trebleTop,
            wiper,
            bassLower,
            midTop
        };
        return { 7,
                 { C (in, trebleTop, 330.0e-12),
                   R (trebleTop, wiper, 250.0e3 * (1.0 - treble)),
                   R (wiper, y, 250.0e3 * treble),
                   R (x, in, 150.0e3),
                   C (y, x, 100.0e-9),
                   R (y, bassLower, 500.0e3 * (0.01 + 0.99 * bass)),
                   C (y, bassLower, 1.0e-9),
                   R (bassLower, ground, 9.8e3),
                   C (x, midTop, 10.0e-9),
                   R (midTop, ground, 250.0e3 * mid) },
                 wiper,
                 0.0 };
    }

    enum
    {
        ground,
        in, // the junction's Z
        slope, // X
        trebleBottom, // Y
        bassBottom, // I
        trebleTop,
        wiper
    };
    return { 6,
             { C (in, trebleTop, 330.0e-12),
               R (trebleTop, wiper, 250.0e3 * (1.0 - treble)),
               R (wiper, trebleBottom, 250.0e3 * treble),
               R (in, slope, 33.0e3),
               C (slope, trebleBottom, 22.0e-9),
               C (slope, bassBottom, 22.0e-9),
               R (trebleBottom, bassBottom, 1.0e6 * bass),
               R (bassBottom, ground, 20.0e3 * mid) },
             wiper,
             0.0 };
}

/** The reverb amplifier's three-band stack. Axes: bass, middle, treble. */
Circuit traynorStack (const Setting& k)
{
    enum
    {
        ground,
        in,
        b,
        m,
        x,
        trebleTop,
        wiper
    };
    return { 6,
             { C (in, trebleTop, 270.0e-12),
               R (trebleTop, wiper, 250.0e3 * (1.0 - k[2])),
               R (wiper, b, 250.0e3 * k[2]),
               R (b, m, 1.0e6 * std::pow (k[0], 4.0)),
               R (m, ground, 25.0e3 * k[1]),
               C (m, x, 47.0e-9),
               R (in, x, 100.0e3),
               C (b, x, 100.0e-9) },
             wiper,
             12.5 };
}

/** The fuzz pedals' tone stage: low-pass and high-pass branch, blended by the tone pot. Axes: tone, mids, type. */
Circuit muffStack (const Setting& k)
{
    struct Variant
    {
        double R8, C8, C9, R5, Rmids, Rtone;
    };
    static const Variant variants[] {
        { 22000, 1e-8, 4e-9, 7700, 28600, 100000 }, { 33000, 1e-8, 4e-9, 11550, 42900, 100000 }, { 39000, 1e-8, 4e-9, 7700, 28600, 100000 },
        { 20000, 1e-8, 3.9e-9, 7700, 28600, 100000 }, { 39000, 6.8e-9, 6.8e-9, 2200, 25000, 100000 }, { 39000, 1e-8, 1.2e-8, 3300, 25000, 100000 },
        { 470000, 1.5e-9, 1.5e-8, 3300, 25000, 250000 }, { 20000, 1e-8, 3.9e-9, 10000, 25000, 100000 }, { 39000, 1e-8, 1e-8, 7700, 28600, 100000 },
        { 39000, 5.6e-9, 1e-8, 7700, 28600, 100000 },
    };
    const auto& v = variants[(size_t) k[2]];
    const auto tone = k[0];
    const auto highPassR = v.R5 + k[1] * v.Rmids;
    enum
    {
        ground,
        in,
        lowPass,
        highPass,
        wiper
    };
    // Pre-warped at the geometric mean of the two branches' corners.
    const auto prewarp = 1.0 / std::sqrt (highPassR * v.C9 * v.R8 * v.C8);
    return { 4,
             { R (in, lowPass, v.R8), C (lowPass, ground, v.C8), C (in, highPass, v.C9), R (highPass, ground, highPassR), R (lowPass, wiper, tone * v.Rtone), R (wiper, highPass, (1.0 - tone) * v.Rtone) },
             wiper,
             6.0,
             prewarp };
}

struct Axis
{
    const char* id;
    std::vector<double> values;
};

struct StackCase
{
    const char* storeName;
    std::vector<Axis> axes;
    std::function<Circuit (const Setting&)> circuitAt;
};

const std::vector<double> knobPoints { 0.0, 0.5, 1.0 };

std::vector<Setting> allSettings (const std::vector<Axis>& axes)
{
    std::vector<Setting> settings { Setting {} };
    for (const auto& axis : axes)
    {
        std::vector<Setting> extended;
        for (const auto& setting : settings)
            for (const auto value : axis.values)
            {
                extended.push_back (setting);
                extended.back().push_back (value);
            }
        settings = std::move (extended);
    }
    return settings;
}

/** 1000 Hz times 10^(k/10): the third-octave centres from 20 Hz to 20 kHz. */
std::vector<double> thirdOctavePoints()
{
    std::vector<double> points;
    for (int k = -17; k <= 13; ++k)
        points.push_back (1000.0 * std::pow (10.0, k / 10.0));
    return points;
}

/** The processor's answer to a unit impulse, two seconds of it (every stack has decayed by then). */
std::vector<double> impulseResponse (ferrox::test::ProcessorBench& bench)
{
    const auto numSamples = (int) (2.0 * bench.getSampleRate());
    ferrox::test::Signals inputs (1);
    inputs[0].setSize (1, numSamples);
    inputs[0].clear();
    inputs[0].setSample (0, 0, 1.0f);
    const auto outputs = bench.run (inputs);
    const auto* y = outputs[0].getReadPointer (0);
    return { y, y + numSamples };
}

/** The Fourier sum of h at frequency f, the phasor turned by repeated multiplication. */
Complex fourierSum (const std::vector<double>& h, double f, double fs)
{
    const auto step = std::polar (1.0, -2.0 * wdf_test::pi * f / fs);
    Complex turn { 1.0 }, sum {};
    for (size_t n = 0; n < h.size(); ++n)
    {
        sum += h[n] * turn;
        turn *= step;
        if (n % 4096 == 4095)
            turn /= std::abs (turn);
    }
    return sum;
}

const std::vector<StackCase>& toneStacks()
{
    static const std::vector<StackCase> stacks {
        { "Devi Vezo Zivu", { { "bass", knobPoints }, { "treble", knobPoints } }, jansenBassStack },
        { "Zudirodav Tone", { { "tone", knobPoints } }, leadToneCircuit },
        { "Bassman Tone", { { "bass", knobPoints }, { "mid", knobPoints }, { "treble", knobPoints } }, bassmanStack },
        { "Baxandall EQ", { { "bass", knobPoints }, { "treble", knobPoints } }, baxandallStack },
        { "Trumble Tone", { { "treble", knobPoints }, { "bass", knobPoints }, { "mid", knobPoints }, { "mode", { 0.0, 1.0 } } }, trumbleStack },
        { "Trainer Tone", { { "bass", knobPoints }, { "middle", knobPoints }, { "treble", knobPoints } }, traynorStack },
        { "Muff Tone", { { "tone", knobPoints }, { "mids", knobPoints }, { "type", { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 } } }, muffStack },
    };
    return stacks;
}

std::string describe (const StackCase& stack, const Setting& setting)
{
    std::ostringstream text;
    text << stack.storeName;
    for (size_t i = 0; i < setting.size(); ++i)
        text << ' ' << stack.axes[i].id << ' ' << setting[i];
    return text.str();
}
} // namespace

class ToneStackNetlists : public testing::TestWithParam<size_t>
{
};

TEST_P (ToneStackNetlists, MeasuredResponseFollowsTheNodalAnalysisOfTheNetlist)
{
    const auto& stack = toneStacks()[GetParam()];
    const auto points = thirdOctavePoints();

    for (const auto fs : { 48000.0, 96000.0 })
    {
        ferrox::test::ProcessorBench bench (stack.storeName, fs, 512);
        for (const auto& setting : allSettings (stack.axes))
        {
            for (size_t i = 0; i < setting.size(); ++i)
                bench.setParameter (stack.axes[i].id, (float) setting[i]);
            bench.prepare (fs, 512); // the knobs start where they are set, without a ramp

            const auto h = impulseResponse (bench);
            const auto circuit = stack.circuitAt (setting);
            double worst = 0.0, worstAt = 0.0, measuredThere = 0.0, expectedThere = 0.0;
            for (const auto f : points)
            {
                // Where the bilinear images are compared with the tolerance.
                if (f > 0.25 * fs)
                    break;
                // Below -120 dB both count as silence: a wiper shorted to ground passes nothing at
                // all, where the analysis, through its micro-Ohm ends, still gives -200 dB.
                const auto measured = std::max (toDecibels (std::abs (fourierSum (h, f, fs))), -120.0);
                const auto expected = std::max (toDecibels (std::abs (transferAt (circuit, analogOmega (circuit, f, fs)))), -120.0);
                if (std::abs (measured - expected) > worst)
                {
                    worst = std::abs (measured - expected);
                    worstAt = f;
                    measuredThere = measured;
                    expectedThere = expected;
                }
            }
            EXPECT_LE (worst, 0.2) << describe (stack, setting) << " at " << fs << " Hz: " << measuredThere << " dB at " << worstAt
                                   << " Hz where the netlist gives " << expectedThere << " dB";
        }
    }
}

INSTANTIATE_TEST_SUITE_P (EveryStack, ToneStackNetlists, testing::Range<size_t> (0, toneStacks().size()), [] (const testing::TestParamInfo<size_t>& param) {
    std::string name;
    for (const auto c : std::string (toneStacks()[param.param].storeName))
        if (std::isalnum ((unsigned char) c))
            name += c;
    return name;
});
