// Per-sample cost of the recurrent networks in both builds, next to the
// arithmetic they do and to a plain Eigen implementation of the same network.
//
// Counters:
//   ns/sample     time per network sample, over blocks of 512 (lower is better);
//   flops/sample  the multiplies and adds of the matrix products, the biases,
//                 the gate arithmetic and the dense output; not the operations
//                 inside the activation functions;
//   bound_ns      flops/sample at the measured peak rate of independent vector
//                 multiplies and adds of this core at the build's width (no
//                 fused multiply-add, as the builds are compiled): no
//                 implementation of these flops can be faster;
//   x_bound       ns/sample / bound_ns (target: at most 2);
//   x_eigen       Eigen's ns/sample / ns/sample (target: at least 3), against
//                 the Eigen network of the same shape, which runs first.
//
// The Eigen baseline is what a careful straightforward implementation looks
// like: fixed-size matrices, column-major matrix-vector products, Eigen's
// own vectorised logistic and tanh, compiled with the project's flags (-O3,
// SSE2, no -march=native). Every block starts with the upper register halves
// clean, for the baseline as for the networks (see clearUpperVectorState).
#include "PeakArithmetic.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <thrum/neural/DeduModel.h>
#include <thrum/neural/LstmKernels.h>
#include <thrum/neural/StateDictLoader.h>

#include <Eigen/Dense>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace ferrox::neural;

namespace
{
constexpr int blockSize = 512;

std::vector<float> signal()
{
    std::vector<float> x (blockSize);
    for (int n = 0; n < blockSize; ++n)
        x[(size_t) n] = 0.5f * std::sin (0.03f * (float) n);
    return x;
}

WeightMatrix randomMatrix (std::mt19937& engine, int rows, int columns, float scale)
{
    std::uniform_real_distribution<float> d (-scale, scale);
    WeightMatrix m ((size_t) rows, WeightVector ((size_t) columns));
    for (auto& row : m)
        for (auto& v : row)
            v = d (engine);
    return m;
}

nlohmann::json lstmDocument (int inputs, int units)
{
    std::mt19937 engine (1);
    const auto scale = 1.0f / std::sqrt ((float) units);
    nlohmann::json sd;
    sd["rec.weight_ih_l0"] = randomMatrix (engine, 4 * units, inputs, 1.0f);
    sd["rec.weight_hh_l0"] = randomMatrix (engine, 4 * units, units, scale);
    sd["rec.bias_ih_l0"] = randomMatrix (engine, 1, 4 * units, 0.1f)[0];
    sd["rec.bias_hh_l0"] = randomMatrix (engine, 1, 4 * units, 0.1f)[0];
    sd["lin.weight"] = randomMatrix (engine, 1, units, scale);
    sd["lin.bias"] = { 0.0f };
    return { { "state_dict", sd } };
}

double lstmFlops (int inputs, int units)
{
    // Four gates of (inputs + units) multiply-adds and a bias per unit, the
    // cell and output update (3 multiplies, 1 add), the dense dot product.
    return 4.0 * units * (2.0 * (inputs + units) + 1.0) + 4.0 * units + 2.0 * units;
}

double gruFlops (int inputs, int units)
{
    return 3.0 * units * (2.0 * (inputs + units) + 1.0) + 5.0 * units + 2.0 * units;
}

/** The plug-ins process with denormals flushed to zero, as hosts expect; so do the benchmarks. */
struct FlushDenormals
{
    FlushDenormals() { juce::FloatVectorOperations::disableDenormalisedNumberSupport (true); }
};

/** Vector instructions per ns of this core at 4 and 8 lanes, measured once. */
double peakVectorOpsPerNs (int lanes)
{
    static const double peak128 = peakVectorOpsPerNs128();
    if (lanes == 4)
        return peak128;
    static const double peak256 = juce::SystemStats::hasAVX() ? peakVectorOpsPerNs256() : 0.0;
    return peak256;
}

/** The Eigen baselines' ns/sample by network name, filled by the Eigen benchmarks, which run first. */
std::map<std::string, double>& eigenNsPerSample()
{
    static std::map<std::string, double> times;
    return times;
}

/** Times processBlock over blocks of the test signal; returns ns per sample. */
template <typename ProcessBlock>
double timeBlocks (benchmark::State& state, ProcessBlock&& processBlock)
{
    const auto x = signal();
    auto block = x;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        block = x;
        clearUpperRegisterHalves();
        processBlock (block.data());
        benchmark::DoNotOptimize (block.data());
        benchmark::ClobberMemory();
    }
    const auto ns = std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count();
    return ns / ((double) state.iterations() * blockSize);
}

