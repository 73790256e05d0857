#pragma once

#include <thrum/dsp/DeferredImpedanceScope.h>
#include <thrum/dsp/WDF.h>
#include <thrum/dsp/WDFRtypeSolver.h>

namespace ferrox::tone {
/**
    A passive bass-and-treble tone control as a wave-digital circuit: an
    ideal source drives the coupling capacitor Ca in series with a bridge of
    four nodes, held by one R-type junction whose up port faces the source:

        port 0  treble pot upper part || Rd, then Cd      N1 -> N2
        port 1  RL || (treble pot lower part || Re, then Ce)  N2 -> N3
        port 2  Rc                                        N4 -> N2
        port 3  Rb, then bass pot lower part || Cc        N4 -> N3
        port 4  Ra, then bass pot upper part || Cb        N1 -> N4
        port 5  up port (source and Ca)                   N3 -> N1

    (each port from its - node to its + node). The output is the voltage
    across the load RL.
*/
class BaxandallWDF
{
public:
    /**
        The bridge in loop form (three independent loops of the six ports,
        each port from its - node to its + node): only a 3 x 3 inverse per
        update, cheap enough for every sample of a knob ramp.
    */
    struct ImpedanceCalc : wdft::DerivedRtypeImpedance<ImpedanceCalc>
    {
        static constexpr wdft::LoopRtypeNetwork<3, 6> network { { {
            { 1, 1, 0, 0, 0, 1 }, // N1-N2, N2-N3 and N3-N1 close the loop
            { 0, 1, 1, -1, 0, 0 }, // N2-N3 plus N4-N2 equals N4-N3
            { -1, 0, 1, 0, 1, 0 }, // N1-N4 plus N4-N2 equals N1-N2
        } } };
    };

    static constexpr float potResistance = 100000.0f;

    /** Takes the rate and clears every reactive state. */
    void prepare (float sampleRate)
    {
        Ca.prepare (sampleRate);
        bassB.prepare (sampleRate);
        bassA.prepare (sampleRate);
        trebleA.prepare (sampleRate);
        trebleB.prepare (sampleRate);
    }

    /** Pot positions in 0..1 (kept away from the ends); the junction is recomputed once, changed or not. */
    void setParams (float bass, float treble) noexcept
    {
        const wdft::DeferredImpedanceScope scope { { &loadParallel, &bassSeriesA, &bassSeriesB, &trebleA }, rtype };

        bassA.setResistance (potResistance * bass);
        bassB.setResistance (potResistance * (1.0f - bass));

        const auto trebleUpper = potResistance * treble;
        trebleA.setResistance (trebleUpper * Rd / (trebleUpper + Rd));
        const auto trebleLower = potResistance * (1.0f - treble);
        trebleB.setResistance (trebleLower * Re / (trebleLower + Re));
    }

    /** One sample through the tree; returns the voltage across the load. */
    inline float processSample (float x) noexcept
    {
        Vin.setVoltage (x);
        Vin.incident (inputSeries.reflected());
        inputSeries.incident (Vin.reflected());
        return wdft::voltage (RL);
    }

    // Plain values, combined with the treble pot's parts at the next setParams.
    float Rd = 10000.0f;
    float Re = 1000.0f;

    wdft::ResistorCapacitorSeriesT<float> trebleA { 8333.33f, 6.4e-9f };
    wdft::ResistorCapacitorSeriesT<float> trebleB { 980.392f, 6.4e-8f };
    wdft::ResistorT<float> RL { 1.0e6f };
    wdft::WDFParallelT<float, decltype (RL), decltype (trebleB)> loadParallel { RL, trebleB };

    wdft::ResistorT<float> Rc { 10000.0f };

    wdft::ResistorT<float> Rb { 1000.0f };
    wdft::ResistorCapacitorParallelT<float> bassB { 50000.0f, 2.2e-7f };
    wdft::WDFSeriesT<float, decltype (Rb), decltype (bassB)> bassSeriesB { Rb, bassB };

    wdft::ResistorT<float> Ra { 10000.0f };
    wdft::ResistorCapacitorParallelT<float> bassA { 50000.0f, 2.2e-8f };
    wdft::WDFSeriesT<float, decltype (Ra), decltype (bassA)> bassSeriesA { Ra, bassA };

    wdft::LinearRtypeAdaptor<float, 5, ImpedanceCalc, decltype (trebleA), decltype (loadParallel), decltype (Rc), decltype (bassSeriesB), decltype (bassSeriesA)> rtype {
        trebleA, loadParallel, Rc, bassSeriesB, bassSeriesA
    };

    wdft::CapacitorT<float> Ca { 1.0e-6f };
    wdft::WDFSeriesT<float, decltype (rtype), decltype (Ca)> inputSeries { rtype, Ca };
    wdft::IdealVoltageSourceT<float, decltype (inputSeries)> Vin { inputSeries };
};
} // namespace ferrox::tone
