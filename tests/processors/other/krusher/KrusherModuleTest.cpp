#include <thrum/processors/other/krusher/krusher.h>
#include <thrum/processors/other/krusher/lofi_downsampler.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
/** Runs the bit reduction over one channel and returns it. */
std::vector<float> bitReduce (std::vector<float> x, int bitDepth, BR_Filter filter, Krusher_Bit_Reducer_Filter_State& state)
{
    float* channels[] = { x.data() };
    krusher_bit_reduce_process_block (channels, 1, (int) x.size(), filter, bitDepth, &state);
    return x;
}
} // namespace

TEST (KrusherBitReduction, AboveElevenBitsOnlyTruncatesToSteps)
{
    for (const auto bitDepth : { 12, 16 })
    {
        std::vector<float> x;
        for (int n = 0; n < 37; ++n)
            x.push_back (0.9f * std::sin (0.3f * (float) n) + 0.001f);
        Krusher_Bit_Reducer_Filter_State state {};
        const auto y = bitReduce (x, bitDepth, TYPE_1, state);
        for (size_t n = 0; n < x.size(); ++n)
            EXPECT_EQ (y[n], std::trunc (x[n] * 256.0f) / 256.0f) << n;
        EXPECT_EQ (state.p1, 0);
    }
}

TEST (KrusherBitReduction, SilenceAndZeroBits)
{
    struct Case
    {
        int bitDepth;
        BR_Filter filter;
        float expected;
    };
    // 8 bits: shift 0 would decode silence to -256, so shift 1 (codes 128) wins and decodes to 0.
    // 0 bits: every code decodes to -256, that is -1.0, before any filter.
    for (const auto& c : { Case { 8, TYPE_0, 0.0f }, Case { 8, TYPE_3, 0.0f }, Case { 0, TYPE_0, -1.0f } })
    {
        Krusher_Bit_Reducer_Filter_State state {};
        for (const auto v : bitReduce (std::vector<float> (20, 0.0f), c.bitDepth, c.filter, state))
            EXPECT_EQ (v, c.expected) << c.bitDepth << " bits, filter " << c.filter;
    }
}

TEST (KrusherBitReduction, DecodeFiltersHaveUnityGainAtDc)
{
    // -1.0 is exactly representable at every shift; the filters settle on it.
    for (const auto filter : { TYPE_1, TYPE_2, TYPE_3 })
    {
        Krusher_Bit_Reducer_Filter_State state {};
        const auto y = bitReduce (std::vector<float> (2000, -1.0f), 4, filter, state);
        EXPECT_NEAR (y.back(), -1.0f, 2.0f / 256.0f) << "filter " << filter;
        EXPECT_NE (state.p1, 0) << "filter " << filter;
    }
}

TEST (KrusherBitReduction, EachBlockOfSixteenChoosesItsOwnShift)
{
    // 20 samples at 8 bits: silence is exact only at shift 1 or more, -255/256
    // only at shift 0, so both come back exactly only when the block of 16
    // and the block of 4 after it each choose their own shift.
    std::vector<float> x (20, 0.0f);
    for (int n = 16; n < 20; ++n)
        x[(size_t) n] = -255.0f / 256.0f;
    for (const auto order : { 0, 1 })
    {
        auto input = x;
        if (order == 1)
            std::rotate (input.begin(), input.begin() + 16, input.end()); // the short block comes first now
        Krusher_Bit_Reducer_Filter_State state {};
        const auto y = bitReduce (input, 8, TYPE_0, state);
        for (int n = 0; n < 20; ++n)
        {
            // After the rotation the first block of 16 mixes both values and must compromise.
            if (order == 1 && n < 16)
                continue;
            EXPECT_EQ (y[(size_t) n], input[(size_t) n]) << "order " << order << ", sample " << n;
        }
    }
}

