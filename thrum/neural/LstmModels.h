#pragma once

#include "DenseLayer.h"
#include "LstmLayer.h"
#include "SequentialModel.h"

namespace ferrox::neural
{
/**
    The four LSTM amplifier networks, one LSTM layer and a one-output dense
    layer each, named by inputs and units. 1-28 and 2-24 run inside a
    ResampledRNN and delay their state by whole steps; 1-40 and 2-40 are run
    directly at the host rate with a fractional state delay.
*/
template <typename Build>
using LstmModel1x28 = SequentialModel<Build, LstmLayer<Build, 1, 28, StateDelay::wholeSteps>, DenseLayer<Build, 28, 1>>;

template <typename Build>
using LstmModel2x24 = SequentialModel<Build, LstmLayer<Build, 2, 24, StateDelay::wholeSteps>, DenseLayer<Build, 24, 1>>;

template <typename Build>
using LstmModel1x40 = SequentialModel<Build, LstmLayer<Build, 1, 40, StateDelay::fractional>, DenseLayer<Build, 40, 1>>;

template <typename Build>
using LstmModel2x40 = SequentialModel<Build, LstmLayer<Build, 2, 40, StateDelay::fractional>, DenseLayer<Build, 40, 1>>;
} // namespace ferrox::neural
