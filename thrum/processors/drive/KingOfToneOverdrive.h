#pragma once

#include <thrum/dsp/WDF.h>
#include <thrum/dsp/WDFDiodePairTable.h>
#include <thrum/dsp/WDFRtypeSolver.h>

namespace ferrox::drive
{
/**
    Second stage of the Tone King in its overdrive modes: an inverting op-amp
    stage biased at 4.5 V whose feedback holds a resistor in parallel with a
    clipping resistor in series with an antiparallel diode pair (the root).
*/
class KingOfToneOverdrive
{
public:
    /**
        Junction ports: 0 input leg (N to G), 1 bias source (P to G), 2 output
        load (O to G), 3 the up port (O to N). Nodes: P 1, N 2, O 3, X 4.
    */
    struct ImpedanceCalc : wdft::DerivedRtypeImpedance<ImpedanceCalc>
    {
        static constexpr wdft::RtypeNetwork<4, 4> network {
            { { { 2, 0 }, { 1, 0 }, { 3, 0 }, { 3, 2 } } },
            { 1, 2, 3, 4, 1.0e6, 100.0, -1.0 },
        };
    };

    void prepare (float sampleRate)
    {
        Vin.prepare (sampleRate);
        Vbias.setVoltage (4.5f);
    }

    inline float process (float x) noexcept
    {
        Vin.setVoltage (x);
        dp.incident (S1.reflected());
        S1.incident (dp.reflected());
        return wdft::voltage (RL);
    }

    /** Runs a block in place: the same walk, the diode pair solved from its table. */
    void processBlock (float* samples, int numSamples) noexcept
    {
        dpTable.follow (dp);
        for (int n = 0; n < numSamples; ++n)
        {
            Vin.setVoltage (samples[n]);
            dp.incident (S1.reflected());
            S1.incident (dpTable.reflect (dp));
            samples[n] = wdft::voltage (RL);
        }
    }

    wdft::ResistiveCapacitiveVoltageSourceT<float> Vin { 10.0e3f, 100.0e-9f }; // "R9", "C7"
    wdft::ResistiveVoltageSourceT<float> Vbias { 1.0e6f };
    wdft::ResistorT<float> RL { 1.0e9f };
    wdft::RtypeAdaptor<float, 3, ImpedanceCalc, decltype (Vin), decltype (Vbias), decltype (RL)> opAmp { Vin, Vbias, RL };
    wdft::ResistorT<float> R10 { 220.0e3f }; // "R10"
    wdft::WDFParallelT<float, decltype (opAmp), decltype (R10)> P1 { opAmp, R10 };
    wdft::ResistorT<float> R11 { 6.8e3f }; // "R11"
    wdft::WDFSeriesT<float, decltype (R11), decltype (P1)> S1 { R11, P1 };
    wdft::DiodePairT<float, decltype (S1)> dp { S1, 2.9849129e-10f, 0.08240273f, 1.0f };
    wdft::DiodePairTable dpTable;
};

/** Output clipper of the Tone King: a resistor feeding an antiparallel diode pair to ground. */
class KingOfToneClipper
{
public:
    /** The diode voltage: a soft-clipped copy of x with the opposite sign. */
    inline float process (float x) noexcept
    {
        Vs.setVoltage (x);
        dp.incident (inverter.reflected());
        inverter.incident (dp.reflected());
        return wdft::voltage (dp);
    }

    /** Runs a block in place: the same walk, the diode pair solved from its table. */
    void processBlock (float* samples, int numSamples) noexcept
    {
        dpTable.follow (dp);
        for (int n = 0; n < numSamples; ++n)
        {
            Vs.setVoltage (samples[n]);
            dp.incident (inverter.reflected());
            inverter.incident (dpTable.reflect (dp));
            samples[n] = wdft::voltage (dp);
        }
    }

    wdft::ResistiveVoltageSourceT<float> Vs { 1000.0f }; // "R12"
    wdft::PolarityInverterT<float, decltype (Vs)> inverter { Vs };
    wdft::DiodePairT<float, decltype (inverter)> dp { inverter, 2.52e-9f, 0.0452892f, 1.0f };
    wdft::DiodePairTable dpTable;
};
} // namespace ferrox::drive
