#pragma once

#include "SyntheticPlaying.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ferrox::training
{
/** How a model file is laid out, and so which of the product's readers takes it. */
enum class ModelFormat
{
    lstmStateDict, // PyTorch state dict of an LSTM and a dense layer
    brindleLstm, // the same layout with 40 units and two inputs, no "sample_rate"
    gruLayerList, // a GRU-and-dense layer list
    triodeLayerList, // the triode's dense layer list with its leading "unknown" layer
};

const char* formatName (ModelFormat format) noexcept;

/** One shipped model and what it is trained to become. */
struct ModelTarget
{
    std::string model; // the file's stem
    ModelFormat format;
    double sampleRate;
    int inputs;
    int outputs;
    std::vector<int> hidden; // units per recurrent layer, or the dense widths of the triode
    bool residual; // the processor adds the audio input to the network's output
    std::string target; // processors and settings the target comes from
    std::string conditioning; // the knob the second input stands for, or ""
    float outputGain = 1.0f; // what the processor multiplies the network's output by (after the residual add)
};

/** Every shipped model, in a fixed order. */
const std::vector<ModelTarget>& modelTargets();

/** The model of this id; throws std::invalid_argument for an unknown one. */
const ModelTarget& findModelTarget (const std::string& model);

/**
    A render: frames of (inputs..., targets...) laid out row after row. For a
    recurrent model the rows follow one another in time at the model's rate;
    for the triode map they are independent points.
*/
struct Render
{
    int numColumns = 0;
    int numFrames = 0;
    std::vector<float> data;

    float& at (int frame, int column) { return data[(size_t) frame * (size_t) numColumns + (size_t) column]; }
    float at (int frame, int column) const { return data[(size_t) frame * (size_t) numColumns + (size_t) column]; }
};

/** The samples one render of seconds holds at the model's rate (the triode map: 48000 points a second). */
int framesFor (const ModelTarget& model, double seconds);

/**
    Renders the seeded playing (the triode: seeded wave pairs) and the
    target the processor needs from the network stage for it. The target
    processors are prepared at the model's rate with a fixed block size and
    run over one second of playing before the frames that are kept, so the
    target starts settled.
*/
Render renderTraining (const ModelTarget& model, std::uint64_t seed, double seconds);

/** renderTraining with the conditioning held at one knob value (0..1) throughout, for a conditioned model. */
Render renderAtKnob (const ModelTarget& model, std::uint64_t seed, double seconds, float knob);

/**
    The target column alone for a given input: audio (and conditioning, for
    a conditioned model) at the model's rate, run through the target
    processors from their freshly prepared state, without any settling.
    Lets a test compare the render with the processors run directly.
*/
std::vector<float> runTargetChain (const ModelTarget& model, const std::vector<float>& audio, const std::vector<float>& conditioning);

/** The reflected waves of the triode laws for a pair of incident waves, at the network's port resistance. */
void triodeWaveMap (float gridWave, float plateWave, float& gridReflected, float& plateReflected);
} // namespace ferrox::training
