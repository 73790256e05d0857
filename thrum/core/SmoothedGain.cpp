/*
 * Feeds the gain through the smoother once per block, then multiplies all channels by that one
 * result, either the per-sample ramp or, once settled, a single constant that needs no buffer
 * read.
 */
#include "SmoothedGain.h"

namespace ferrox
{
void SmoothedGain::process (const BlockView& block)
{
    smoothing.process (gain, block.numSamples);

    if (smoothing.isRamping())
    {
        const auto* gainRamp = smoothing.getBuffer();
        for (int ch = 0; ch < block.numChannels; ++ch)
            juce::FloatVectorOperations::multiply (block.getWritePointer (ch), gainRamp, block.numSamples);
    }
    else
    {
        const auto constantGain = smoothing.getCurrentValue();
        for (int ch = 0; ch < block.numChannels; ++ch)
            juce::FloatVectorOperations::multiply (block.getWritePointer (ch), constantGain, block.numSamples);
    }
}
} // namespace ferrox