void reportCounters (benchmark::State& state, const std::string& network, double nsPerSample, double flopsPerSample, int lanes, bool isBaseline)
{
    const auto boundNs = flopsPerSample / (peakVectorOpsPerNs (lanes) * lanes);
    state.counters["ns/sample"] = nsPerSample;
    state.counters["flops/sample"] = flopsPerSample;
    state.counters["bound_ns"] = boundNs;
    state.counters["x_bound"] = nsPerSample / boundNs;
    if (isBaseline)
    {
        // The fastest of the baseline's repetitions, so that noise on a shared
        // machine never flatters the networks.
        const auto found = eigenNsPerSample().find (network);
        if (found == eigenNsPerSample().end() || nsPerSample < found->second)
            eigenNsPerSample()[network] = nsPerSample;
    }
    else if (const auto found = eigenNsPerSample().find (network); found != eigenNsPerSample().end())
    {
        state.counters["x_eigen"] = found->second / nsPerSample;
    }
}

struct FlushDenormalsAndMeasurePeak
{
    FlushDenormalsAndMeasurePeak()
    {
        juce::FloatVectorOperations::disableDenormalisedNumberSupport (true);
        peakVectorOpsPerNs (4);
        peakVectorOpsPerNs (8);
    }
};

template <template <typename> class Shape, typename Build>
void lstmBenchmark (benchmark::State& state, const char* network)
{
    const FlushDenormalsAndMeasurePeak setup;
    if (std::is_same_v<Build, AvxBuild> && ! juce::SystemStats::hasAVX())
    {
        state.SkipWithError ("no AVX on this processor");
        return;
    }

    using Model = Shape<Build>;
    auto model = std::make_unique<Model>();
    using Lstm = std::decay_t<decltype (model->template getLayer<0>())>;
    loadLstmStateDict (*model, lstmDocument (Lstm::numInputs, Lstm::numUnits));
    model->prepare (1);

    const std::vector<float> conditioning (blockSize, 0.5f);
    const auto ns = timeBlocks (state, [&] (float* block)
    {
        if constexpr (Lstm::numInputs == 1)
            LstmKernels<Build>::processBlock (*model, block, blockSize, false);
        else
            LstmKernels<Build>::processBlock (*model, block, conditioning.data(), blockSize, false);
    });
    reportCounters (state, network, ns, lstmFlops (Lstm::numInputs, Lstm::numUnits), Build::lanes, false);
}

/** The same LSTM written plainly with Eigen's fixed-size matrices and its exact activations. */
template <int inputs, int units>
struct EigenLstm
{
    EIGEN_MAKE_ALIGNED_OPERATOR_NEW

    using Gates = Eigen::Matrix<float, 4 * units, 1>;
    using State = Eigen::Matrix<float, units, 1>;

    EigenLstm()
    {
        wih.setRandom();
        whh.setRandom();
        whh /= std::sqrt ((float) units);
        bias.setRandom();
        bias *= 0.1f;
        lin.setRandom();
        lin /= std::sqrt ((float) units);
    }

    float step (float sample, float conditioning)
    {
        in (0) = sample;
        if constexpr (inputs > 1)
            in (1) = conditioning;
        gates = bias;
        gates.noalias() += wih * in;
        gates.noalias() += whh * h;
        const auto i = gates.template segment<units> (0).array().logistic();
        const auto f = gates.template segment<units> (units).array().logistic();
        const auto g = gates.template segment<units> (2 * units).array().tanh();
        const auto o = gates.template segment<units> (3 * units).array().logistic();
        c.array() = f * c.array() + i * g;
        h.array() = o * c.array().tanh();
        return lin.dot (h) + linBias;
    }

    Eigen::Matrix<float, 4 * units, inputs> wih;
    Eigen::Matrix<float, 4 * units, units> whh;
    Gates bias, gates;
    State lin, h = State::Zero(), c = State::Zero();
    Eigen::Matrix<float, inputs, 1> in = Eigen::Matrix<float, inputs, 1>::Zero();
    float linBias = 0.0f;
};

template <int inputs, int units>
void eigenLstmBenchmark (benchmark::State& state, const char* network)
{
    const FlushDenormalsAndMeasurePeak setup;
    auto lstm = std::make_unique<EigenLstm<inputs, units>>();
    const auto ns = timeBlocks (state, [&lstm] (float* block)
    {
        for (int n = 0; n < blockSize; ++n)
            block[n] = lstm->step (block[n], 0.5f);
    });
    reportCounters (state, network, ns, lstmFlops (inputs, units), 4, true);
}

