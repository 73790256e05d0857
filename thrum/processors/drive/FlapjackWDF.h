#pragma once

#include <algorithm>
#include <cmath>
#include <xsimd/xsimd.hpp>

#include <thrum/dsp/WDF.h>
#include <thrum/dsp/WDFRtypeSolver.h>

#include <thrum/processors/common/CircuitNetlist.h>

namespace ferrox::drive
{
/** Port nonlinearities of the Flapjack's op-amp junction, by mode. */
enum class FlapjackMode
{
    Fizzy = 0,
    Bluesberry = 1,
    Peachy = 2,
};

namespace flapjack
{
    using Batch = xsimd::batch<float, xsimd::sse2>;

    /** Port voltage after the mode's limiter. */
    template <int Mode>
    inline Batch limitVoltage (Batch v) noexcept
    {
        if constexpr (Mode == 0)
            return xsimd::clip (v, Batch (-9.0f), Batch (0.0f));
        else if constexpr (Mode == 1)
        {
            const auto u = Batch (-4.5f) - v;
            const auto s = Batch (0.22222222f) * u;
            const auto y = u * Batch (_mm_rsqrt_ps ((Batch (1.0f) + Batch (0.75f) * s * s).data));
            return -(y + Batch (4.5f));
        }
        else
            return Batch (8.0f) * xsimd::sin (v * Batch (0.125f));
    }
} // namespace flapjack

/**
    Ten-port op-amp junction at the root of the Flapjack circuit. After each
    scatter every port voltage passes the mode's limiter, which stands in for
    the op-amp's supply rails and the clipping character.

    The soft limiters ("Bluesberry", "Peachy") are not idempotent: limiting a
    limited voltage pulls it further. Where a port's correction lands in a
    capacitor's charge, it therefore acts once per sample, and a higher rate
    would pull that charge harder per second. A port's correction reaches a
    capacitor behind a series resistor only in the share of the capacitor's
    port resistance, which falls as 1 / rate, so the pull per second stays
    put by itself; a bare capacitor at a port takes the correction whole, and
    its share is set by setCorrectionShare. The hard limit ("Fizzy") is
    idempotent and always applies whole.
*/
template <typename ImpedanceCalcType, typename... PortTypes>
class FlapjackOpAmpRType final : public wdft::RootWDF
{
public:
    static constexpr int numPorts = (int) sizeof...(PortTypes);
    using Matrix = wdft::ScatteringMatrix<float, numPorts>;

    explicit FlapjackOpAmpRType (PortTypes&... ports) : downPorts (ports...)
    {
        wdft::detail::forEachInTuple (downPorts, [this] (auto& port, auto) { port.connectToParent (this); });
    }

    /** S stays as it is while held; the holder recomputes once when it is done. */
    void calcImpedance() override
    {
        if (! holdRecompute)
            ImpedanceCalcType::calcImpedance (*this);
    }

    std::array<float, (size_t) numPorts> getPortResistances() const noexcept
    {
        return wdft::detail::collectPortResistances<float, numPorts, -1> (downPorts, 0.0f);
    }

    inline void compute (int mode) noexcept
    {
        S.scatter (incoming, outgoing);

        switch (mode)
        {
            case 0: limitPorts<0>(); break;
            case 2: limitPorts<2>(); break;
            default: limitPorts<1>(); break;
        }

        wdft::detail::forEachInTuple (downPorts, [this] (auto& port, auto k) {
            port.incident (outgoing[(size_t) k]);
            incoming[(size_t) k] = port.reflected();
        });
    }

    /** The share (0 to 1) of the soft limiters' correction that port k's voltage takes; 1 for every port at construction. */
    void setCorrectionShare (int port, float share) noexcept { correctionShare[(size_t) port] = share; }

    Matrix S;
    bool holdRecompute = false;

private:
    template <int Mode>
    inline void limitPorts() noexcept
    {
        using flapjack::Batch;
        for (size_t k = 0; k < (size_t) Matrix::paddedSize; k += Batch::size)
        {
            const auto a = Batch::load_aligned (&incoming[k]);
            const auto b = Batch::load_aligned (&outgoing[k]);
            const auto unlimited = (a + b) * Batch (0.5f);
            auto v = flapjack::limitVoltage<Mode> (unlimited);
            if constexpr (Mode != (int) FlapjackMode::Fizzy)
                v = unlimited + Batch::load_aligned (&correctionShare[k]) * (v - unlimited);
            (Batch (2.0f) * v - a).store_aligned (&outgoing[k]);
        }
    }

    std::tuple<PortTypes&...> downPorts;
    alignas (16) typename Matrix::WaveVector incoming {};
    alignas (16) typename Matrix::WaveVector outgoing {};
    alignas (16) typename Matrix::WaveVector correctionShare = [] {
        typename Matrix::WaveVector ones {};
        ones.fill (1.0f);
        return ones;
    }();
};

/**
    The Flapjack overdrive: a non-inverting op-amp stage biased at 4.9 V with
    the drive resistance in its gain leg, a presence network around a 47 kOhm
    pot, and the low-cut output branch on the pot's wiper. One per channel.
*/
class FlapjackWDF
{
public:
    /** The editable component values, in display order; each setter writes both channels' circuits. */
    static netlist::CircuitQuantityList makeNetlist (std::array<FlapjackWDF, 2>& circuits);

