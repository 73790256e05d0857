#pragma once

#include <thrum/core/SmoothedBufferValue.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <initializer_list>
#include <utility>

namespace ferrox::processors
{
/** Attaches each smoother to the float parameter of its id in the tree, ramping over rampSeconds. */
inline void attachSmoothers (juce::AudioProcessorValueTreeState& vts,
                             std::initializer_list<std::pair<SmoothedBufferValue<float>*, const char*>> smoothers,
                             double rampSeconds)
{
    for (auto [smoothed, id] : smoothers)
    {
        auto* param = dynamic_cast<FloatParameter*> (vts.getParameter (id));
        jassert (param != nullptr);
        smoothed->setRampLengthSeconds (rampSeconds);
        smoothed->attachParameter (param);
    }
}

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
