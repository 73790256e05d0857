#pragma once

// Drives the Tallow plug-in class in process, through the same exporter the
// kit's format wrappers use: parameters declared, states set, blocks run.
#include "src/DistrhoPluginInternal.hpp"

#include <tallow/TallowParameters.hpp>

#include <memory>
#include <vector>

namespace tallow::test
{
using TallowDISTRHO::PluginExporter;

class PluginDriver
{
public:
    explicit PluginDriver (double sampleRateHz = 48000.0, uint32_t bufferSize = 512)
    {
        TallowDISTRHO::d_nextSampleRate = sampleRateHz;
        TallowDISTRHO::d_nextBufferSize = bufferSize;
        plugin = std::make_unique<PluginExporter> (nullptr, nullptr, nullptr, nullptr);
        plugin->activate();
    }

    ~PluginDriver()
    {
        plugin->deactivateIfNeeded();
    }

    PluginExporter& operator*() { return *plugin; }
    PluginExporter* operator->() { return plugin.get(); }

    /** Runs one block with the same signal on both channels; returns the left output. */
    std::vector<float> run (const std::vector<float>& input)
    {
        return run (input, input)[0];
    }

    /** Runs one stereo block; returns both outputs. */
    std::vector<std::vector<float>> run (const std::vector<float>& left, const std::vector<float>& right)
    {
        std::vector<std::vector<float>> out { std::vector<float> (left.size()), std::vector<float> (right.size()) };
        const float* inputs[2] = { left.data(), right.data() };
        float* outputs[2] = { out[0].data(), out[1].data() };
        plugin->run (inputs, outputs, static_cast<uint32_t> (left.size()));
        return out;
    }

    /** Runs silence long enough for every smoother to reach its target. */
    void settle (uint32_t blocks = 60, uint32_t blockSize = 512)
    {
        const std::vector<float> silence (blockSize, 0.0f);
        for (uint32_t i = 0; i < blocks; ++i)
            run (silence);
    }

    void set (TallowDISTRHO::Parameters index, float value) { plugin->setParameterValue (index, value); }
    float get (TallowDISTRHO::Parameters index) const { return plugin->getParameterValue (index); }

private:
    std::unique_ptr<PluginExporter> plugin;
};
} // namespace tallow::test