    /**
        Ports: 0 input branch (INP-G), 1 gain branch (INN-G), 2 R3 (INN-F),
        3 R5 (OUT-F), 4 R6 (OUT-G'), 5 C6 (G'-G), 6 upper pot (G'-W),
        7 lower pot (W-F), 8 presence branch (F-G), 9 output branch (W-G).
        Nodes: INP 1, INN 2, OUT 3, F 4, G' 5, W 6, X 7.
    */
    struct ImpedanceCalc : wdft::DerivedRtypeImpedance<ImpedanceCalc>
    {
        static constexpr wdft::RtypeNetwork<7, 10> network {
            { { { 1, 0 }, { 2, 0 }, { 2, 4 }, { 3, 4 }, { 3, 5 }, { 5, 0 }, { 5, 6 }, { 6, 4 }, { 4, 0 }, { 6, 0 } } },
            { 1, 2, 3, 7, 500.0e6, 100000.0, -0.1 },
        };
    };

    /**
        The rate the soft limiters' pull on C6 is set for: up to it C6 takes
        the limiter's correction whole each sample, above it the share
        designRate / rate, so its charge is pulled as hard per second at every
        rate.
    */
    static constexpr float designRate = 48000.0f;

    /** The root port C6 sits on, bare: the one whose correction lands whole in a capacitor. */
    static constexpr int bareCapacitorPort = 5;

    /** Re-discretises and starts the capacitors at the circuit's bias point. */
    void prepare (double sampleRate)
    {
        const auto fs = (float) sampleRate;
        Vin.prepare (fs);
        Vin.presetState (-4.837263f);
        C2.prepare (fs);
        C2.presetState (4.836629f);
        C6.prepare (fs);
        C6.presetState (-5.027406f);
        C7.prepare (fs);
        C7.presetState (5.078020f);
        Clowcut.prepare (fs);
        Clowcut.presetState (5.051812f);
        Vbias.setVoltage (4.9f);
        root.setCorrectionShare (bareCapacitorPort, std::min (1.0f, designRate / fs));
    }

    /** Drive control to the drive value of setParameters: (1 - k x)^2, k = 0.9 in "Peachy", else 1. */
    static float driveTaper (float drive, int mode)
    {
        const auto k = mode == (int) FlapjackMode::Peachy ? 0.9f : 1.0f;
        const auto t = 1.0f - k * drive;
        return t * t;
    }

    /** Drive value (already tapered), presence and low-cut corner; recomputes S once, changed or not. */
    void setParameters (float drive, float presence, float lowCutHz)
    {
        root.holdRecompute = true;
        Rdrive.setResistance (47000.0f * drive + 220.0f);
        RpotLower.setResistance (47000.0f * presence);
        RpotUpper.setResistance ((1.0f - presence) * 47000.0f);
        Clowcut.setCapacitance (1.0f / (295309.72f * lowCutHz));
        root.holdRecompute = false;
        root.calcImpedance();
    }

    inline float process (float x, int mode) noexcept
    {
        Vin.setVoltage (x);
        root.compute (mode);
        return wdft::voltage (Rlevel);
    }

    wdft::CapacitiveVoltageSourceT<float> Vin { 10.0e-9f }; // "C1"
    wdft::ResistiveVoltageSourceT<float> Vbias { 1.0e6f }; // "R1"
    wdft::WDFParallelT<float, decltype (Vin), decltype (Vbias)> Pin { Vin, Vbias };
    wdft::ResistorT<float> R2 { 10.0e3f }; // "R2"
    wdft::WDFSeriesT<float, decltype (R2), decltype (Pin)> Sin { R2, Pin };
    wdft::CapacitorT<float> C2 { 10.0e-6f }; // "C2"
    wdft::ResistorT<float> Rdrive { 220.0f };
    wdft::WDFSeriesT<float, decltype (C2), decltype (Rdrive)> Sgain { C2, Rdrive };
    wdft::ResistorT<float> R3 { 100.0e3f }; // "R3"
    wdft::ResistorT<float> R5 { 10.0e3f }; // "R5"
    wdft::ResistorT<float> R6 { 10.0e3f }; // "R6"
    wdft::CapacitorT<float> C6 { 22.0e-9f }; // "C6"
    wdft::ResistorT<float> RpotUpper { 23.5e3f };
    wdft::ResistorT<float> RpotLower { 23.5e3f };
    wdft::CapacitorT<float> C7 { 82.0e-9f }; // "C7"
    wdft::ResistorT<float> R7 { 1.0e3f }; // "R7"
    wdft::WDFSeriesT<float, decltype (C7), decltype (R7)> Spresence { C7, R7 };
    wdft::CapacitorT<float> Clowcut { 47.0e-9f };
    wdft::ResistorT<float> Rlevel { 47.0e3f };
    wdft::WDFSeriesT<float, decltype (Clowcut), decltype (Rlevel)> Sout { Clowcut, Rlevel };

    FlapjackOpAmpRType<ImpedanceCalc,
                       decltype (Sin), decltype (Sgain), decltype (R3), decltype (R5), decltype (R6),
                       decltype (C6), decltype (RpotUpper), decltype (RpotLower), decltype (Spresence), decltype (Sout)>
        root { Sin, Sgain, R3, R5, R6, C6, RpotUpper, RpotLower, Spresence, Sout };
};
} // namespace ferrox::drive
