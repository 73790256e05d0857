#pragma once

#include <algorithm>
#include <cmath>
#include <thrum/dsp/WDF.h>
#include <thrum/dsp/WDFRtypeSolver.h>

namespace ferrox::tone
{
/**
    Passive tone stack of a bass amplifier: seven branches on one eight-port
    junction under the ideal input source. Bass is a 250 kOhm pot; treble
    splits a 350 kOhm pot between the upper and lower branch and moves the
    treble capacitor with it. The output is the voltage across the lower
    treble branch (ground minus the output node: the stack's output inverted).
*/
class JansenBassToneWDF
{
public:
    static constexpr float treblePotResistance = 350.0e3f;

    /**
        Nodes: in 1, out 2, a 3, b 4 (ground 0). Ports: 0 the input source
        (in, ground), 1 treble capacitor and upper section (out, in), 2 100 k
        (a, in), 3 100 nF (out, a), 4 68 nF (b, a), 5 bass pot (out, b),
        6 6.8 k (ground, b), 7 lower section and 3.3 nF (ground, out).
    */
    struct ImpedanceCalc : wdft::DerivedRtypeImpedance<ImpedanceCalc>
    {
        static constexpr wdft::PassiveRtypeNetwork<4, 8> network {
            { { { 1, 0 }, { 2, 1 }, { 3, 1 }, { 2, 3 }, { 4, 3 }, { 2, 4 }, { 0, 4 }, { 0, 2 } } },
        };
    };

    /** Re-discretises the four capacitors at the rate and clears their states. */
    void prepare (float sampleRate)
    {
        for (auto* capacitor : { &trebleCap, &C3, &C4, &C7 })
            capacitor->prepare (sampleRate);
    }

    /** bass and treble in 0..1; the junction is recomputed on every call, changed or not. */
    void setControls (float bass, float treble)
    {
        const wdft::DeferredImpedanceScope scope { { &bassPot, &upperBranch, &lowerBranch }, rtype };

        const auto p = std::pow (bass, 3.03f);
        bassPot.setResistance (p < 0.01f ? 2500.0f : 250.0e3f * std::min (p, 0.99f));

        const auto q = std::clamp (std::pow (1.0f - treble, 1.842f), 0.01f, 0.99f);
        upperTreble.setResistance (treblePotResistance * q);
        lowerTreble.setResistance (treblePotResistance * (1.0f - q));
        trebleCap.setCapacitance (2.2e-10f + (1.0f - q) * 1.0e-9f);
    }

    inline float processSample (float x) noexcept
    {
        input.setVoltage (x);
        input.incident (rtype.reflected());
        rtype.incident (input.reflected());
        return wdft::voltage (lowerBranch);
    }

    wdft::CapacitorT<float> trebleCap { 220.0e-12f };
    wdft::ResistorT<float> upperTreble { 175.0e3f };
    wdft::WDFSeriesT<float, decltype (trebleCap), decltype (upperTreble)> upperBranch { trebleCap, upperTreble };
    wdft::ResistorT<float> R2 { 100.0e3f };
    wdft::CapacitorT<float> C3 { 100.0e-9f };
    wdft::CapacitorT<float> C4 { 68.0e-9f };
    wdft::ResistorT<float> bassPot { 250.0e3f };
    wdft::ResistorT<float> R6 { 6.8e3f };
    wdft::ResistorT<float> lowerTreble { 175.0e3f };
    wdft::CapacitorT<float> C7 { 3.3e-9f };
    wdft::WDFSeriesT<float, decltype (lowerTreble), decltype (C7)> lowerBranch { lowerTreble, C7 };

    wdft::LinearRtypeAdaptor<float, 0, ImpedanceCalc, decltype (upperBranch), decltype (R2), decltype (C3), decltype (C4), decltype (bassPot), decltype (R6), decltype (lowerBranch)> rtype {
        upperBranch, R2, C3, C4, bassPot, R6, lowerBranch
    };
    wdft::IdealVoltageSourceT<float, decltype (rtype)> input { rtype };
};
} // namespace ferrox::tone
