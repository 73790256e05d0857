#pragma once

#include "Activations.h"
#include "LayerMath.h"
#include "WeightShapes.h"

namespace ferrox::neural
{
/**
    A gated recurrent unit of fixed size, one time step at a time:
        z = sigmoid (R_z h + b_z + K_z x)
        r = sigmoid (R_r h + b_r + K_r x)
        n = tanh ((R_n h + b_hn) r + (b_in + K_n x))
        h' = (1 - z) n + z h
    with the SIMD library's single-precision exp and tanh.

    The weight arrays come in Keras' layout: kernel [inputs][3 x units] and
    recurrent kernel [units][3 x units], column blocks update, reset,
    candidate; bias [2][3 x units], row 0 input side and row 1 recurrent side.
    The update and reset biases are summed; the candidate's two stay apart
    because the reset gate scales only the recurrent one.

    With StateDelay::wholeSteps the state computed at step t is fed into step
    t + k (prepare (k)), as for the LSTM; an unprepared layer runs as the plain
    GRU. Construction allocates nothing.
*/
template <typename Build, int numInputsIn, int numUnitsIn, StateDelay delay = StateDelay::none>
class alignas (Build::alignment) GruLayer
{
    static_assert (delay != StateDelay::fractional, "the GRU only has whole-step delays");

public:
    static constexpr int numInputs = numInputsIn;
    static constexpr int numUnits = numUnitsIn;
    static constexpr int numOutputs = numUnits;
    static constexpr int paddedUnits = paddedSize<Build> (numUnits);
    static constexpr int numVectors = paddedUnits / Build::lanes;

    enum Gate
    {
        updateGate = 0,
        resetGate,
        candidateGate,
        numGates
    };

    GruLayer() noexcept
    {
        detail::zeroFloats<Build> (state, paddedUnits);
        detail::zeroFloats<Build> (&kernel[0][0][0], numGates * numInputs * paddedUnits);
        detail::zeroFloats<Build> (&recurrentKernel[0][0][0], numGates * numUnits * paddedUnits);
        detail::zeroFloats<Build> (&bias[0][0], numBiases * paddedUnits);
    }

    GruLayer (const GruLayer&) = delete;
    GruLayer& operator= (const GruLayer&) = delete;

    /** Kernel K[input][3 x units]. */
    void setKernel (const WeightMatrix& k)
    {
        checkMatrixShape (k, numInputs, numGates * numUnits, "GRU kernel");
        for (int i = 0; i < numInputs; ++i)
            for (int g = 0; g < numGates; ++g)
                for (int u = 0; u < numUnits; ++u)
                    kernel[g][i][u] = k[(size_t) i][(size_t) (g * numUnits + u)];
    }

    /** Recurrent kernel R[state value][3 x units]. */
    void setRecurrentKernel (const WeightMatrix& r)
    {
        checkMatrixShape (r, numUnits, numGates * numUnits, "GRU recurrent kernel");
        for (int j = 0; j < numUnits; ++j)
            for (int g = 0; g < numGates; ++g)
                for (int u = 0; u < numUnits; ++u)
                    recurrentKernel[g][j][u] = r[(size_t) j][(size_t) (g * numUnits + u)];
    }

    /** Bias B[2][3 x units]: row 0 input side, row 1 recurrent side. */
    void setBias (const WeightMatrix& b)
    {
        checkMatrixShape (b, 2, numGates * numUnits, "GRU bias");
        for (int u = 0; u < numUnits; ++u)
        {
            const auto at = [&b, u] (size_t row, int gate) { return b[row][(size_t) (gate * numUnits + u)]; };
            bias[updateBias][u] = at (0, updateGate) + at (1, updateGate);
            bias[resetBias][u] = at (0, resetGate) + at (1, resetGate);
            bias[candidateInputBias][u] = at (0, candidateGate);
            bias[candidateRecurrentBias][u] = at (1, candidateGate);
        }
    }

