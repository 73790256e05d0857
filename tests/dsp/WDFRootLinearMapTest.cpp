/*
 * Compares the rows of a RootLinearMap with an actual pass through a small wave digital circuit.
 * Each trial writes random states, gathers the incident wave at the root, forces a random
 * reflected wave, scatters it down and reads the new states. Every row, applied to the same
 * states, input and reflected wave, must give the matching walked value within a small tolerance.
 */
#include <gtest/gtest.h>

#include <array>
#include <random>

#include <thrum/dsp/WDF.h>
#include <thrum/dsp/WDFRootLinearMap.h>

using namespace ferrox::wdft;

namespace
{
/**
    A clipper with three kinds of memory below its diode pair: a coupling capacitor that
    carries the source (its charge and the last input voltage), a capacitor to ground and
    a series RC leg.
*/
struct Clipper
{
    CapacitiveVoltageSourceT<float> Vin { 1.0e-7f };
    ResistorT<float> R1 { 4700.0f };
    WDFSeriesT<float, decltype (Vin), decltype (R1)> S1 { Vin, R1 };
    CapacitorT<float> C1 { 10.0e-9f };
    ResistorCapacitorSeriesT<float> RC { 2200.0f, 47.0e-9f };
    WDFParallelT<float, decltype (C1), decltype (RC)> P1 { C1, RC };
    WDFParallelT<float, decltype (S1), decltype (P1)> P2 { S1, P1 };
    DiodePairT<float, decltype (P2)> dp { P2, 2.52e-9f };

    static constexpr int numLinearStates = 4;

    // The index order here must match writeLinearStates and the first four entries of the test's
    // column.
    void readLinearStates (float* s) const noexcept
    {
        s[0] = Vin.getState();
        s[1] = Vin.getLastVoltage();
        s[2] = C1.getState();
        s[3] = RC.getState();
    }

    void writeLinearStates (const float* s) noexcept
    {
        Vin.setState (s[0]);
        Vin.setLastVoltage (s[1]);
        C1.setState (s[2]);
        RC.setState (s[3]);
    }

    void gatherToRoot (float x) noexcept
    {
        Vin.setVoltage (x);
        dp.incident (P2.reflected());
    }

    // Sends down whatever dp.wdf.b holds, so b must be set after gatherToRoot and before this
    // call.
    float scatterFromRoot() noexcept
    {
        P2.incident (dp.wdf.b);
        return voltage (C1);
    }
};

TEST (WDFRootLinearMap, PredictsOneWalkOfTheTreeFromAnyStateAndLeavesTheStatesAlone)
{
    Clipper circuit;
    // Preparing changes port resistances and clears states, so it comes before both the state
    // write and the build.
    circuit.Vin.prepare (48000.0f);
    circuit.C1.prepare (48000.0f);
    circuit.RC.prepare (48000.0f);

    std::mt19937 rng (7);
    std::uniform_real_distribution<float> value (-2.0f, 2.0f);
    std::array<float, 4> s {};
    for (auto& v : s)
        v = value (rng);
    // Nonzero states let the comparison after build catch a circuit left at zero or at probe
    // values.
    circuit.writeLinearStates (s.data());

    RootLinearMap<4> map;
    map.build (circuit);
    std::array<float, 4> after {};
    circuit.readLinearStates (after.data());
    EXPECT_EQ (after, s) << "building the map must not disturb the circuit";

    for (int trial = 0; trial < 20; ++trial)
    {
        for (auto& v : s)
            v = value (rng);
        const auto x = value (rng), b = value (rng);
        circuit.writeLinearStates (s.data());

        circuit.gatherToRoot (x);
        const auto a = circuit.dp.wdf.a;
        // Replacing b bypasses the diode law and leaves only the linear part. Since a was read
        // first, the incident row can match only if its weight for b is about zero.
        circuit.dp.wdf.b = b;
        const auto y = circuit.scatterFromRoot();
        std::array<float, 4> walked {};
        circuit.readLinearStates (walked.data());

        // Weights 0 to 3 belong to the states, 4 to the input and 5 to the reflected wave.
        const std::array<float, 6> column { s[0], s[1], s[2], s[3], x, b };
        auto apply = [&column] (const RootLinearMap<4>::Row& row) {
            double sum = 0.0;
            for (size_t j = 0; j < column.size(); ++j)
                sum += (double) row[j] * (double) column[j];
            return sum;
        };
        const auto tolerance = 1.0e-5 * (1.0 + std::abs (a) + std::abs (y));
        EXPECT_NEAR (apply (map.incident), a, tolerance) << trial;
        EXPECT_NEAR (apply (map.output), y, tolerance) << trial;
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR (apply (map.next[i]), walked[i], 1.0e-5 * (1.0 + std::abs (walked[i]))) << trial << ", state " << i;

        // The following sample's incident wave, less its own input's part, from this sample alone.
        circuit.gatherToRoot (0.0f);
        // The states have already advanced, so gathering with a zero input leaves only their
        // contribution to the next incident wave.
        EXPECT_NEAR (apply (map.nextIncident), circuit.dp.wdf.a, 1.0e-4 * (1.0 + std::abs (circuit.dp.wdf.a))) << trial;
    }
}
} // namespace
