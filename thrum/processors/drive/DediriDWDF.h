#pragma once

#include <thrum/dsp/WDF.h>
#include <thrum/dsp/WDFRtype.h>
#include <thrum/neural/EluActivation.h>
#include <thrum/neural/TriodeModel.h>

#include <array>
#include <cmath>

namespace ferrox::drive
{
/** The triode network of the Dediri D stages: 2 -> 8, four times 8 -> 8 (ELU after each), 8 -> 2. */
using DediriDTriodeNetwork = ferrox::neural::TriodeModelType<float, 4, 8, ferrox::neural::ELuActivationApproxT<float, 8>>;

/**
    Closes the two upward ports of a triode stage's junction (port 0 grid to
    cathode, port 1 plate to cathode) with a network that maps the two waves
    reaching the triode to the two it reflects. The network has no state, so
    one instance serves every stage; this only holds a reference to it.
*/
template <typename T, typename ModelType>
class NeuralTriodeModel
{
public:
    explicit NeuralTriodeModel (ModelType& network) noexcept : model (network) {}

    inline void compute (const std::array<T, 2>& incident, std::array<T, 2>& reflected) noexcept
    {
        model.forward (incident[0], incident[1]);
        const auto* y = model.getOutputs();
        reflected[0] = y[0];
        reflected[1] = y[1];
    }

private:
    ModelType& model;
};

/**
    One common-cathode triode gain stage as a wave-digital circuit: the grid,
    cathode and plate networks meet at an R-type junction whose two upward
    ports are closed by the neural triode.

    Grid network: the input source (1k, polarity inverted) parallel to 220 pF,
    then 10k in series, all parallel to the 1M grid leak. Cathode network:
    1.5k parallel to 47 uF. Plate network: the 232 V supply behind 125k,
    parallel to the 22 nF coupling capacitor in series with the load (470k
    parallel to 22 pF, then the 22k output resistor). The output is the
    voltage across the 22k resistor, so the supply's DC stays behind the
    coupling capacitor.
*/
template <typename T, typename TriodeType>
class DediriDWDF
{
public:
    /**
        The rate the triode network was made for. Its map holds the grid and
        plate networks' port resistances as they are at this rate (their
        capacitors' resistances follow the rate), so the stage only answers
        as the circuit does at this rate, and the processor runs it here
        whatever the host's rate. The triode port resistance's exponent also
        changes here.
    */
    static constexpr T modelSampleRate = (T) 96000;
    static constexpr T supplyVoltage = (T) 232;

    /** The cathode's bypass network, the slowest in the stage: it sets how long a stage takes to reach its operating point. */
    static constexpr double cathodeResistance = 1.5e3;
    static constexpr double cathodeCapacitance = 47.0e-6;
    static constexpr double slowestTimeConstant = cathodeResistance * cathodeCapacitance;

    /** Resistance of both triode ports: 1000 Ohm at the model rate, falling as (fs / 96 kHz)^-E. */
    static T triodePortResistance (T sampleRate) noexcept
    {
        const auto ratio = (double) sampleRate / (double) modelSampleRate;
        const auto exponent = ratio <= 1.0 ? 0.2 : 0.29;
        return (T) (1000.0 / std::pow (ratio, exponent));
    }

