#pragma once

#include <thrum/graph/BaseProcessor.h>

#include <dsp/SineFit.h>
#include <gtest/gtest.h>
#include <support/AllocationCounter.h>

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

/**
    Plays a prepared processor 0.1 s of a mono 1 kHz tone, expecting no
    allocation, finite samples and a non-trivial output; returns the residual
    of a sine fit over the second half relative to the fitted amplitude.
*/
inline double distortionOfTone (BaseProcessor& proc, float amplitude)
{
    auto buffer = sineBlock (1, 4800, amplitude);
    EXPECT_EQ (ferrox::test::countAllocations ([&] { proc.processAudio (buffer); }), 0);
    for (int n = 0; n < buffer.getNumSamples(); ++n)
        EXPECT_TRUE (std::isfinite (buffer.getSample (0, n)));
    const auto fit = ferrox::test::fitSine (buffer.getReadPointer (0) + 2400, 2400, 1000.0 / 48000.0);
    EXPECT_GT (fit.amplitude, 0.01);
    return fit.residualRms / fit.amplitude;
}

/** A mono block runs the first circuit only: the second one's diode wave stays where it was. */
template <typename Processor>
void expectMonoLeavesSecondCircuit (Processor& proc)
{
    proc.prepareProcessing (48000.0, 512);
    const auto before = proc.getCircuit (1).dp.wdf.a;
    auto buffer = sineBlock (1, 512, 0.5f);
    proc.processAudio (buffer);
    EXPECT_EQ (proc.getCircuit (1).dp.wdf.a, before);
    EXPECT_NE (proc.getCircuit (0).dp.wdf.a, before);
}
} // namespace drive_test
