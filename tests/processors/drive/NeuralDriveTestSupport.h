#pragma once

#include <thrum/neural/ResampledRNN.h>

#include <vector>

namespace ferrox::test
{
/** Runs fn on the recurrent layer of whichever build the resampled network holds. */
template <typename Rnn, typename Fn>
auto onLstmLayer (Rnn& rnn, Fn&& fn)
{
    if (auto* sse = rnn.model.getSseModel())
        return fn (sse->template getLayer<0>());
    return fn (rnn.model.getAvxModel()->template getLayer<0>());
}

/** Number of state slots the network's LSTM keeps: the whole-step delay k. */
template <typename Rnn>
int stateHistorySlots (Rnn& rnn)
{
    return onLstmLayer (rnn, [] (auto& lstm) { return lstm.getNumHistorySlots(); });
}

/** The LSTM's output vector (its hidden state), to see whether a network ran. */
template <typename Rnn>
std::vector<float> lstmOutputs (Rnn& rnn)
{
    return onLstmLayer (rnn, [] (auto& lstm) {
        using Lstm = std::decay_t<decltype (lstm)>;
        return std::vector<float> (lstm.getOutputs(), lstm.getOutputs() + Lstm::numUnits);
    });
}
} // namespace ferrox::test
