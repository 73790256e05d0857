#pragma once

// What the fuzz targets share: their seed files (the valid documents they
// start from and fall back to) and a fixed test signal.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ferrox::fuzz
{
/** A seed file, "<target>/<file>" below the corpus folder; aborts when it is missing. */
inline std::string readSeed (const std::string& name)
{
    std::ifstream in (std::string (FERROX_FUZZ_CORPUS_DIR) + "/" + name, std::ios::binary);
    if (! in)
        std::abort();
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

/** A decaying two-tone block, the same on every call. */
inline std::vector<float> testBlock (int numSamples)
{
    std::vector<float> block ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        block[(size_t) i] = 0.6f * std::sin (0.07f * (float) i) * std::exp (-0.01f * (float) i) + 0.2f * std::sin (0.31f * (float) i);
    return block;
}
} // namespace ferrox::fuzz
