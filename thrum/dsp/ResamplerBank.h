#pragma once

#include "SampleBuffer.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace ferrox
{
/**
    One direction of a resampling stage: a resampler per channel and the
    buffer they write into. The buffer holds 20 host blocks per channel, which
    bounds the ratio a stage can use to below 20.
*/
template <typename ResamplerType>
struct ResamplerBank
{
    static constexpr int bufferBlocks = 20;

    /** Replaces the resamplers with fresh ones (all history is lost) and sizes the buffer. */
    void prepare (const juce::dsp::ProcessSpec& processSpec, double ratio)
    {
        const auto numChannels = (int) processSpec.numChannels;

        resamplers = std::vector<ResamplerType> ((size_t) numChannels);
        for (auto& resampler : resamplers)
            resampler.prepare (processSpec.sampleRate, ratio);

        buffer.setMaxSize (numChannels, bufferBlocks * (int) processSpec.maximumBlockSize);
    }

    std::vector<ResamplerType> resamplers;
    SampleBuffer<float> buffer;
};
} // namespace ferrox
