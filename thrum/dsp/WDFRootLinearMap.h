#pragma once

#include <array>

namespace ferrox::wdft
{
/**
    The linear network below a circuit's one nonlinear root, reduced to sums
    over the states of its reactive elements. With s the states before a
    sample, x the sample's input and b the wave the root reflects:

        a  = incident . (s, x)       the wave the root receives
        y  = output . (s, x, b)      the circuit's output
        s' = next . (s, x, b)        the states after the sample

    A tree walk up and down for every sample is a long chain of dependent
    adds and multiplies; these sums are short and independent, so a sample
    costs little more than the root's own solve. Each column is read off by
    running the circuit's own gather and scatter once with a unit state or
    input, so the map does what the tree does, up to float rounding. It holds
    only while no element value changes: build it again after any change.

    The network must be linear and without sources of its own (no bias
    voltages): a state that holds a large constant while its pole is slow
    would carry the rounding of these sums into its operating point, where the
    tree's own small updates do not.

    Circuit provides numLinearStates, readLinearStates (float*),
    writeLinearStates (const float*), gatherToRoot (x) (which leaves the
    root's incident wave in dp.wdf.a) and scatterFromRoot() (which sends
    dp.wdf.b down and returns the output).
*/
template <int NumStates>
struct RootLinearMap
{
    static constexpr int numColumns = NumStates + 2;
    static constexpr int inputColumn = NumStates; // the sample's input x
    static constexpr int rootColumn = NumStates + 1; // the root's reflected wave b

    using Row = std::array<float, (size_t) numColumns>;

    Row incident {}; // its root entry is 0: the root's wave does not reach back within a sample
    Row output {};
    std::array<Row, (size_t) NumStates> next {};

    /** incident . next: the following sample's incident wave from this sample's (s, x, b), less its own input's part. */
    Row nextIncident {};

    /** Probes the circuit, leaving its states as they were. */
    template <typename Circuit>
    void build (Circuit& circuit) noexcept
    {
        static_assert (Circuit::numLinearStates == NumStates);

        std::array<float, (size_t) NumStates> saved {}, probe {};
        circuit.readLinearStates (saved.data());

        for (int j = 0; j < numColumns; ++j)
        {
            probe.fill (0.0f);
            if (j < NumStates)
                probe[(size_t) j] = 1.0f;
            circuit.writeLinearStates (probe.data());

            circuit.gatherToRoot (j == inputColumn ? 1.0f : 0.0f);
            incident[(size_t) j] = j == rootColumn ? 0.0f : circuit.dp.wdf.a;
            circuit.dp.wdf.b = j == rootColumn ? 1.0f : 0.0f;
            output[(size_t) j] = circuit.scatterFromRoot();

            circuit.readLinearStates (probe.data());
            for (size_t i = 0; i < (size_t) NumStates; ++i)
                next[i][(size_t) j] = probe[i];
        }

        circuit.writeLinearStates (saved.data());

        for (size_t j = 0; j < (size_t) numColumns; ++j)
        {
            double sum = 0.0;
            for (size_t i = 0; i < (size_t) NumStates; ++i)
                sum += (double) incident[i] * (double) next[i][j];
            nextIncident[j] = (float) sum;
        }
    }
};
} // namespace ferrox::wdft
