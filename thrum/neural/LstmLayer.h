#pragma once

#include "Activations.h"
#include "LayerMath.h"
#include "WeightShapes.h"

#include <algorithm>
#include <cmath>

namespace ferrox::neural
{
/**
    One LSTM layer of fixed size, evaluated one time step at a time.

    Weights are stored transposed into "unit vectors": Hp floats (the unit
    count rounded up to whole vectors of the build), lane u belonging to unit
    u, so every gate is a run of vector multiply-adds over the H recurrent rows.
    Lanes from H upwards stay zero and contribute nothing.

    Gates are stored in the order forget, input, output, candidate. The weight
    setters take PyTorch's transposed layout (gate blocks input, forget,
    candidate, output) and reorder.

    With a state delay the step fed back is not the one just computed: the
    layer keeps histories of its cell state and output and feeds back the
    state of k steps earlier (wholeSteps, prepare (int k)) or a mix of two
    stored states (fractional, prepare (float delay)). That lets a network
    trained at one rate run at a multiple of it while keeping its time
    behaviour.

    Construction allocates nothing; the histories are sized in prepare. A
    layer with a delay that has not been prepared runs as the plain LSTM.
*/
template <typename Build, int numInputsIn, int numUnitsIn, StateDelay delay, typename Activations = FastActivations>
class alignas (Build::alignment) LstmLayer
{
public:
    static constexpr int numInputs = numInputsIn;
    static constexpr int numUnits = numUnitsIn;
    static constexpr int numOutputs = numUnits;
    static constexpr int paddedUnits = paddedSize<Build> (numUnits);
    static constexpr int numVectors = paddedUnits / Build::lanes;
    static constexpr StateDelay stateDelay = delay;

    /** Gate storage order. */
    enum Gate
    {
        forgetGate = 0,
        inputGate,
        outputGate,
        candidateGate,
        numGates
    };

    LstmLayer() noexcept
    {
        detail::zeroFloats<Build> (&outs[0], paddedUnits);
        detail::zeroFloats<Build> (&inputWeights[0][0][0], numGates * numInputs * paddedUnits);
        detail::zeroFloats<Build> (&recurrentWeights[0][0][0], numGates * numUnits * paddedUnits);
        detail::zeroFloats<Build> (&bias[0][0], numGates * paddedUnits);
        detail::zeroFloats<Build> (&gates[0][0], numGates * paddedUnits);
        detail::zeroFloats<Build> (&cell[0], paddedUnits);
    }

    LstmLayer (const LstmLayer&) = delete;
    LstmLayer& operator= (const LstmLayer&) = delete;

    /**
        Input weights from numInputs rows of 4 x numUnits values: value
        g x numUnits + u of row k is the weight of input k for unit u of gate
        block g (input, forget, candidate, output). This is the transpose of
        PyTorch's weight_ih.
    */
    void setInputWeights (const WeightMatrix& rows)
    {
        checkMatrixShape (rows, numInputs, 4 * numUnits, "LSTM input weights");
        for (int k = 0; k < numInputs; ++k)
            for (int block = 0; block < 4; ++block)
                for (int u = 0; u < numUnits; ++u)
                    inputWeights[gateOfTorchBlock (block)][k][u] = rows[(size_t) k][(size_t) (block * numUnits + u)];
    }

    /** Recurrent weights from numUnits rows of 4 x numUnits values, laid out as the input weights. */
    void setRecurrentWeights (const WeightMatrix& rows)
    {
        checkMatrixShape (rows, numUnits, 4 * numUnits, "LSTM recurrent weights");
        for (int j = 0; j < numUnits; ++j)
            for (int block = 0; block < 4; ++block)
                for (int u = 0; u < numUnits; ++u)
                    recurrentWeights[gateOfTorchBlock (block)][j][u] = rows[(size_t) j][(size_t) (block * numUnits + u)];
    }

    /** Bias from 4 x numUnits values in the order of the weight setters. */
    void setBias (const WeightVector& values)
    {
        checkVectorShape (values, 4 * numUnits, "LSTM bias");
        for (int block = 0; block < 4; ++block)
            for (int u = 0; u < numUnits; ++u)
                bias[gateOfTorchBlock (block)][u] = values[(size_t) (block * numUnits + u)];
    }

    /**
        Whole-step state delay: the state computed at step t is fed into step
        t + rateFactor, so 1 is the plain LSTM. Sizes the histories (this
        allocates) and resets the state. A factor below 1 is taken as 1.
    */
    template <StateDelay d = delay, std::enable_if_t<d == StateDelay::wholeSteps, int> = 0>
    void prepare (int rateFactor)
    {
        const auto k = rateFactor < 1 ? 1 : rateFactor;
        writeIndex = k - 1;
        resizeHistories (k);
        reset();
    }

