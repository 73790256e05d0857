#pragma once

#include <thrum/graph/BaseProcessor.h>

#include <dsp/SineFit.h>

namespace drive_test
{
/** Sets a parameter by its plain value, as the host would. */
inline void setParam (BaseProcessor& proc, const char* id, float value)
{
    auto* param = proc.getVTS().getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

/** A 1 kHz tone at 48 kHz on every channel. */
inline juce::AudioBuffer<float> sineBlock (int channels, int numSamples, float amplitude)
{
    juce::AudioBuffer<float> buffer (channels, numSamples);
    const auto x = ferrox::test::makeSine (numSamples, 1000.0 / 48000.0, amplitude);
    for (int ch = 0; ch < channels; ++ch)
        buffer.copyFrom (ch, 0, x.data(), numSamples);
    return buffer;
}
} // namespace drive_test