void gruBenchmark (benchmark::State& state)
{
    const FlushDenormalsAndMeasurePeak setup;
    std::mt19937 engine (2);
    auto model = std::make_unique<GruModel1x8>();
    model->getLayer<0>().setKernel (randomMatrix (engine, 1, 24, 1.0f));
    model->getLayer<0>().setRecurrentKernel (randomMatrix (engine, 8, 24, 0.35f));
    model->getLayer<0>().setBias (randomMatrix (engine, 2, 24, 0.1f));
    model->getLayer<1>().setWeights (randomMatrix (engine, 1, 8, 0.35f));
    model->prepare (1);

    const auto ns = timeBlocks (state, [&model] (float* block) { model->processBlock (block, blockSize, false); });
    reportCounters (state, "GRU8", ns, gruFlops (1, 8), 4, false);
}

/** The same GRU written plainly with Eigen's fixed-size matrices. */
struct EigenGru
{
    EIGEN_MAKE_ALIGNED_OPERATOR_NEW

    static constexpr int units = 8;

    EigenGru()
    {
        kernel.setRandom();
        recurrent.setRandom();
        recurrent *= 0.35f;
        inputBias.setRandom();
        inputBias *= 0.1f;
        recurrentBias.setRandom();
        recurrentBias *= 0.1f;
        lin.setRandom();
        lin *= 0.35f;
    }

    float step (float sample)
    {
        xs = inputBias + kernel * sample;
        hs = recurrentBias;
        hs.noalias() += recurrent * h;
        const auto z = (xs.segment<units> (0) + hs.segment<units> (0)).array().logistic();
        const auto r = (xs.segment<units> (units) + hs.segment<units> (units)).array().logistic();
        const auto n = (xs.segment<units> (2 * units).array() + r * hs.segment<units> (2 * units).array()).tanh();
        h.array() = (1.0f - z) * n + z * h.array();
        return lin.dot (h);
    }

    Eigen::Matrix<float, 3 * units, 1> kernel, inputBias, recurrentBias, xs, hs;
    Eigen::Matrix<float, 3 * units, units> recurrent;
    Eigen::Matrix<float, units, 1> lin, h = Eigen::Matrix<float, units, 1>::Zero();
};

void eigenGruBenchmark (benchmark::State& state)
{
    const FlushDenormalsAndMeasurePeak setup;
    auto gru = std::make_unique<EigenGru>();
    const auto ns = timeBlocks (state, [&gru] (float* block)
    {
        for (int n = 0; n < blockSize; ++n)
            block[n] = gru->step (block[n]);
    });
    reportCounters (state, "GRU8", ns, gruFlops (1, 8), 4, true);
}


// In this order: each Eigen baseline runs before the builds it is compared with.
[[maybe_unused]] const auto registered = []
{
    // Also the fastest repetition ("_min"): a shared machine only ever adds time.
    const auto withMin = [] (benchmark::internal::Benchmark* b)
    { b->ComputeStatistics ("min", [] (const std::vector<double>& v) { return *std::min_element (v.begin(), v.end()); }); };
    withMin (benchmark::RegisterBenchmark ("LSTM24/Eigen", eigenLstmBenchmark<2, 24>, "LSTM24"));
    withMin (benchmark::RegisterBenchmark ("LSTM24/SSE", lstmBenchmark<LstmModel2x24, SseBuild>, "LSTM24"));
    withMin (benchmark::RegisterBenchmark ("LSTM24/AVX", lstmBenchmark<LstmModel2x24, AvxBuild>, "LSTM24"));
    withMin (benchmark::RegisterBenchmark ("LSTM40/Eigen", eigenLstmBenchmark<1, 40>, "LSTM40"));
    withMin (benchmark::RegisterBenchmark ("LSTM40/SSE", lstmBenchmark<LstmModel1x40, SseBuild>, "LSTM40"));
    withMin (benchmark::RegisterBenchmark ("LSTM40/AVX", lstmBenchmark<LstmModel1x40, AvxBuild>, "LSTM40"));
    withMin (benchmark::RegisterBenchmark ("GRU8/Eigen", eigenGruBenchmark));
    withMin (benchmark::RegisterBenchmark ("GRU8/SSE", gruBenchmark));
    return true;
}();
} // namespace