    /** Whole-step delay k (values below 1 are taken as 1): sizes the history (allocates) and clears the state. */
    template <StateDelay d = delay, std::enable_if_t<d == StateDelay::wholeSteps, int> = 0>
    void prepare (int rateFactor)
    {
        const auto k = rateFactor < 1 ? 1 : rateFactor;
        writeIndex = k - 1;
        history.resize (k, paddedUnits);
        reset();
    }

    /** Zeroes the state (and its history); weights stay. */
    void reset() noexcept
    {
        detail::zeroFloats<Build> (state, paddedUnits);
        if constexpr (delay != StateDelay::none)
            history.clear();
    }

    void forward (const float* x) noexcept
    {
        using B = detail::Vec<Build>;
        using Act = ExactActivations;
        constexpr auto L = Build::lanes;

        B sums[detail::dim (numGates)][detail::dim (numVectors)];
        for (int g = 0; g < numGates; ++g)
            for (int v = 0; v < numVectors; ++v)
                sums[g][v] = B (0.0f);

        for (int j = 0; j < numUnits; ++j)
        {
            const auto hj = B (state[j]);
            for (int g = 0; g < numGates; ++g)
                for (int v = 0; v < numVectors; ++v)
                    sums[g][v] = sums[g][v] + detail::load<Build> (recurrentKernel[g][j] + v * L) * hj;
        }

        float* newState = state;
        if constexpr (delay != StateDelay::none)
            if (history.size() > 0)
                newState = history.slot (writeIndex);

        const detail::BroadcastInputs<Build, numInputs> inputs (x);
        for (int v = 0; v < numVectors; ++v)
        {
            const auto o = v * L;
            const auto input = [&] (int g) { return detail::inputTerm<Build, numInputs> (kernel[g][0], paddedUnits, inputs, o); };

            const auto z = Act::sigmoid ((sums[updateGate][v] + detail::load<Build> (bias[updateBias] + o)) + input (updateGate));
            const auto r = Act::sigmoid ((sums[resetGate][v] + detail::load<Build> (bias[resetBias] + o)) + input (resetGate));
            const auto n = Act::tanh ((sums[candidateGate][v] + detail::load<Build> (bias[candidateRecurrentBias] + o)) * r
                                      + (detail::load<Build> (bias[candidateInputBias] + o) + input (candidateGate)));
            const auto h = detail::load<Build> (state + o);
            detail::store<Build> (newState + o, (B (1.0f) - z) * n + z * h);
        }

        if constexpr (delay != StateDelay::none)
        {
            if (history.size() > 0)
            {
                detail::copyVectors<Build> (state, history.slot (0), numVectors);
                for (int j = 0; j < writeIndex; ++j)
                    detail::copyVectors<Build> (history.slot (j), history.slot (j + 1), numVectors);
            }
        }
    }

    /** The state h after the last step (the layer's output), paddedUnits floats. */
    [[nodiscard]] const float* getOutputs() const noexcept { return state; }
    [[nodiscard]] int getWriteIndex() const noexcept { return writeIndex; }
    [[nodiscard]] int getNumHistorySlots() const noexcept { return history.size(); }

private:
    enum Bias
    {
        updateBias = 0,
        resetBias,
        candidateInputBias,
        candidateRecurrentBias,
        numBiases
    };

    alignas (Build::alignment) float state[detail::dim (paddedUnits)];
    alignas (Build::alignment) float kernel[detail::dim (numGates)][detail::dim (numInputs)][detail::dim (paddedUnits)];
    alignas (Build::alignment) float recurrentKernel[detail::dim (numGates)][detail::dim (numUnits)][detail::dim (paddedUnits)];
    alignas (Build::alignment) float bias[detail::dim (numBiases)][detail::dim (paddedUnits)];
    StateHistory<Build> history;
    int writeIndex = 0;
};
} // namespace ferrox::neural
