#pragma once

#include <thrum/neural/DenseLayer.h>
#include <thrum/neural/LstmLayer.h>
#include <thrum/neural/SequentialModel.h>
#include <thrum/neural/WeightShapes.h>

#include <stdexcept>
#include <string>

/**
    The amplifier networks Marrow runs: one LSTM layer of 40 units followed by
    a one-output dense layer, with the exact (library) exp and tanh in the
    gates rather than the fast approximations of the multi-effect, on
    four-float SSE vectors only, and with the plain recurrence (each step feeds
    back the state of the step before), since the model always runs at the
    rate it was trained at.
*/
template <int numInputs, int numUnits = 40>
using MarrowNetwork = ferrox::neural::SequentialModel<
    ferrox::neural::SseBuild,
    ferrox::neural::LstmLayer<ferrox::neural::SseBuild, numInputs, numUnits, ferrox::neural::StateDelay::none, ferrox::neural::ExactActivations>,
    ferrox::neural::DenseLayer<ferrox::neural::SseBuild, numUnits, 1>>;

/** Raised when a model file cannot be used; what() says why, naming the file. */
class ModelFileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/**
    One channel's amplifier model: a neural amplifier model file (JSON with
    "model_data" and "state_dict") read into a 40-unit LSTM network and run
    at 44100 Hz, the network's output added to the dry sample.

    A model with "input_size" 1 is unconditioned (the network sees the
    sample); one with "input_size" 2 is conditioned and sees the sample and a
    control value (the drive knob), ramped across each block when it moves.

    Loading reads and checks the whole file before anything is replaced: a
    file that cannot be read, is not JSON, lacks a key, holds a value of the
    wrong type, has arrays of the wrong shape or non-finite numbers, or has an
    input size other than 1 or 2, raises ModelFileError and leaves the model as
    it was. The processing calls allocate nothing.
*/
class LstmAmpModel
{
public:
    static constexpr int hiddenSize = 40;
    static constexpr int gateRows = 4 * hiddenSize;

    /** Everything a model file provides, checked and arranged for the network setters. */
    struct ModelWeights
    {
        int inputSize = 1;
        ferrox::neural::WeightMatrix inputWeights;     ///< inputSize rows of 160 (transposed "rec.weight_ih_l0")
        ferrox::neural::WeightMatrix recurrentWeights; ///< 40 rows of 160 (transposed "rec.weight_hh_l0")
        ferrox::neural::WeightVector bias;             ///< 160: "rec.bias_ih_l0" + "rec.bias_hh_l0"
        ferrox::neural::WeightMatrix denseWeights;     ///< 1 row of 40 ("lin.weight")
        float denseBias = 0.0f;                        ///< the first value of "lin.bias"
    };

    LstmAmpModel() = default;

    /** Reads the model file at path into the network its input size selects. Throws ModelFileError. */
    void loadFromJsonFile (const std::string& path);

    /**
        Parses and checks a model file without touching any model, so that a
        caller can load several models from one reading, all or none.
        Throws ModelFileError.
    */
    static ModelWeights readModelFile (const std::string& path);

    /** Replaces the weights of the network that weights.inputSize selects (1 or 2). */
    void setWeights (const ModelWeights& weights);

    /** Rows and columns swapped; the rows must all have the length of the first. */
    static ferrox::neural::WeightMatrix transposeMatrix (const ferrox::neural::WeightMatrix& rows);

    /** Unconditioned model: out[i] = network (in[i]) + in[i]. in and out may be the same buffer. */
    void process (const float* input, float* output, int numSamples) noexcept;

    /**
        Conditioned model: the network sees (in[i], conditioning value). When
        the value differs from the previous block's, it ramps from there so that
        it reaches the new value at the block's last sample.
    */
    void processConditioned (const float* input, float conditioningValue, float* output, int numSamples) noexcept;

    /** Clears the recurrent state of the network in use; the weights stay. */
    void reset() noexcept;

    /** "input_size" of the last loaded file: 1 unconditioned, 2 conditioned. */
    [[nodiscard]] int getInputSize() const noexcept { return inputSize; }

    [[nodiscard]] MarrowNetwork<1>& getOneInputNetwork() noexcept { return oneInputNetwork; }
    [[nodiscard]] MarrowNetwork<2>& getTwoInputNetwork() noexcept { return twoInputNetwork; }

private:
    template <typename Network>
    static void setWeightsFromJson (Network& network, const ModelWeights& weights);

    int inputSize = 1;
    float previousConditioning = 0.0f;
    float conditioningStep = 0.0f;
    bool conditioningRamping = false;
    MarrowNetwork<1> oneInputNetwork;
    MarrowNetwork<2> twoInputNetwork;
};
