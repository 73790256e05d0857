#pragma once

// Straightforward double-precision scalar networks in the trainers' own
// layouts (PyTorch for the LSTM, Keras for the GRU and dense layers), used to
// check the SIMD layers' storage, gate order, delays and arithmetic.

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace ferrox::neural::test
{
using Vector = std::vector<double>;
using Matrix = std::vector<Vector>;

/** The fast logistic approximation as defined, evaluated in double. */
inline double referenceSigmoid (double z)
{
    const auto v = std::clamp (z * -1.4426950408889634, -126.0, 127.0);
    const auto n = std::floor (v);
    const auto f = v - n;
    const auto p = ((0.0018872349 * f + 0.008998386) * f * f + (0.055783067 * f + 0.24018413)) * f * f + (0.6931472 * f + 1.0);
    return 1.0 / (p * std::ldexp (1.0, (int) n) + 1.0);
}

/** The fast tanh approximation as defined (odd polynomial, then y / sqrt (1 + y^2)), in double. */
inline double referenceTanh (double z)
{
    const auto x = std::clamp (z, -1800.0, 1800.0);
    const auto s = x * x;
    const auto y = (((s * 0.00024315329 + 0.008181999) * s + 0.16676994) * s + 1.0) * x;
    return y / std::sqrt (1.0 + y * y);
}

inline double exactSigmoid (double z) { return 1.0 / (1.0 + std::exp (-z)); }

/** The ELU with the cheap exponential of the triode network, in double. */
inline double referenceElu (double x)
{
    if (x > 0.0)
        return x;
    const auto v = std::max (-126.0, x * 1.4426950408889634);
    const auto n = std::floor (v);
    const auto f = v - n;
    return (1.0 + f * (0.69314718 + f * (0.227411285 + 0.0794415399 * f))) * std::ldexp (1.0, (int) n) - 1.0;
}

/** Seeded uniform weights in [-scale, scale], as floats (what a document can hold exactly). */
struct WeightSource
{
    explicit WeightSource (unsigned seed) : engine (seed) {}

    double next (double scale) { return (double) (float) std::uniform_real_distribution<double> (-scale, scale) (engine); }

    Vector vector (size_t n, double scale)
    {
        Vector v (n);
        for (auto& x : v)
            x = next (scale);
        return v;
    }

    Matrix matrix (size_t rows, size_t columns, double scale)
    {
        Matrix m (rows);
        for (auto& row : m)
            row = vector (columns, scale);
        return m;
    }

    std::mt19937 engine;
};

/** A test signal: a sine with some noise, in [-1, 1]. */
inline std::vector<float> testSignal (size_t n, unsigned seed, double amplitude = 0.8)
{
    std::mt19937 engine (seed);
    std::uniform_real_distribution<double> noise (-0.2, 0.2);
    std::vector<float> x (n);
    for (size_t i = 0; i < n; ++i)
        x[i] = (float) (amplitude * std::sin (0.05 * (double) i) + noise (engine));
    return x;
}

/** An LSTM and a one-output dense layer in PyTorch's layout, with the plug-in's state delays. */
struct ReferenceLstm
{
    int numInputs = 1;
    int numUnits = 1;
    Matrix weightIh, weightHh; // 4H x I, 4H x H; gate blocks i, f, g, o
    Vector biasIh, biasHh;     // 4H
    Vector linWeight;          // H
    double linBias = 0.0;

    /** delaySteps: the state delay d (1 is the plain LSTM); whole or fractional. */
    std::vector<double> run (const std::vector<float>& x0, const std::vector<float>& x1, double delaySteps, bool exact = false) const
    {
        const auto frac = delaySteps - std::floor (delaySteps);
        const int w = (int) std::ceil (delaySteps) - (int) std::ceil (frac);

        struct State
        {
            Vector h, c;
        };
        const State zero { Vector ((size_t) numUnits), Vector ((size_t) numUnits) };
        std::vector<State> computed;
        const auto computedAt = [&] (long t) { return t < 0 ? zero : computed[(size_t) t]; };

        State fed = zero;
        std::vector<double> outputs;
        for (size_t t = 0; t < x0.size(); ++t)
        {
            const double in[2] = { x0[t], x1.empty() ? 0.0 : x1[t] };
            const auto H = (size_t) numUnits;
            State next { Vector (H), Vector (H) };
            for (size_t u = 0; u < H; ++u)
            {
                double pre[4];
                for (size_t g = 0; g < 4; ++g)
                {
                    const auto r = g * H + u;
                    double sum = biasIh[r] + biasHh[r];
                    for (int k = 0; k < numInputs; ++k)
                        sum += weightIh[r][(size_t) k] * in[k];
                    for (size_t j = 0; j < H; ++j)
                        sum += weightHh[r][j] * fed.h[j];
                    pre[g] = sum;
                }
                const auto sig = [exact] (double z) { return exact ? exactSigmoid (z) : referenceSigmoid (z); };
                const auto th = [exact] (double z) { return exact ? std::tanh (z) : referenceTanh (z); };
                next.c[u] = sig (pre[1]) * fed.c[u] + sig (pre[0]) * th (pre[2]);
                next.h[u] = sig (pre[3]) * th (next.c[u]);
            }
            computed.push_back (next);

            const auto now = (long) t;
            const auto older = computedAt (now - w);
            const auto newer = computedAt (now - w + 1);
            for (size_t u = 0; u < (size_t) numUnits; ++u)
            {
                fed.h[u] = frac * older.h[u] + (1.0 - frac) * newer.h[u];
                fed.c[u] = frac * older.c[u] + (1.0 - frac) * newer.c[u];
            }

            // The output is read from the state just computed; only the recurrence is delayed.
            double y = linBias;
            for (size_t u = 0; u < (size_t) numUnits; ++u)
                y += linWeight[u] * next.h[u];
            outputs.push_back (y);
        }
        return outputs;
    }

    nlohmann::json toDocument() const
    {
        nlohmann::json sd;
        sd["rec.weight_ih_l0"] = weightIh;
        sd["rec.weight_hh_l0"] = weightHh;
        sd["rec.bias_ih_l0"] = biasIh;
        sd["rec.bias_hh_l0"] = biasHh;
        sd["lin.weight"] = Matrix { linWeight };
        sd["lin.bias"] = Vector { linBias };
        return { { "model_data", { { "model", "SimpleRNN" }, { "input_size", numInputs }, { "hidden_size", numUnits } } },
                 { "state_dict", sd } };
    }

    static ReferenceLstm random (int numInputs, int numUnits, unsigned seed)
    {
        WeightSource source (seed);
        const auto scale = 1.5 / std::sqrt ((double) numUnits);
        ReferenceLstm net;
        net.numInputs = numInputs;
        net.numUnits = numUnits;
        const auto rows = (size_t) (4 * numUnits);
        net.weightIh = source.matrix (rows, (size_t) numInputs, 1.0);
        net.weightHh = source.matrix (rows, (size_t) numUnits, scale);
        net.biasIh = source.vector (rows, 0.3);
        net.biasHh = source.vector (rows, 0.3);
        net.linWeight = source.vector ((size_t) numUnits, scale);
        net.linBias = source.next (0.1);
        return net;
    }
};

/** A dense layer in Keras' layout: kernel [input][output]. */
struct ReferenceDense
{
    Matrix kernel;
    Vector bias;

    Vector run (const Vector& x) const
    {
        Vector y = bias;
        for (size_t o = 0; o < y.size(); ++o)
            for (size_t i = 0; i < x.size(); ++i)
                y[o] += kernel[i][o] * x[i];
        return y;
    }

    /** W[output][input], as the dense layer's setter takes it. */
    std::vector<std::vector<float>> weightsByOutput() const
    {
        std::vector<std::vector<float>> w (bias.size(), std::vector<float> (kernel.size()));
        for (size_t i = 0; i < kernel.size(); ++i)
            for (size_t o = 0; o < bias.size(); ++o)
                w[o][i] = (float) kernel[i][o];
        return w;
    }

    static ReferenceDense random (size_t numInputs, size_t numOutputs, WeightSource& source, double scale)
    {
        return { source.matrix (numInputs, numOutputs, scale), source.vector (numOutputs, 0.2) };
    }
};

/** A GRU in Keras' layout (column blocks update, reset, candidate), with a whole-step state delay. */
struct ReferenceGru
{
    size_t numInputs = 1;
    size_t numUnits = 1;
    Matrix kernel, recurrentKernel, bias; // I x 3U, U x 3U, 2 x 3U
    int delaySteps = 1;
    std::vector<Vector> computed;
    Vector fed;

    void reset()
    {
        computed.clear();
        fed.assign (numUnits, 0.0);
    }

    /** One step; returns the state fed into the next step (the layer's output). */
    Vector step (const Vector& x)
    {
        const auto U = numUnits;
        const auto column = [&] (const Matrix& m, size_t row, size_t gate, size_t u) { return m[row][gate * U + u]; };
        Vector next (U);
        for (size_t u = 0; u < U; ++u)
        {
            double pre[3], rec[3];
            for (size_t g = 0; g < 3; ++g)
            {
                pre[g] = 0.0;
                for (size_t k = 0; k < numInputs; ++k)
                    pre[g] += column (kernel, k, g, u) * x[k];
                rec[g] = 0.0;
                for (size_t j = 0; j < U; ++j)
                    rec[g] += column (recurrentKernel, j, g, u) * fed[j];
            }
            const auto z = exactSigmoid (rec[0] + column (bias, 0, 0, u) + column (bias, 1, 0, u) + pre[0]);
            const auto r = exactSigmoid (rec[1] + column (bias, 0, 1, u) + column (bias, 1, 1, u) + pre[1]);
            const auto n = std::tanh ((rec[2] + column (bias, 1, 2, u)) * r + column (bias, 0, 2, u) + pre[2]);
            next[u] = (1.0 - z) * n + z * fed[u];
        }

        computed.push_back (next);
        // The state fed into step t + 1 is the one computed at step t + 1 - delaySteps.
        const auto source = (long) computed.size() - delaySteps;
        if (source >= 0)
            fed = computed[(size_t) source];
        else
            fed.assign (U, 0.0);
        return fed;
    }

    static ReferenceGru random (size_t numInputs, size_t numUnits, WeightSource& source)
    {
        ReferenceGru gru;
        gru.numInputs = numInputs;
        gru.numUnits = numUnits;
        gru.kernel = source.matrix (numInputs, 3 * numUnits, 1.0);
        gru.recurrentKernel = source.matrix (numUnits, 3 * numUnits, 1.0 / std::sqrt ((double) numUnits));
        gru.bias = source.matrix (2, 3 * numUnits, 0.3);
        gru.reset();
        return gru;
    }
};

inline std::vector<std::vector<float>> toFloat (const Matrix& m)
{
    std::vector<std::vector<float>> result;
    for (const auto& row : m)
        result.emplace_back (row.begin(), row.end());
    return result;
}

inline std::vector<float> toFloat (const Vector& v) { return { v.begin(), v.end() }; }
} // namespace ferrox::neural::test
