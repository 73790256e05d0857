#pragma once

#include "TrainingTargets.h"

#include <stdexcept>
#include <string>

namespace ferrox::training
{
/** A model file that cannot be read, or that the product's reader rejects. */
struct ModelFileError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

/**
    Runs a model document (its text) over a render's input columns through
    the product's own reader and network classes, as its processor runs it
    (the residual add where the processor adds), at the model's rate from a
    zero state. Returns the outputs, frame after frame (outputs per frame as
    the model has). Throws ModelFileError when the document is rejected.
*/
std::vector<float> runModel (const ModelTarget& model, const std::string& documentText, const Render& render);

/** The frames left out of the error at the start of a render, while a recurrent network leaves its zero state. */
constexpr int esrWarmUpFrames = 4096;

/** sum ((y - t)^2) / sum (t^2) over the render's target columns after the warm-up frames. */
double errorToSignalRatio (const ModelTarget& model, const Render& render, const std::vector<float>& outputs);

/** Reads a whole file; throws ModelFileError when it cannot be opened. */
std::string readTextFile (const std::string& path);
} // namespace ferrox::training