    /**
        Fractional state delay of delaySamples (at least 1; smaller values and
        NaN are taken as 1): the state fed into step t + 1 is
        frac x (state of step t - W) + (1 - frac) x (state of step t - W + 1),
        with frac the fractional part of the delay, which averages to a delay of
        delaySamples steps. Sizes the histories (this allocates) and resets.
    */
    template <StateDelay d = delay, std::enable_if_t<d == StateDelay::fractional, int> = 0>
    void prepare (float delaySamples)
    {
        const auto delayToUse = delaySamples >= 1.0f ? delaySamples : 1.0f;
        const auto frac = delayToUse - std::floor (delayToUse);
        newerSlotWeight = 1.0f - frac;
        olderSlotWeight = frac;
        writeIndex = (int) std::ceil (delayToUse) - (int) std::ceil (frac);
        resizeHistories (writeIndex + 1);
        reset();
    }

    /** Zeroes the output, the cell state and every stored state; weights stay. */
    void reset() noexcept
    {
        detail::zeroFloats<Build> (outs, paddedUnits);
        detail::zeroFloats<Build> (cell, paddedUnits);
        latestOuts = outs;
        if constexpr (delay != StateDelay::none)
        {
            cellHistory.clear();
            outsHistory.clear();
        }
    }

    /**
        One time step from the input vector `x` (aligned, at least one vector
        of the build; input k is read from x[k]). Leaves the new output,
        just computed, in getOutputs().
    */
    void forward (const float* x) noexcept
    {
        constexpr auto L = Build::lanes;

        gatePreActivations<0> (detail::BroadcastInputs<Build, numInputs> (x));

        // New cell state and output, written straight into the state when no
        // history is kept, else into the newest history slot.
        // A delay of exactly one step (a single whole-step slot, or a whole
        // fractional delay of 1, whose older slot has weight 0) feeds back the
        // state just computed: that case writes the state directly instead of
        // passing it through the history.
        bool usesHistory = false;
        if constexpr (delay == StateDelay::wholeSteps)
            usesHistory = cellHistory.size() > 1;
        else if constexpr (delay == StateDelay::fractional)
            usesHistory = cellHistory.size() > 0 && ! (writeIndex == 1 && olderSlotWeight == 0.0f);
        float* newCell = cell;
        float* newOuts = outs;
        if constexpr (delay != StateDelay::none)
        {
            if (usesHistory)
            {
                newCell = cellHistory.slot (writeIndex);
                newOuts = outsHistory.slot (writeIndex);
            }
        }

        for (int v = 0; v < numVectors; ++v)
        {
            const auto o = v * L;
            const auto c = detail::load<Build> (gates[forgetGate] + o) * detail::load<Build> (cell + o)
                           + detail::load<Build> (gates[inputGate] + o)
                                 * Activations::tanh (detail::load<Build> (gates[candidateGate] + o));
            detail::store<Build> (newCell + o, c);
            detail::store<Build> (newOuts + o, detail::load<Build> (gates[outputGate] + o) * Activations::tanh (c));
        }

        if constexpr (delay != StateDelay::none)
        {
            // The newest slot keeps the state just computed until the next step writes it again.
            latestOuts = newOuts;
            if (usesHistory)
                takeDelayedState();
        }
    }

    /**
        The layer output h of the last step, paddedUnits floats: the state just
        computed, also with a state delay (only the recurrence is fed the
        delayed state), so the network's output keeps its timing against its
        input at every rate.
    */
    [[nodiscard]] const float* getOutputs() const noexcept { return latestOuts; }
    [[nodiscard]] const float* getCellState() const noexcept { return cell; }

    /** One unit vector of weights, in storage order, for inspection. */
    [[nodiscard]] const float* getInputWeights (Gate gate, int input) const noexcept { return inputWeights[gate][input]; }
    [[nodiscard]] const float* getRecurrentWeights (Gate gate, int row) const noexcept { return recurrentWeights[gate][row]; }
    [[nodiscard]] const float* getBias (Gate gate) const noexcept { return bias[gate]; }

    [[nodiscard]] int getWriteIndex() const noexcept { return writeIndex; }
    [[nodiscard]] int getNumHistorySlots() const noexcept
    {
        if constexpr (delay == StateDelay::none)
            return 0;
        else
            return cellHistory.size();
    }
    [[nodiscard]] float getNewerSlotWeight() const noexcept { return newerSlotWeight; }
    [[nodiscard]] float getOlderSlotWeight() const noexcept { return olderSlotWeight; }

private:
    static constexpr int gateOfTorchBlock (int block) noexcept
    {
        constexpr int gatesOfBlocks[4] = { inputGate, forgetGate, candidateGate, outputGate };
        return gatesOfBlocks[block];
    }

