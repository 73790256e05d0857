#pragma once

#include <thrum/dsp/WDF.h>
#include <thrum/dsp/WDFDiodePairTable.h>
#include <thrum/dsp/WDFRtypeSolver.h>

#include <thrum/processors/common/CircuitNetlist.h>

namespace ferrox::drive
{
/**
    Clipping stage of the Mouse Drive: a non-inverting op-amp stage whose
    feedback resistance is the distortion control, coupled through an R-C into
    an antiparallel diode pair to ground (the root).
*/
class MouseDriveWDF
{
public:
    /** The editable component values, in display order; each setter writes both channels' circuits. */
    static netlist::CircuitQuantityList makeNetlist (std::array<MouseDriveWDF, 2>& circuits);

    /**
        Junction ports: 0 non-inverting branch (+ to G), 1 inverting branch
        (- to G), 2 feedback network (out to -), 3 the up port (G to out).
        Nodes: + 1, - 2, out 3, x 4.
    */
    struct ImpedanceCalc : wdft::DerivedRtypeImpedance<ImpedanceCalc>
    {
        static constexpr wdft::RtypeNetwork<4, 4> network {
            { { { 1, 0 }, { 2, 0 }, { 3, 2 }, { 0, 3 } } },
            { 1, 2, 3, 4, 10.0e6, 100.0, -0.1 },
        };
    };

    /** The supply's mid-point that biases the op-amp, volts. */
    static constexpr double biasVoltage = 4.5;

    void prepare (float sampleRate)
    {
        Vin.prepare (sampleRate);
        C2.prepare (sampleRate);
        RC4.prepare (sampleRate);
        RC5.prepare (sampleRate);
        RCfb.prepare (sampleRate);
        RC6.prepare (sampleRate);
        Vbias.setVoltage ((float) biasVoltage);
    }

    void setDistortionResistance (float ohms) { RCfb.setResistance (ohms); }

    /**
        Puts every capacitor at the charge the bias gives it on silence, so the
        circuit starts at rest instead of charging from empty (call it after
        prepare). The only DC path runs from the bias through R2, R3 and the
        op-amp's input resistance into the feedback resistor; the op-amp holds
        its output at A / (A + 1) of its non-inverting input, the inverting
        leg's capacitors at the inverting input's level and the output
        capacitor at the output's, with no current in the diodes. From empty
        the input capacitor would charge through R2 (22 ms) and drive the
        output capacitor into the diodes, whose resistance near 0 V is
        megohms: the diode voltage would creep for seconds, a drift the
        high-pass turns into a pop at every start.
    */
    void presetOperatingPoint (const netlist::CircuitQuantityList& values, float feedbackOhms) noexcept;

    /**
        The slowest time constant, in seconds, of what the warm-up settles
        after presetOperatingPoint: the inverting leg's capacitors, charged
        through their resistors and the op-amp's output resistance seen through
        the feedback resistor, R_fb / (A + 1).
    */
    static double slowestTimeConstant (const netlist::CircuitQuantityList& values, float feedbackOhms);

    /** Distortion control (0..1) to feedback resistance: 1 Ohm to 100001 Ohm, steep at the top. */
    static float distortionResistance (float distortion) { return 100000.0f * std::pow (distortion, 5.0f) + 1.0f; }

    /** Volume control to output gain: -36 dB to -12 dB, silent below 0.01. */
    static float volumeGain (float volume)
    {
        return volume < 0.01f ? 0.0f : std::pow (10.0f, (-12.0f - 24.0f * (1.0f - volume)) / 20.0f);
    }

    /**
        The output pairs this sample's incident wave with the diode's wave of
        the previous sample: the circuit's voicing depends on that half-sample
        offset, so it is kept.
    */
    inline float process (float x) noexcept
    {
        Vin.setVoltage (x);
        dp.incident (S2.reflected());
        const auto y = (dp.wdf.a + dp.wdf.b) / 2.0f;
        S2.incident (dp.reflected());
        return y;
    }

    /** Runs a block in place with the elements held for it: the same walk, the diode pair solved from its table. */
    void processBlock (float* samples, int numSamples) noexcept
    {
        dpTable.follow (dp);
        for (int n = 0; n < numSamples; ++n)
        {
            Vin.setVoltage (samples[n]);
            dp.incident (S2.reflected());
            samples[n] = (dp.wdf.a + dp.wdf.b) / 2.0f;
            S2.incident (dpTable.reflect (dp));
        }
    }

    wdft::CapacitiveVoltageSourceT<float> Vin { 22.0e-9f }; // "C1"
    wdft::ResistiveVoltageSourceT<float> Vbias { 1.0e6f }; // "R2"
    wdft::WDFParallelT<float, decltype (Vin), decltype (Vbias)> P0 { Vin, Vbias };
    wdft::ResistorT<float> R3 { 1000.0f }; // "R3"
    wdft::WDFSeriesT<float, decltype (P0), decltype (R3)> S0 { P0, R3 };
    wdft::CapacitorT<float> C2 { 1.0e-9f }; // "C2"
    wdft::WDFParallelT<float, decltype (S0), decltype (C2)> P1 { S0, C2 };
    wdft::ResistorCapacitorSeriesT<float> RC4 { 47.0f, 2.2e-6f }; // "R4", "C5"
    wdft::ResistorCapacitorSeriesT<float> RC5 { 560.0f, 4.7e-6f }; // "R5", "C6"
    wdft::WDFParallelT<float, decltype (RC4), decltype (RC5)> P2 { RC4, RC5 };
    wdft::ResistorCapacitorParallelT<float> RCfb { 50.0e3f, 100.0e-12f }; // "C4"
    wdft::RtypeAdaptor<float, 3, ImpedanceCalc, decltype (P1), decltype (P2), decltype (RCfb)> opAmp { P1, P2, RCfb };
    wdft::ResistorCapacitorSeriesT<float> RC6 { 1000.0f, 4.7e-6f }; // "R6", "C7"
    wdft::WDFSeriesT<float, decltype (opAmp), decltype (RC6)> S2 { opAmp, RC6 };
    wdft::DiodePairT<float, decltype (S2), 1, ::OmegaProvider> dp { S2, 5.0e-9f, 0.0517f, 1.0f };
    wdft::DiodePairTable dpTable;
};
} // namespace ferrox::drive
