#pragma once

#include <thrum/dsp/WDF.h>
#include <thrum/dsp/WDFRtypeSolver.h>

namespace ferrox::tone
{
/**
    The treble control both tone networks share: a 250 kOhm pot split into
    its upper part R1 and lower part R2, in series with the 330 pF treble
    capacitor. Either part reaches 0 Ohm at the ends of the travel, which
    the series adaptor and the loop-form junction both accept.
*/
struct TrumbleTrebleBranch
{
    static constexpr float potResistance = 250.0e3f;

    void setTreble (float treble)
    {
        R2.setResistance (potResistance * treble);
        R1.setResistance (potResistance * (1.0f - treble));
    }

    wdft::ResistorT<float> R1 { 125.0e3f };
    wdft::ResistorT<float> R2 { 125.0e3f };
    wdft::WDFSeriesT<float, decltype (R1), decltype (R2)> pot { R1, R2 };
    wdft::CapacitorT<float> C { 330.0e-12f };
    wdft::WDFSeriesT<float, decltype (pot), decltype (C)> branch { pot, C };
};

/** One sample through a network whose ideal input source sits over its junction. */
template <typename Source, typename Junction>
inline void runNetworkSample (Source& input, Junction& junction, float x) noexcept
{
    input.setVoltage (x);
    input.incident (junction.reflected());
    junction.incident (input.reflected());
}

/**
    The "Stage 1" tone network. Nodes ground, input I, X, Y; ports
    0 input (I, G), 1 treble (Y, I), 2 150 k (X, I), 3 100 nF (Y, X),
    4 bass pot || 1 nF, then 9.8 k (G, Y), 5 10 nF then mid pot (G, X).
    The treble chain runs from I through the 330 pF and R1 to the wiper and
    through R2 to Y, and Y reaches ground through the bass branch alone.
    Output: the voltages of R2 and of the bass branch, summed. Each reads as
    its ground-side end minus its input-side end (R2, a grandchild of the
    treble port, as Y minus the wiper; the bass branch as ground minus Y), so
    the sum is the wiper's voltage to ground, negated, as in "Stage 4".
*/
class TrumbleTone1WDF
{
public:
    struct ImpedanceCalc : wdft::DerivedRtypeImpedance<ImpedanceCalc>
    {
        static constexpr wdft::LoopRtypeNetwork<3, 6> network { { {
            { 0, 1, -1, -1, 0, 0 }, // V1 - V2 - V3 = 0
            { 0, 0, 0, 1, 1, -1 }, // V3 + V4 - V5 = 0
            { 1, 0, 1, 0, 0, 1 }, // V0 + V2 + V5 = 0
        } } };
    };

    void prepare (float sampleRate)
    {
        for (auto* capacitor : { &treble.C, &C3, &C4, &C5 })
            capacitor->prepare (sampleRate);
    }

    /** Controls in 0..1; the junction is recomputed once per call, changed or not. */
    void setControls (float trebleValue, float bass, float mid)
    {
        const wdft::DeferredImpedanceScope scope { { &treble.pot, &treble.branch }, rtype };
        treble.setTreble (trebleValue);
        bassPot.setResistance (500.0e3f * (0.01f + 0.99f * bass));
        midPot.setResistance (250.0e3f * mid);
    }

    inline float processSample (float x) noexcept
    {
        runNetworkSample (input, rtype, x);
        return wdft::voltage (treble.R2) + wdft::voltage (bassBranch);
    }

    TrumbleTrebleBranch treble;
    wdft::ResistorT<float> R2 { 150.0e3f };
    wdft::CapacitorT<float> C3 { 100.0e-9f };
    wdft::ResistorT<float> bassPot { 500.0e3f };
    wdft::CapacitorT<float> C4 { 1.0e-9f };
    wdft::WDFParallelT<float, decltype (bassPot), decltype (C4)> bassParallel { bassPot, C4 };
    wdft::ResistorT<float> R4 { 9.8e3f };
    wdft::WDFSeriesT<float, decltype (bassParallel), decltype (R4)> bassBranch { bassParallel, R4 };
    wdft::CapacitorT<float> C5 { 10.0e-9f };
    wdft::ResistorT<float> midPot { 250.0e3f };
    wdft::WDFSeriesT<float, decltype (C5), decltype (midPot)> midBranch { C5, midPot };

    wdft::LinearRtypeAdaptor<float, 0, ImpedanceCalc, decltype (treble.branch), decltype (R2), decltype (C3), decltype (bassBranch), decltype (midBranch)> rtype {
        treble.branch, R2, C3, bassBranch, midBranch
    };
    wdft::IdealVoltageSourceT<float, decltype (rtype)> input { rtype };
};

/**
    The "Stage 4" tone network. Nodes ground, input I, X, Y, Z; ports
    0 input (I, G), 1 treble (Z, Y), 2 33 k (Z, X), 3 22 nF (X, Y),
    4 22 nF (X, I), 5 bass pot (Y, I), 6 mid pot (G, Z).
    The junction's G joins only the source and the mid pot: the two are in
    series, and drawn the other way round this is the classic three-knob
    stack, the source at Z, the treble chain from Z through the 330 pF and
    R1 to the wiper and through R2 to Y, the bass pot to I and the mid pot
    from I to the stack's ground.
    Output: the voltages of R2, the bass pot and the mid pot, summed: the
    wiper's voltage to that ground, negated.
*/
class TrumbleTone4WDF
{
public:
    struct ImpedanceCalc : wdft::DerivedRtypeImpedance<ImpedanceCalc>
    {
        static constexpr wdft::LoopRtypeNetwork<3, 7> network { { {
            { 0, 1, -1, -1, 0, 0, 0 }, // V1 - V2 - V3 = 0
            { 0, 0, 0, 1, -1, 1, 0 }, // V3 - V4 + V5 = 0
            { 1, 0, 1, 0, 1, 0, 1 }, // V0 + V2 + V4 + V6 = 0
        } } };
    };

    void prepare (float sampleRate)
    {
        for (auto* capacitor : { &treble.C, &C3, &C4 })
            capacitor->prepare (sampleRate);
    }

    /** Controls in 0..1; the bass and mid pots reach 0 Ohm at 0. */
    void setControls (float trebleValue, float bass, float mid)
    {
        const wdft::DeferredImpedanceScope scope { { &treble.pot, &treble.branch }, rtype };
        treble.setTreble (trebleValue);
        bassPot.setResistance (1.0e6f * bass);
        midPot.setResistance (20.0e3f * mid);
    }

    inline float processSample (float x) noexcept
    {
        runNetworkSample (input, rtype, x);
        return wdft::voltage (treble.R2) + wdft::voltage (bassPot) + wdft::voltage (midPot);
    }

    TrumbleTrebleBranch treble;
    wdft::ResistorT<float> R2 { 33.0e3f };
    wdft::CapacitorT<float> C3 { 22.0e-9f };
    wdft::CapacitorT<float> C4 { 22.0e-9f };
    wdft::ResistorT<float> bassPot { 1.0e6f };
    wdft::ResistorT<float> midPot { 20.0e3f };

    wdft::LinearRtypeAdaptor<float, 0, ImpedanceCalc, decltype (treble.branch), decltype (R2), decltype (C3), decltype (C4), decltype (bassPot), decltype (midPot)> rtype {
        treble.branch, R2, C3, C4, bassPot, midPot
    };
    wdft::IdealVoltageSourceT<float, decltype (rtype)> input { rtype };
};
} // namespace ferrox::tone
