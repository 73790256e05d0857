// Per-sample cost of the recurrent networks in both builds, next to the
// arithmetic they do and to a plain Eigen implementation of the same network.
//
// Counters: ns/sample (lower is better), flops/sample (the multiplies and adds
// of the matrix products, the gate arithmetic and the dense output, not the
// activation polynomials), and bound_ns: flops/sample at two vector
// arithmetic instructions per cycle of the build's width, which no loop of
// dependent multiply-adds without FMA can beat.
#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <thrum/neural/DeduModel.h>
#include <thrum/neural/LstmKernels.h>
#include <thrum/neural/StateDictLoader.h>

#include <Eigen/Dense>

#include <cmath>
#include <memory>
#include <random>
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

/** Times processSample over blocks of the test signal. */
template <typename ProcessSample>
void runOverBlocks (benchmark::State& state, ProcessSample&& processSample)
{
    const auto x = signal();
    auto block = x;
    for (auto _ : state)
    {
        block = x;
        for (auto& sample : block)
            sample = processSample (sample);
        benchmark::DoNotOptimize (block.data());
    }
}

void reportCounters (benchmark::State& state, double flopsPerSample, int lanes)
{
    const auto samples = (double) state.iterations() * blockSize;
    state.counters["ns/sample"] = benchmark::Counter (samples * 1.0e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["flops/sample"] = flopsPerSample;
    const auto cyclesPerNs = benchmark::CPUInfo::Get().cycles_per_second * 1.0e-9;
    state.counters["bound_ns"] = flopsPerSample / (2.0 * lanes * cyclesPerNs);
}

template <template <typename> class Shape, typename Build>
void lstmBenchmark (benchmark::State& state)
{
    const FlushDenormals flushDenormals;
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

    const auto x = signal();
    std::vector<float> conditioning (blockSize, 0.5f);
    auto block = x;
    for (auto _ : state)
    {
        block = x;
        if constexpr (Lstm::numInputs == 1)
            LstmKernels<Build>::processBlock (*model, block.data(), blockSize, false);
        else
            LstmKernels<Build>::processBlock (*model, block.data(), conditioning.data(), blockSize, false);
        benchmark::DoNotOptimize (block.data());
    }
    reportCounters (state, lstmFlops (Lstm::numInputs, Lstm::numUnits), Build::lanes);
}

/** The same LSTM written plainly with Eigen's dynamic matrices and exact activations. */
void eigenLstmBenchmark (benchmark::State& state, int inputs, int units)
{
    const FlushDenormals flushDenormals;
    const Eigen::MatrixXf wih = Eigen::MatrixXf::Random (4 * units, inputs);
    const Eigen::MatrixXf whh = Eigen::MatrixXf::Random (4 * units, units) / std::sqrt ((float) units);
    const Eigen::VectorXf bias = Eigen::VectorXf::Random (4 * units) * 0.1f;
    const Eigen::VectorXf lin = Eigen::VectorXf::Random (units) / std::sqrt ((float) units);
    Eigen::VectorXf h = Eigen::VectorXf::Zero (units), c = Eigen::VectorXf::Zero (units);
    Eigen::VectorXf in = Eigen::VectorXf::Zero (inputs), gates (4 * units);

    const auto sigmoid = [] (const auto& v) { return (1.0f + (-v.array()).exp()).inverse(); };
    runOverBlocks (state, [&] (float sample)
    {
        in (0) = sample;
        if (inputs > 1)
            in (1) = 0.5f;
        gates.noalias() = wih * in;
        gates.noalias() += whh * h;
        gates += bias;
        const Eigen::ArrayXf i = sigmoid (gates.segment (0, units));
        const Eigen::ArrayXf f = sigmoid (gates.segment (units, units));
        const Eigen::ArrayXf g = gates.segment (2 * units, units).array().tanh();
        const Eigen::ArrayXf o = sigmoid (gates.segment (3 * units, units));
        c = (f * c.array() + i * g).matrix();
        h = (o * c.array().tanh()).matrix();
        return lin.dot (h);
    });
    reportCounters (state, lstmFlops (inputs, units), 4);
}

void gruBenchmark (benchmark::State& state)
{
    const FlushDenormals flushDenormals;
    std::mt19937 engine (2);
    auto model = std::make_unique<GruModel1x8>();
    model->getLayer<0>().setKernel (randomMatrix (engine, 1, 24, 1.0f));
    model->getLayer<0>().setRecurrentKernel (randomMatrix (engine, 8, 24, 0.35f));
    model->getLayer<0>().setBias (randomMatrix (engine, 2, 24, 0.1f));
    model->getLayer<1>().setWeights (randomMatrix (engine, 1, 8, 0.35f));
    model->prepare (1);

    runOverBlocks (state, [&model] (float sample) { return model->forward (sample); });
    reportCounters (state, gruFlops (1, 8), 4);
}

void eigenGruBenchmark (benchmark::State& state)
{
    const FlushDenormals flushDenormals;
    constexpr int units = 8;
    const Eigen::MatrixXf kernel = Eigen::MatrixXf::Random (3 * units, 1);
    const Eigen::MatrixXf recurrent = Eigen::MatrixXf::Random (3 * units, units) * 0.35f;
    const Eigen::VectorXf inputBias = Eigen::VectorXf::Random (3 * units) * 0.1f;
    const Eigen::VectorXf recurrentBias = Eigen::VectorXf::Random (3 * units) * 0.1f;
    const Eigen::VectorXf lin = Eigen::VectorXf::Random (units) * 0.35f;
    Eigen::VectorXf h = Eigen::VectorXf::Zero (units), in (1), xs (3 * units), hs (3 * units);

    const auto sigmoid = [] (const auto& v) { return (1.0f + (-v.array()).exp()).inverse(); };
    runOverBlocks (state, [&] (float sample)
    {
        in (0) = sample;
        xs.noalias() = kernel * in;
        xs += inputBias;
        hs.noalias() = recurrent * h;
        hs += recurrentBias;
        const Eigen::ArrayXf z = sigmoid (xs.segment (0, units) + hs.segment (0, units));
        const Eigen::ArrayXf r = sigmoid (xs.segment (units, units) + hs.segment (units, units));
        const Eigen::ArrayXf n = (xs.segment (2 * units, units).array() + r * hs.segment (2 * units, units).array()).tanh();
        h = ((1.0f - z) * n + z * h.array()).matrix();
        return lin.dot (h);
    });
    reportCounters (state, gruFlops (1, 8), 4);
}
} // namespace

BENCHMARK_TEMPLATE (lstmBenchmark, LstmModel2x24, SseBuild)->Name ("LSTM24/SSE");
BENCHMARK_TEMPLATE (lstmBenchmark, LstmModel2x24, AvxBuild)->Name ("LSTM24/AVX");
BENCHMARK_CAPTURE (eigenLstmBenchmark, eigen24, 2, 24)->Name ("LSTM24/Eigen");
BENCHMARK_TEMPLATE (lstmBenchmark, LstmModel1x40, SseBuild)->Name ("LSTM40/SSE");
BENCHMARK_TEMPLATE (lstmBenchmark, LstmModel1x40, AvxBuild)->Name ("LSTM40/AVX");
BENCHMARK_CAPTURE (eigenLstmBenchmark, eigen40, 1, 40)->Name ("LSTM40/Eigen");
BENCHMARK (gruBenchmark)->Name ("GRU8/SSE");
BENCHMARK (eigenGruBenchmark)->Name ("GRU8/Eigen");
