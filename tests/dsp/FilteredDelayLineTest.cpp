// The filtered delay line stands on the interpolating delay line; these tests
// build once that line is part of the library.
#if __has_include(<thrum/dsp/DelayLine.h>)

#include <thrum/dsp/FilteredDelayLine.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
TEST (FilteredDelayLine, IsTheFilteredImpulseResponseShiftedByTheDelay)
{
    const juce::dsp::ProcessSpec spec { 48000.0, 256, 2 };

    ferrox::FilteredDelayLine line (1024);
    // Cutoff and k are set before prepare, in the same way as on the reference filter below, so
    // both run with equal settings.
    line.filter.cutoffFrequency = 2000.0f;
    line.filter.k = 1.0f / 0.70710677f;
    line.prepare (spec);

    ferrox::TPTStateVariableFilter<float> reference;
    reference.cutoffFrequency = 2000.0f;
    reference.k = 1.0f / 0.70710677f;
    reference.prepare (spec);

    constexpr int delaySamples = 37;
    line.setDelay ((float) delaySamples);

    std::vector<float> referenceResponse;
    for (int n = 0; n < 200; ++n)
        referenceResponse.push_back (reference.processSample (0, n == 0 ? 1.0f : 0.0f).lowpass);

    for (int n = 0; n < 200 + delaySamples; ++n)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            // Only channel 1 gets the impulse, so channel 0 has to stay at zero and reveals any
            // leak between channels.
            line.pushSample (ch, (n == 0 && ch == 1) ? 1.0f : 0.0f);
            const auto y = line.popSample (ch);
            // The test on n comes before the index is formed, which keeps it from going negative:
            // n = 37 reads entry 0 and the last n, 236, reads entry 199.
            const auto expected = (ch == 1 && n >= delaySamples) ? referenceResponse[(size_t) (n - delaySamples)] : 0.0f;
            ASSERT_NEAR (y, expected, 1.0e-6f) << "channel " << ch << " sample " << n;
        }
    }
}

TEST (FilteredDelayLine, LowpassSettlesOnConstantInput)
{
    ferrox::FilteredDelayLine line (512);
    line.prepare ({ 48000.0, 256, 1 });
    line.setDelay (10.5f);

    float y = 0.0f;
    // 4800 samples are 100 ms, far beyond the 10.5-sample delay, which leaves the low-pass time to
    // settle.
    for (int n = 0; n < 4800; ++n)
    {
        line.pushSample (0, 0.6f);
        y = line.popSample (0);
    }
    EXPECT_NEAR (y, 0.6f, 1.0e-4f);
}
} // namespace

#endif
