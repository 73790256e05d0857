#pragma once

#include <thrum/dsp/WDF.h>
#include <thrum/dsp/WDFRtypeSolver.h>

#include "TrumbleToneWDF.h"

namespace ferrox::tone
{
/**
    The three-band tone stack of "Trainer Tone": a 250 kOhm treble pot behind
    270 pF, a 1 MOhm bass pot (audio taper, bass^4), a 25 kOhm middle pot, the
    100 kOhm slope resistor and the 47 nF and 100 nF capacitors, joined at one
    seven-port junction that an ideal source drives.

    Nodes ground G, In, B, M, X; ports (voltage = first node minus second):
        0  input source          In -> G   (up port)
        1  270 pF, upper, lower  B  -> In  (wiper W between the legs)
        2  bass leg              M  -> B
        3  middle leg            G  -> M
        4  47 nF                 X  -> M
        5  slope 100 k           X  -> In
        6  100 nF                X  -> B

    The output sums the voltages of the lower treble leg, the bass leg and the
    middle leg: the wiper's voltage to ground, negated. The stack inverts, as
    the amplifier's stage around it does.
*/
class TraynorToneWDF
{
public:
    /**
        The junction in loop form, which stays finite when the bass or middle
        leg or either treble leg reaches 0 Ohm (every loop holds a capacitor or
        the slope resistor), and needs only a 3 x 3 inverse per control change.
    */
    struct ImpedanceCalc : wdft::DerivedRtypeImpedance<ImpedanceCalc>
    {
        static constexpr wdft::LoopRtypeNetwork<3, 7> network { { {
            { 1, 1, 1, 1, 0, 0, 0 }, // In -> B -> M -> G: V0 + V1 + V2 + V3 = 0
            { 0, 0, 1, 0, 1, 0, -1 }, // B -> M -> X -> B: V2 + V4 - V6 = 0
            { 0, 1, 0, 0, 0, -1, 1 }, // In -> B -> X -> In: V1 - V5 + V6 = 0
        } } };
    };

    static constexpr float treblePot = 250.0e3f;
    static constexpr float bassPot = 1.0e6f;
    static constexpr float middlePot = 25.0e3f;

    /** Re-discretises the three capacitors for the rate (their states cleared); the junction follows each. */
    void prepare (float sampleRate)
    {
        for (auto* capacitor : { &c47n, &c100n, &trebleCap })
            capacitor->prepare (sampleRate);
    }

    /** Controls in 0..1; the junction is recomputed once per call, changed or not. */
    void setParams (float bass, float middle, float treble)
    {
        const wdft::DeferredImpedanceScope scope { { &trebleChain, &bassLeg, &middleLeg }, rtype };
        trebleUpper.setResistance ((1.0f - treble) * treblePot);
        trebleLower.setResistance (treble * treblePot);
        bassLeg.setResistance (bass * bass * bass * bass * bassPot);
        middleLeg.setResistance (middle * middlePot);
    }

    inline float process (float x) noexcept
    {
        runNetworkSample (input, rtype, x);
        return wdft::voltage (trebleLower) + wdft::voltage (bassLeg) + wdft::voltage (middleLeg);
    }

    wdft::ResistorT<float> trebleUpper { 125.0e3f };
    wdft::ResistorT<float> trebleLower { 125.0e3f };
    wdft::WDFSeriesT<float, decltype (trebleUpper), decltype (trebleLower)> treblePotPair { trebleUpper, trebleLower };
    wdft::CapacitorT<float> trebleCap { 270.0e-12f };
    wdft::WDFSeriesT<float, decltype (trebleCap), decltype (treblePotPair)> trebleChain { trebleCap, treblePotPair };
    wdft::ResistorT<float> bassLeg { 1.0e6f };
    wdft::ResistorT<float> middleLeg { 25.0e3f };
    wdft::CapacitorT<float> c47n { 47.0e-9f };
    wdft::ResistorT<float> slope { 100.0e3f };
    wdft::CapacitorT<float> c100n { 100.0e-9f };

    wdft::LinearRtypeAdaptor<float, 0, ImpedanceCalc, decltype (trebleChain), decltype (bassLeg), decltype (middleLeg), decltype (c47n), decltype (slope), decltype (c100n)> rtype {
        trebleChain, bassLeg, middleLeg, c47n, slope, c100n
    };
    wdft::IdealVoltageSourceT<float, decltype (rtype)> input { rtype };
};
} // namespace ferrox::tone
