#pragma once

#include "TestModels.h"

#include <cmath>
#include <vector>

namespace marrow::test
{
/**
    The LSTM-and-dense network of a model file evaluated in double precision,
    straight from the PyTorch layout: the independent reference the networks
    are compared with.
*/
class ReferenceLstm
{
public:
    explicit ReferenceLstm (const ModelSpec& s) : spec (s), h ((size_t) s.numUnits, 0.0), c ((size_t) s.numUnits, 0.0) {}

    /** One step; returns the network output (without the dry sample). */
    double step (const std::vector<double>& x)
    {
        const auto units = spec.numUnits;
        std::vector<double> pre ((size_t) (4 * units));
        for (int r = 0; r < 4 * units; ++r)
        {
            double sum = (double) spec.biasIh[(size_t) r] + (double) spec.biasHh[(size_t) r];
            for (int k = 0; k < spec.inputSize; ++k)
                sum += (double) spec.weightIh[(size_t) r][(size_t) k] * x[(size_t) k];
            for (int k = 0; k < units; ++k)
                sum += (double) spec.weightHh[(size_t) r][(size_t) k] * h[(size_t) k];
            pre[(size_t) r] = sum;
        }

        const auto sigmoid = [] (double z) { return 1.0 / (1.0 + std::exp (-z)); };
        double y = spec.linBias[0];
        for (int u = 0; u < units; ++u)
        {
            const auto i = sigmoid (pre[(size_t) u]);
            const auto f = sigmoid (pre[(size_t) (units + u)]);
            const auto g = std::tanh (pre[(size_t) (2 * units + u)]);
            const auto o = sigmoid (pre[(size_t) (3 * units + u)]);
            c[(size_t) u] = f * c[(size_t) u] + i * g;
            h[(size_t) u] = o * std::tanh (c[(size_t) u]);
            y += (double) spec.linWeight[0][(size_t) u] * h[(size_t) u];
        }
        return y;
    }

private:
    ModelSpec spec;
    std::vector<double> h, c;
};
} // namespace marrow::test