    /**
        The recurrent sums of as many gates at a time as keep about twelve
        accumulators busy, so that the adds of independent lanes overlap
        instead of waiting on each other; each lane still sums its rows in
        order, so every build gives the same result.
    */
    static constexpr int gatesPerPass = std::clamp (12 / numVectors, 1, (int) numGates);

    template <int firstGate>
    void gatePreActivations (const detail::BroadcastInputs<Build, numInputs>& x) noexcept
    {
        using B = detail::Vec<Build>;
        constexpr auto L = Build::lanes;
        constexpr int count = std::min (gatesPerPass, numGates - firstGate);

        B sums[detail::dim (count * numVectors)];
        for (int i = 0; i < count * numVectors; ++i)
            sums[i] = B (0.0f);

        for (int j = 0; j < numUnits; ++j)
        {
            const auto hj = B (outs[j]);
            for (int g = 0; g < count; ++g)
                for (int v = 0; v < numVectors; ++v)
                    sums[g * numVectors + v] = sums[g * numVectors + v] + detail::load<Build> (recurrentWeights[firstGate + g][j] + v * L) * hj;
        }

        for (int g = 0; g < count; ++g)
        {
            const auto gate = firstGate + g;
            for (int v = 0; v < numVectors; ++v)
            {
                const auto z = (sums[g * numVectors + v] + detail::load<Build> (bias[gate] + v * L))
                               + detail::inputTerm<Build, numInputs> (inputWeights[gate][0], paddedUnits, x, v * L);
                detail::store<Build> (gates[gate] + v * L, gate == candidateGate ? z : Activations::sigmoid (z));
            }
        }

        if constexpr (firstGate + count < numGates)
            gatePreActivations<firstGate + count> (x);
    }

    void resizeHistories (int numSlots)
    {
        if constexpr (delay != StateDelay::none)
        {
            cellHistory.resize (numSlots, paddedUnits);
            outsHistory.resize (numSlots, paddedUnits);
        }
    }

    /** Takes the state to feed back from the histories and moves every slot one step older. */
    void takeDelayedState() noexcept
    {
        if constexpr (delay == StateDelay::wholeSteps)
        {
            detail::copyVectors<Build> (cell, cellHistory.slot (0), numVectors);
            shiftHistory (cellHistory);
            detail::copyVectors<Build> (outs, outsHistory.slot (0), numVectors);
            shiftHistory (outsHistory);
        }
        else if constexpr (delay == StateDelay::fractional)
        {
            mixOldestSlots (cell, cellHistory);
            shiftHistory (cellHistory);
            mixOldestSlots (outs, outsHistory);
            shiftHistory (outsHistory);
        }
    }

    void mixOldestSlots (float* dst, const StateHistory<Build>& history) const noexcept
    {
        // A whole delay gives the older slot no weight: the state is the newer slot.
        if (olderSlotWeight == 0.0f)
        {
            detail::copyVectors<Build> (dst, history.slot (1), numVectors);
            return;
        }

        using B = detail::Vec<Build>;
        const auto older = B (olderSlotWeight);
        const auto newer = B (newerSlotWeight);
        for (int v = 0; v < numVectors; ++v)
        {
            const auto o = v * Build::lanes;
            detail::store<Build> (dst + o, older * detail::load<Build> (history.slot (0) + o)
                                               + newer * detail::load<Build> (history.slot (1) + o));
        }
    }

    void shiftHistory (StateHistory<Build>& history) const noexcept
    {
        for (int j = 0; j < writeIndex; ++j)
            detail::copyVectors<Build> (history.slot (j), history.slot (j + 1), numVectors);
    }

    alignas (Build::alignment) float outs[detail::dim (paddedUnits)];
    alignas (Build::alignment) float inputWeights[detail::dim (numGates)][detail::dim (numInputs)][detail::dim (paddedUnits)];
    alignas (Build::alignment) float recurrentWeights[detail::dim (numGates)][detail::dim (numUnits)][detail::dim (paddedUnits)];
    alignas (Build::alignment) float bias[detail::dim (numGates)][detail::dim (paddedUnits)];
    alignas (Build::alignment) float gates[detail::dim (numGates)][detail::dim (paddedUnits)];
    alignas (Build::alignment) float cell[detail::dim (paddedUnits)];
    const float* latestOuts = outs;
    StateHistory<Build> cellHistory;
    StateHistory<Build> outsHistory;
    int writeIndex = 0;
    float newerSlotWeight = 1.0f;
    float olderSlotWeight = 0.0f;
};
} // namespace ferrox::neural
