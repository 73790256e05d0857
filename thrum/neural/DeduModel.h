#pragma once

#include "Conv1dLayer.h"
#include "DenseLayer.h"
#include "GruLayer.h"
#include "SequentialModel.h"
#include "TanhActivation.h"

namespace ferrox::neural
{
/**
    The network of the DEDU overdrive, whose weights are drawn from a seed
    rather than trained: dense 1 -> 8, tanh, a causal convolution 8 -> 4 with
    three taps two samples apart, tanh, a GRU of 8 units and a dense 8 -> 1.
    Four-lane build only.
*/
using DeduModel = SequentialModel<SseBuild,
                                  DenseLayer<SseBuild, 1, 8>,
                                  TanhActivation<SseBuild, 8>,
                                  Conv1dLayer<SseBuild, 8, 4, 3, 2>,
                                  TanhActivation<SseBuild, 4>,
                                  GruLayer<SseBuild, 4, 8>,
                                  DenseLayer<SseBuild, 8, 1>>;

/** A GRU of 8 units with a whole-step state delay and a dense output: the neural mode of Vavezud. */
using GruModel1x8 = SequentialModel<SseBuild, GruLayer<SseBuild, 1, 8, StateDelay::wholeSteps>, DenseLayer<SseBuild, 8, 1>>;
} // namespace ferrox::neural