TEST (KrusherBitReduction, LoudInputsClampInsteadOfWrapping)
{
    Krusher_Bit_Reducer_Filter_State state {};
    const auto y = bitReduce ({ 200.0f, -200.0f, 127.0f, 1.0e9f, -1.0e9f }, 12, TYPE_0, state);
    EXPECT_EQ (y[0], 32767.0f / 256.0f);
    EXPECT_EQ (y[1], -32768.0f / 256.0f);
    EXPECT_EQ (y[2], 127.0f);
    EXPECT_EQ (y[3], 32767.0f / 256.0f);
    EXPECT_EQ (y[4], -32768.0f / 256.0f);
}

TEST (KrusherRateReduction, HoldsSamplesAndCarriesTheOvershoot)
{
    struct Case
    {
        double ratio;
        std::vector<float> expected;
        double downOvershoot;
    };
    std::vector<float> ramp { 0.0f, 1.0f, 2.0f, 3.0f, 4.0f };
    for (const auto& c : { Case { 2.0, { 0.0f, 0.0f, 2.0f, 2.0f, 4.0f }, 0.0 },
                           Case { 1.5, { 0.0f, 0.0f, 1.0f, 3.0f, 3.0f }, 0.0 } })
    {
        auto x = ramp;
        float* channels[] = { x.data() };
        auto* context = krusher_runtime_init (0, nullptr);
        Krusher_Lofi_Resample_State state;
        krusher_init_lofi_resample (&state);
        krusher_process_lofi_downsample (context, &state, channels, 1, 5, c.ratio);
        EXPECT_EQ (x, c.expected) << "ratio " << c.ratio;
        EXPECT_DOUBLE_EQ (state.downsample_overshoot, c.downOvershoot) << "ratio " << c.ratio;
        EXPECT_EQ (context->used, 0u);
        krusher_runtime_fini (context);
    }
}

TEST (KrusherRateReduction, OvershootAtANonIntegerRatio)
{
    // ratio 1.5 over 4 samples: 3 reduced samples and a down overshoot of frac (4.5).
    std::vector<float> left { 1.0f, 2.0f, 3.0f, 4.0f }, right { -1.0f, -2.0f, -3.0f, -4.0f };
    float* channels[] = { left.data(), right.data() };
    Krusher_Lofi_Resample_State state {};
    krusher_process_lofi_downsample (krusher_runtime_init (0, nullptr), &state, channels, 2, 4, 1.5);
    EXPECT_DOUBLE_EQ (state.downsample_overshoot, 0.5);
    EXPECT_NEAR (state.upsample_overshoot, 2.0 / 3.0, 1.0e-12); // frac (4 / 1.5)
    EXPECT_EQ (left, (std::vector<float> { 1.0f, 1.0f, 2.0f, 4.0f }));
    EXPECT_EQ (right, (std::vector<float> { -1.0f, -1.0f, -2.0f, -4.0f }));
}

TEST (KrusherRateReduction, TheResamplePassReadsFromTheOvershoot)
{
    std::vector<float> in { 10.0f, 11.0f, 12.0f, 13.0f, 14.0f, 15.0f }, out (3);
    float* inputs[] = { in.data() };
    float* outputs[] = { out.data() };
    double overshoot = 1.0;
    krusher_process_lofi_resample (nullptr, inputs, outputs, 1, 6, 3, 2.5, &overshoot);
    EXPECT_EQ (out, (std::vector<float> { 11.0f, 13.0f, 15.0f })); // 1, 3.5, 6 -> clamped to 5
    EXPECT_DOUBLE_EQ (overshoot, 0.5);
}

TEST (KrusherRateReduction, ACallerContextServesTheScratch)
{
    std::vector<float> storage (2 * 64);
    Krusher_Context own { storage.data(), storage.size(), 0 };
    std::vector<float> x (64);
    for (size_t n = 0; n < x.size(); ++n)
        x[n] = (float) n;
    float* channels[] = { x.data() };
    Krusher_Lofi_Resample_State state {};
    krusher_process_lofi_downsample (&own, &state, channels, 1, 64, 4.0);
    for (size_t n = 0; n < x.size(); ++n)
        EXPECT_EQ (x[n], (float) (n / 4 * 4)) << n;
    EXPECT_EQ (own.used, 0u);
    EXPECT_EQ (storage[1], 4.0f); // the reduced signal went through the caller's storage
}