    /**
        The junction's scattering coefficients. Junction indices: 0 triode
        grid-cathode, 1 triode plate-cathode, 2 grid network, 3 cathode
        network, 4 plate network. Every entry is a ratio over
        D = (Rt + Rg) Rk + (Rt + Rg + Rk) Rp + (Rt + Rg + Rk) Rt.
    */
    struct ImpedanceCalc
    {
        template <typename Adaptor>
        static void calcImpedance (Adaptor& adaptor)
        {
            const auto resistances = adaptor.getPortResistances();
            const auto Rg = (double) resistances[0];
            const auto Rk = (double) resistances[1];
            const auto Rp = (double) resistances[2];
            const auto Rt = (double) triodePortResistance (adaptor.getSampleRate());

            const auto D = (Rt + Rg) * Rk + (Rt + Rg + Rk) * Rp + (Rt + Rg + Rk) * Rt;
            const auto set = [&adaptor, D] (int outgoing, int incident, double numerator) {
                adaptor.set (wdft::OutgoingPort { outgoing }, wdft::IncidentPort { incident }, (T) (numerator / D));
            };

            // Up to the triode: from the three networks only.
            set (0, 2, 2.0 * Rt * (Rp + Rk + Rt));
            set (0, 3, -2.0 * Rt * (Rp + Rt));
            set (0, 4, -2.0 * Rk * Rt);
            set (1, 2, -2.0 * Rk * Rt);
            set (1, 3, -2.0 * Rt * (Rt + Rg));
            set (1, 4, 2.0 * Rt * (Rt + Rg + Rk));

            // Down to the grid network.
            set (2, 0, 2.0 * Rg * (Rk + Rp + Rt));
            set (2, 1, -2.0 * Rg * Rk);
            set (2, 2, (Rt - Rg + Rk) * Rt + (Rt - Rg) * Rk + (Rt - Rg + Rk) * Rp);
            set (2, 3, 2.0 * Rg * (Rt + Rp));
            set (2, 4, 2.0 * Rg * Rk);

            // Down to the cathode network.
            set (3, 0, -2.0 * Rk * (Rt + Rp));
            set (3, 1, -2.0 * Rk * (Rt + Rg));
            set (3, 2, 2.0 * Rk * (Rt + Rp));
            set (3, 3, (Rt + Rg - Rk) * (Rp + Rt) - (Rt + Rg) * Rk);
            set (3, 4, 2.0 * Rk * (Rt + Rg));

            // Down to the plate network.
            set (4, 0, -2.0 * Rk * Rp);
            set (4, 1, 2.0 * Rp * (Rt + Rg + Rk));
            set (4, 2, 2.0 * Rk * Rp);
            set (4, 3, 2.0 * Rp * (Rt + Rg));
            set (4, 4, (Rt + Rg) * Rk - (Rt + Rg + Rk) * Rp + (Rt + Rg + Rk) * Rt);
        }
    };

    template <typename ModelType>
    explicit DediriDWDF (ModelType& triodeNetwork) : triode (triodeNetwork)
    {
    }

    /** Sets the rate of every reactive element and clears their states; the supply comes on. */
    void prepare (T sampleRate)
    {
        root.setSampleRate (sampleRate);
        Cin.prepare (sampleRate);
        cathodeNetwork.prepare (sampleRate);
        RCload.prepare (sampleRate);
        Cout.prepare (sampleRate);
        Vb.setVoltage (supplyVoltage);
    }

    /** One sample in (volts at the grid's source), the voltage across the output resistor out. */
    inline T processSample (T x) noexcept
    {
        Vin.setVoltage (x);
        root.compute();
        return wdft::voltage (R3);
    }

private:
    // Grid network
    wdft::ResistiveVoltageSourceT<T> Vin { (T) 1.0e3 };
    wdft::PolarityInverterT<T, decltype (Vin)> inverter { Vin };
    wdft::CapacitorT<T> Cin { (T) 220.0e-12 };
    wdft::WDFParallelT<T, decltype (inverter), decltype (Cin)> gridParallel { inverter, Cin };
    wdft::ResistorT<T> R1 { (T) 10.0e3 };
    wdft::WDFSeriesT<T, decltype (gridParallel), decltype (R1)> gridSeries { gridParallel, R1 };
    wdft::ResistorT<T> R2 { (T) 1.0e6 };
    wdft::WDFParallelT<T, decltype (gridSeries), decltype (R2)> gridNetwork { gridSeries, R2 };

    // Cathode network
    wdft::ResistorCapacitorParallelT<T> cathodeNetwork { (T) cathodeResistance, (T) cathodeCapacitance };

    // Plate network
    wdft::ResistorCapacitorParallelT<T> RCload { (T) 470.0e3, (T) 22.0e-12 };
    wdft::ResistorT<T> R3 { (T) 22.0e3 };
    wdft::WDFSeriesT<T, decltype (RCload), decltype (R3)> loadSeries { RCload, R3 };
    wdft::CapacitorT<T> Cout { (T) 22.0e-9 };
    wdft::WDFSeriesT<T, decltype (Cout), decltype (loadSeries)> couplingSeries { Cout, loadSeries };
    wdft::ResistiveVoltageSourceT<T> Vb { (T) 125.0e3 };
    wdft::WDFParallelT<T, decltype (Vb), decltype (couplingSeries)> plateNetwork { Vb, couplingSeries };

    TriodeType triode;

public:
    using Root = wdft::RtypeAdaptorMultN<T, 2, ImpedanceCalc, TriodeType, decltype (gridNetwork), decltype (cathodeNetwork), decltype (plateNetwork)>;

    /** The junction, for inspection of its coefficients and of the waves at the triode. */
    [[nodiscard]] const Root& getJunction() const noexcept { return root; }

private:
    Root root { triode, gridNetwork, cathodeNetwork, plateNetwork };
};

/** The stage as the processor uses it. */
using DediriDStage = DediriDWDF<float, NeuralTriodeModel<float, DediriDTriodeNetwork>>;
} // namespace ferrox::drive
