#pragma once

#include "TubeScreamerWDF.h"

#include <thrum/processors/common/CircuitNetlist.h>

namespace ferrox::drive
{
/**
    Distortion Plus: a non-inverting op-amp stage biased at 4.5 V, whose
    ground leg is the distortion control, coupled into a clipping node with an
    antiparallel diode pair (the root), a capacitor and a load resistor.
*/
class MXRDistWDF
{
public:
    /** The editable component values, in display order; each setter writes both channels' circuits. */
    static netlist::CircuitQuantityList makeNetlist (std::array<MXRDistWDF, 2>& circuits);

    /**
        Junction ports: 0 feedback resistor (O to N), 1 input node (P to G),
        2 ground leg (N to G), 3 the up port (O to G): the Tube Screamer's
        op-amp topology with the up port on the output instead of the
        feedback path.
    */
    using ImpedanceCalc = TubeScreamerWDF::ImpedanceCalc;

    void prepare (float sampleRate)
    {
        C1.prepare (sampleRate);
        RC1.prepare (sampleRate);
        RC3.prepare (sampleRate);
        RC5.prepare (sampleRate);
        C5.prepare (sampleRate);
        Vbias.setVoltage ((float) biasVoltage);
    }

    /** The supply's mid-point that biases the op-amp, volts. */
    static constexpr double biasVoltage = 4.5;

    /**
        Puts the coupling capacitors at the charge the bias gives them on
        silence, so the circuit starts at rest instead of charging from empty
        (call it after prepare). The only DC path runs from the bias through
        R2, the op-amp's input resistance and R4; the op-amp holds its output
        at A / (A + 1) of its non-inverting input, the ground leg's capacitor
        at the inverting input's level and the output coupling capacitor at
        the output's, with no current in the diodes. From empty the output
        coupling capacitor alone would take (R5 + 10 kOhm) C4, 20 ms, per
        e-fold.
    */
    void presetOperatingPoint (const netlist::CircuitQuantityList& values) noexcept;

    /**
        The slowest time constant, in seconds, of what the warm-up settles
        after presetOperatingPoint: the ground leg's capacitor, charged through
        its resistance and the op-amp's output resistance seen through R4,
        R4 / (A + 1), and the clipping node's capacitor across the load.
    */
    static double slowestTimeConstant (const netlist::CircuitQuantityList& values, float dist);

    /** The distortion control's ground-leg resistance: less resistance, more gain. */
    static float distortionToResistance (float dist)
    {
        const auto u = 0.5f * dist + 0.5f;
        const auto p = std::pow (0.1f, u);
        const auto q = (p - 1.0f) / -0.9f;
        const auto b = std::pow (0.1f, q);
        return ((b - 1.0f) / 0.9f + 1.0f) * 1000000.0f + 4700.0f;
    }

    void setDistortion (float dist) { RC3.setResistance (distortionToResistance (dist)); }

    /** Level control to output gain: -60 dB to 0 dB with skew 3.1062839 (-12 dB at the middle), exactly 0 at the bottom. */
    static float levelGain (float level)
    {
        const auto dB = -60.0f + 60.0f * std::pow (level, 1.0f / 3.1062839f);
        return dB > -60.0f ? std::pow (10.0f, dB * 0.05f) : 0.0f;
    }

    inline float process (float x) noexcept
    {
        Vin.setVoltage (x);
        dp.incident (P4.reflected());
        P4.incident (dp.reflected());
        return wdft::voltage (Rload);
    }

    /** Runs a block in place with the elements held for it: the same walk, the diode pair solved from its table. */
    void processBlock (float* samples, int numSamples) noexcept
    {
        dpTable.follow (dp);
        for (int n = 0; n < numSamples; ++n)
        {
            Vin.setVoltage (samples[n]);
            dp.incident (P4.reflected());
            P4.incident (dpTable.reflect (dp));
            samples[n] = wdft::voltage (Rload);
        }
    }

    wdft::ResistiveVoltageSourceT<float> Vin { 1.0e-9f };
    wdft::CapacitorT<float> C1 { 1.0e-9f }; // "C1"
    wdft::WDFParallelT<float, decltype (Vin), decltype (C1)> P0 { Vin, C1 };
    wdft::ResistorCapacitorSeriesT<float> RC1 { 10.0e3f, 10.0e-9f }; // "R1", "C2"
    wdft::WDFSeriesT<float, decltype (RC1), decltype (P0)> S0 { RC1, P0 };
    wdft::ResistiveVoltageSourceT<float> Vbias { 1.0e6f }; // "R2"
    wdft::WDFParallelT<float, decltype (Vbias), decltype (S0)> P1 { Vbias, S0 };
    wdft::ResistorT<float> R4 { 1.0e6f }; // "R4"
    wdft::ResistorCapacitorSeriesT<float> RC3 { 1.0e6f + 4.7e3f, 47.0e-9f }; // "C3"
    wdft::RtypeAdaptor<float, 3, ImpedanceCalc, decltype (R4), decltype (P1), decltype (RC3)> opAmp { R4, P1, RC3 };
    wdft::ResistorCapacitorSeriesT<float> RC5 { 10.0e3f, 1.0e-6f }; // "R5", "C4"
    wdft::WDFSeriesT<float, decltype (RC5), decltype (opAmp)> S1 { RC5, opAmp };
    wdft::ResistorT<float> Rload { 10.0e3f };
    wdft::WDFParallelT<float, decltype (Rload), decltype (S1)> P3 { Rload, S1 };
    wdft::CapacitorT<float> C5 { 1.0e-9f }; // "C5"
    wdft::WDFParallelT<float, decltype (C5), decltype (P3)> P4 { C5, P3 };
    wdft::DiodePairT<float, decltype (P4), 1, ::OmegaProvider> dp { P4, 2.52e-9f, 0.02585f, 1.75f };
    wdft::DiodePairTable dpTable;
};
} // namespace ferrox::drive
