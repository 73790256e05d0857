#pragma once

#include "ChannelDiffuser.h"

#include <array>
#include <cstddef>
#include <random>

namespace ferrox::Reverb
{
/**
    Diffusion stages run in series on an eight-channel frame. Each stage has
    its own random layout and a size multiplier that scales the common size.

    The stages take 8 MiB each: the chain lives inside a heap-allocated
    reverb core, never on the stack.
*/
template <int numStages>
class DiffuserChain
{
public:
    using Frame = ChannelDiffuser::Frame;

    /** Prepares the stages in order, each drawing its own layout from a non-deterministic seed. */
    void prepare (double sampleRate)
    {
        for (auto& stage : stages)
            stage.prepare (sampleRate);
    }

    /** As prepare (sampleRate), with every stage drawing from the given generator. */
    void prepare (double sampleRate, std::mt19937& generator)
    {
        for (auto& stage : stages)
            stage.prepare (sampleRate, generator);
    }

    /** Stage k's delay size becomes its multiplier times sizeMs. */
    void setDelaySize (float sizeMs) noexcept
    {
        for (size_t k = 0; k < (size_t) numStages; ++k)
            stages[k].setDelaySize (sizeMultipliers[k] * sizeMs);
    }

    /** Passes one frame through every stage in order. */
    inline const Frame& processFrame (const Frame& input) noexcept
    {
        const Frame* frame = &input;
        for (auto& stage : stages)
            frame = &stage.processFrame (*frame);
        return *frame;
    }

    std::array<ChannelDiffuser, (size_t) numStages> stages;
    std::array<float, (size_t) numStages> sizeMultipliers = makeUnitMultipliers();

private:
    static std::array<float, (size_t) numStages> makeUnitMultipliers()
    {
        std::array<float, (size_t) numStages> multipliers;
        multipliers.fill (1.0f);
        return multipliers;
    }
};
} // namespace ferrox::Reverb
