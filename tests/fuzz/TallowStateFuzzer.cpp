// Tallow's state as a host restores it: the "graph" state with any text,
// through the plug-in class, while audio runs. The first byte sets the
// shaping parameters the curve is read under (bipolar mode, oversampling,
// warps). A rejected text keeps the previous curve: the output stays that
// of an instance that never got the text. Whatever was sent, the output
// stays finite.
#include "support/FuzzCheck.h"

#include "src/DistrhoPluginInternal.hpp"

#include <tallow/Structures/src/Graph.hpp>
#include <tallow/TallowParameters.hpp>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace TallowDISTRHO;

namespace
{
struct TallowFixture
{
    TallowFixture()
    {
        d_nextSampleRate = 48000.0;
        d_nextBufferSize = 64;
        plugin = std::make_unique<PluginExporter> (nullptr, nullptr, nullptr, nullptr);
        plugin->activate();
        plugin->setParameterValue (paramRemoveDC, 0.0f);
    }

    ~TallowFixture() { plugin->deactivateIfNeeded(); }

    /** One block of a ramp over -1.2..1.2 on both channels; returns the left output. */
    std::vector<float> run()
    {
        std::vector<float> input (64), left (64), right (64);
        for (size_t i = 0; i < input.size(); ++i)
            input[i] = -1.2f + 2.4f * (float) i / 63.0f;
        const float* inputs[2] = { input.data(), input.data() };
        float* outputs[2] = { left.data(), right.data() };
        plugin->run (inputs, outputs, (uint32_t) input.size());
        return left;
    }

    std::unique_ptr<PluginExporter> plugin;
};

bool allFinite (const std::vector<float>& samples)
{
    for (const auto x : samples)
        if (! std::isfinite (x))
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // The subject gets every text; the reference, fed the same parameters
    // and blocks, only the texts the curve parser accepts. A rejected text
    // must change nothing: the two agree sample for sample.
    static TallowFixture subject, reference;
    if (size == 0)
        return 0;

    const auto choices = data[0];
    for (auto* fixture : { &subject, &reference })
    {
        auto& plugin = *fixture->plugin;
        plugin.setParameterValue (paramBipolarMode, (float) (choices & 1));
        plugin.setParameterValue (paramOversample, (float) ((choices >> 1) % 3)); // up to 4x: runs stay quick
        plugin.setParameterValue (paramHorizontalWarpType, (float) ((choices >> 3) % 7));
        plugin.setParameterValue (paramHorizontalWarpAmount, (float) ((choices >> 6) & 1));
        plugin.setParameterValue (paramVerticalWarpType, (float) ((choices >> 3) % 7));
        plugin.setParameterValue (paramVerticalWarpAmount, (float) (choices >> 7));
    }

    const std::string text (reinterpret_cast<const char*> (data) + 1, size - 1);
    Graph probe;
    const bool valid = probe.fromStateString (text.c_str()) != nullptr;

    // A curve the parser accepts goes to both, so they stay in step (the
    // oversampling filters remember what the curve made of earlier blocks).
    subject.plugin->setState (graphStateKey, text.c_str());
    if (valid)
        reference.plugin->setState (graphStateKey, text.c_str());

    for (int block = 0; block < 2; ++block)
    {
        const auto out = subject.run();
        FERROX_FUZZ_CHECK (allFinite (out));
        FERROX_FUZZ_CHECK (out == reference.run());
    }
    return 0;
}
