#pragma once

// Small amplifier model documents with designed or seeded weights, in the
// layout of a PyTorch LSTM state dict ("rec." the LSTM, "lin." the output
// layer), for the tests and benchmarks of Marrow.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace marrow::test
{
constexpr int hiddenSize = 40;
constexpr int gateRows = 4 * hiddenSize;

/** Rows of the PyTorch arrays: gate blocks input, forget, cell candidate, output. */
enum GateBlock
{
    inputGate = 0,
    forgetGate = 1,
    candidateGate = 2,
    outputGate = 3
};

constexpr int row (GateBlock gate, int unit) { return (int) gate * hiddenSize + unit; }

/** The weights of one model, in the file's layout. */
struct ModelSpec
{
    explicit ModelSpec (int inputs = 1, int units = hiddenSize)
        : inputSize (inputs),
          numUnits (units),
          weightIh ((size_t) (4 * units), std::vector<float> ((size_t) inputs, 0.0f)),
          weightHh ((size_t) (4 * units), std::vector<float> ((size_t) units, 0.0f)),
          biasIh ((size_t) (4 * units), 0.0f),
          biasHh ((size_t) (4 * units), 0.0f),
          linWeight (1, std::vector<float> ((size_t) units, 0.0f)),
          linBias { 0.0f }
    {
    }

    int inputSize;
    int numUnits;
    std::vector<std::vector<float>> weightIh, weightHh;
    std::vector<float> biasIh, biasHh;
    std::vector<std::vector<float>> linWeight;
    std::vector<float> linBias;
};

/** The model document: the header keys model files carry, and the state dict. */
inline nlohmann::json toDocument (const ModelSpec& spec)
{
    nlohmann::json document;
    document["model_data"] = { { "model", "SimpleRNN" }, { "input_size", spec.inputSize }, { "skip", 1 },
                               { "output_size", 1 },     { "unit_type", "LSTM" },         { "num_layers", 1 },
                               { "hidden_size", spec.numUnits }, { "bias_fl", true } };
    document["state_dict"] = { { "rec.weight_ih_l0", spec.weightIh }, { "rec.weight_hh_l0", spec.weightHh },
                               { "rec.bias_ih_l0", spec.biasIh },     { "rec.bias_hh_l0", spec.biasHh },
                               { "lin.weight", spec.linWeight },      { "lin.bias", spec.linBias } };
    return document;
}

inline void writeDocument (const nlohmann::json& document, const std::string& path)
{
    std::ofstream (path) << document.dump();
}

/** Gates of unit 0 held open (input and output) and shut (forget): the cell follows the candidate sample by sample. */
inline void openUnitZero (ModelSpec& spec)
{
    spec.biasIh[(size_t) row (inputGate, 0)] = 30.0f;
    spec.biasIh[(size_t) row (forgetGate, 0)] = -30.0f;
    spec.biasIh[(size_t) row (outputGate, 0)] = 30.0f;
}

/**
    output = gain x input for small signals: unit 0 works in the linear part
    of tanh (h = tanh (tanh (0.01 x)), about 0.01 x), and the output layer
    scales it so that network + dry sample = gain x sample.
*/
inline ModelSpec linearGainModel (float gain)
{
    ModelSpec spec;
    openUnitZero (spec);
    spec.weightIh[(size_t) row (candidateGate, 0)][0] = 0.01f;
    spec.linWeight[0][0] = (gain - 1.0f) / 0.01f;
    return spec;
}

/**
    A conditioned model whose output is about input x (1 - 2 sigmoid (8 c - 4))
    for conditioning value c: silent at c = 0.5, +0.96 x at 0 and -0.96 x at 1.
*/
inline ModelSpec conditionedGainModel()
{
    ModelSpec spec (2);
    openUnitZero (spec);
    spec.weightIh[(size_t) row (candidateGate, 0)][0] = 0.01f;
    spec.weightIh[(size_t) row (outputGate, 0)][1] = 8.0f;
    spec.biasIh[(size_t) row (outputGate, 0)] = -4.0f;
    spec.linWeight[0][0] = -2.0f / 0.01f;
    return spec;
}

/** Every weight and bias uniform in [-scale, scale], from a fixed seed. */
inline ModelSpec randomModel (std::uint32_t seed, int inputSize, float scale = 0.3f, int units = hiddenSize)
{
    std::mt19937 random (seed);
    const auto next = [&random, scale] { return scale * (2.0f * (float) ((double) random() / 4294967296.0) - 1.0f); };

    ModelSpec spec (inputSize, units);
    for (auto* rows : { &spec.weightIh, &spec.weightHh, &spec.linWeight })
        for (auto& r : *rows)
            for (auto& v : r)
                v = next();
    for (auto* values : { &spec.biasIh, &spec.biasHh, &spec.linBias })
        for (auto& v : *values)
            v = next();
    return spec;
}
} // namespace marrow::test
