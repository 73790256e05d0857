#pragma once

#include "TrainingTargets.h"

#include <string>

namespace ferrox::training
{
/** The bytes of a NumPy .npy file (format 1.0, little-endian float32, C order) of shape (frames, columns). */
std::string npyBytes (const Render& render);

/** Writes npyBytes to a file; throws std::runtime_error when it cannot be written. */
void writeNpy (const Render& render, const std::string& path);
} // namespace ferrox::training
