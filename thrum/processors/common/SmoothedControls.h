#pragma once

namespace ferrox::processors
{
/**
    Runs one channel's block through a circuit whose controls follow
    smoothers: while none of them ramps the controls are set once for the
    block, otherwise before every sample from that sample's smoothed values.
    setControls takes one value per smoother, in the order given.
*/
template <typename SetControls, typename ProcessSample, typename... Smoothers>
void processWithSmoothedControls (float* x, int numSamples, bool ramping, SetControls&& setControls, ProcessSample&& processSample, const Smoothers&... smoothers)
{
    if (! ramping)
    {
        setControls (smoothers.getCurrentValue()...);
        for (int n = 0; n < numSamples; ++n)
            x[n] = processSample (x[n]);
        return;
    }

    for (int n = 0; n < numSamples; ++n)
    {
        setControls (smoothers.getBuffer()[n]...);
        x[n] = processSample (x[n]);
    }
}
} // namespace ferrox::processors
