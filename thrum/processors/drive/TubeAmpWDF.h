#pragma once

#include <thrum/dsp/WDF.h>

#include <cmath>

namespace ferrox::drive
{
/**
    The tube stage of "Dirty Tube", in double precision: the input source
    (seen inverted) in parallel with a ladder of three picofarad capacitors
    and a power-law current source, behind a series resistor, into a diode at
    the root. The current source follows the input and the previous output,
    which closes a one-sample feedback loop. The capacitors use the alpha
    transform (alpha 0.4) at the rate given to the constructor.
*/
class TubeAmpWDF
{
public:
    static constexpr double capacitorAlpha = 0.4;

    explicit TubeAmpWDF (double sampleRate)
        : Ca (3.3e-13, capacitorAlpha, sampleRate),
          Cb (1.7e-12, capacitorAlpha, sampleRate),
          Cc (1.6e-12, capacitorAlpha, sampleRate)
    {
    }

    // The adaptors hold references to the elements beside them.
    TubeAmpWDF (const TubeAmpWDF&) = delete;
    TubeAmpWDF& operator= (const TubeAmpWDF&) = delete;

    /**
        Below this |u| the source gives no current. The power law's slope is
        infinite at 0, so through the one-sample feedback any residue (the
        diode's approximation leaves about 1e-22 V at rest) grows into a
        Nyquist-rate ring of about -90 dB that never ends. With no gain
        near 0 the loop comes to rest; the band sits some 80 dB below the
        circuit's full-scale input.
    */
    static constexpr double sourceDeadZone = 1.0e-5;

    /** The current of the source for an input x and the previous output: 2e-9 sign (u) |u|^0.33, u = 0.1 x - 0.01 y. */
    static double sourceCurrent (double x, double previousOutput) noexcept
    {
        const auto u = 0.1 * x - 0.01 * previousOutput;
        if (std::abs (u) < sourceDeadZone)
            return 0.0;
        return std::copysign (2.0e-9 * std::pow (std::abs (u), 0.33), u);
    }

    /** One sample: the voltage across the current source for an input voltage x. */
    inline double processSample (double x) noexcept
    {
        Vin.setVoltage (x);
        Isrc.setCurrent (sourceCurrent (x, lastOutput));

        diode.incident (S1.reflected());
        S1.incident (diode.reflected());

        lastOutput = wdft::voltage (Ca);
        return lastOutput;
    }

    [[nodiscard]] double getLastOutput() const noexcept { return lastOutput; }

private:
    wdft::ResistiveCurrentSourceT<double> Isrc { 1.0e9 };
    wdft::CapacitorAlphaT<double> Ca;
    wdft::WDFParallelT<double, decltype (Ca), decltype (Isrc)> P3 { Ca, Isrc };

    wdft::CapacitorAlphaT<double> Cb;
    wdft::WDFSeriesT<double, decltype (Cb), decltype (P3)> S2 { Cb, P3 };

    wdft::CapacitorAlphaT<double> Cc;
    wdft::WDFParallelT<double, decltype (Cc), decltype (S2)> P2 { Cc, S2 };

    wdft::ResistiveVoltageSourceT<double> Vin { 1.0e-9 };
    wdft::PolarityInverterT<double, decltype (Vin)> inverter { Vin };
    wdft::WDFParallelT<double, decltype (inverter), decltype (P2)> P1 { inverter, P2 };

    wdft::ResistorT<double> Rs { 2700.0 };
    wdft::WDFSeriesT<double, decltype (Rs), decltype (P1)> S1 { Rs, P1 };

    wdft::DiodeT<double, decltype (S1)> diode { S1, 1.0e-10, 0.02585, 1.0 };

    double lastOutput = 0.0;
};
} // namespace ferrox::drive
