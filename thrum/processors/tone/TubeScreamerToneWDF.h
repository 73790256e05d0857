#pragma once

#include <algorithm>
#include <thrum/dsp/WDF.h>
#include <thrum/dsp/WDFRtypeSolver.h>

#include <thrum/processors/common/CircuitNetlist.h>

namespace ferrox::tone
{
/**
    Tone and output section of the Tube Screamer: an R-C low-pass into the
    op-amp, the tone pot between its inputs with the wiper to ground through
    a series R-C, a feedback resistor and a coupling R-C into the output
    load. The whole circuit is one R-type root.
*/
class TubeScreamerToneWDF
{
public:
    /** The editable component values, in display order; each setter writes both channels' circuits. */
    static netlist::CircuitQuantityList makeNetlist (std::array<TubeScreamerToneWDF, 2>& circuits);

    /**
        Ports: 0 input branch (P to G), 1 wiper leg (G to W), 2 tone leg A
        (W to P), 3 tone leg B (W to N), 4 feedback resistor (N to O),
        5 output chain (O to G). Nodes: P 1, N 2, W 3, O 4, X 5.
    */
    struct ImpedanceCalc : wdft::DerivedRtypeImpedance<ImpedanceCalc>
    {
        static constexpr wdft::RtypeNetwork<5, 6> network {
            { { { 1, 0 }, { 0, 3 }, { 3, 1 }, { 3, 2 }, { 2, 4 }, { 4, 0 } } },
            { 1, 2, 4, 5, 1.0e9, 100.0, -0.1 },
        };
    };

    void prepare (float sampleRate)
    {
        C5.prepare (sampleRate);
        RC8.prepare (sampleRate);
        RC12.prepare (sampleRate);
        biasSupply.setVoltage (4.5f);
    }

    /** Splits the 20 kOhm tone pot with an audio-like taper; both legs stay at 200 Ohm or more. */
    void setTone (float tone)
    {
        const auto x = 2.0f * tone - 1.0f;
        const auto sign = (float) (x > 0.0f) - (float) (x < 0.0f);
        const auto a = std::clamp ((sign * std::pow (std::abs (x), 0.35f) + 1.0f) / 2.0f, 0.01f, 0.99f);
        RB.setResistance ((1.0f - a) * 20000.0f);
        RA.setResistance (a * 20000.0f);
    }

    inline float process (float x) noexcept
    {
        Vin.setVoltage (x);
        root.compute();
        return wdft::voltage (RL);
    }

    wdft::ResistiveVoltageSourceT<float> Vin { 1000.0f }; // "R7"
    wdft::CapacitorT<float> C5 { 0.22e-6f }; // "C5"
    wdft::WDFParallelT<float, decltype (Vin), decltype (C5)> P1 { Vin, C5 };
    wdft::ResistorCapacitorSeriesT<float> RC8 { 220.0f, 0.22e-6f }; // "R8", "C6"
    wdft::ResistorT<float> RA { 10.0e3f };
    wdft::ResistorT<float> RB { 10.0e3f };
    wdft::ResistorT<float> R11 { 1000.0f }; // "R11"
    wdft::ResistorCapacitorSeriesT<float> RC12 { 1000.0f, 1.0e-6f }; // "R12", "C7"
    wdft::ResistorT<float> RL { 100.0e3f };
    wdft::WDFSeriesT<float, decltype (RL), decltype (RC12)> S1 { RL, RC12 };
    wdft::RootRtypeAdaptor<float, ImpedanceCalc, decltype (P1), decltype (RC8), decltype (RA), decltype (RB), decltype (R11), decltype (S1)> root {
        P1, RC8, RA, RB, R11, S1
    };

    /**
        The 4.5 V bias supply behind "R9". The modelled section is AC-coupled
        at both ends, so the supply has no branch to join: it is kept so that
        "R9" is saved and shown like the other values, and has no effect.
    */
    wdft::ResistiveVoltageSourceT<float> biasSupply { 10.0e3f };
};
} // namespace ferrox::tone
