/*
 * Lowers the sample rate by holding samples: one pass picks every ratio-th input into scratch, a
 * second stretches the result back over the same channel buffers. The fractional read offsets live
 * in the caller's state and carry over between calls, so they must be set before the first one.
 * Scratch is handed out in sequence from the context and given back all at once at the end.
 */
#include "lofi_downsampler.h"

#include <algorithm>
#include <cmath>
#include <memory>

extern "C" float* krusher_temp_alloc (Krusher_Context* context, size_t numFloats)
{
    // Comparing against the remaining space avoids overflow in a sum, and relies on used never
    // exceeding capacity.
    if (context == nullptr || context->storage == nullptr || context->capacity - context->used < numFloats)
        return nullptr;
    auto* block = context->storage + context->used;
    context->used += numFloats;
    return block;
}

extern "C" void krusher_temp_reset (Krusher_Context* context)
{
    if (context != nullptr)
        context->used = 0;
}

extern "C" void krusher_process_lofi_resample (Krusher_Context*,
                                               float** in,
                                               float** out,
                                               int numChannels,
                                               int inLength,
                                               int outLength,
                                               double step,
                                               double* overshoot)
{
    // Read once, so that all channels share the same offset; the new one is stored only after the
    // loop.
    const auto offset = *overshoot;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* source = in[ch];
        auto* dest = out[ch];
        for (int j = 0; j < outLength; ++j)
        {
            // With 205 reduced samples, step 0.4 and offset 0.8, output 511 would read index 205;
            // the clamp repeats sample 204.
            const auto index = std::min ((int) ((double) j * step + offset), inLength - 1);
            dest[j] = source[index];
        }
    }

    const auto end = (double) outLength * step;
    *overshoot = end - std::floor (end);
}

extern "C" void krusher_process_lofi_downsample (Krusher_Context* context,
                                                 Krusher_Lofi_Resample_State* state,
                                                 float** channels,
                                                 int numChannels,
                                                 int numSamples,
                                                 double ratio)
{
    constexpr int maxChannels = 2;
    numChannels = std::min (numChannels, maxChannels);
    if (numSamples <= 0 || numChannels <= 0 || ! (ratio > 0.0))
        return;

    const auto reducedLength = (int) std::ceil ((double) numSamples / ratio);

    // The scratch comes from the context; a context too small for this block
    // (the process-wide one on a very long block) falls back to the heap.
    std::unique_ptr<float[]> fallback;
    float* scratch[maxChannels] {};
    for (int ch = 0; ch < maxChannels; ++ch)
        scratch[ch] = krusher_temp_alloc (context, (size_t) reducedLength);
    if (scratch[0] == nullptr || scratch[1] == nullptr)
    {
        // Drops a first buffer that fitted when the second did not.
        krusher_temp_reset (context);
        fallback.reset (new float[(size_t) (maxChannels * reducedLength)]);
        scratch[0] = fallback.get();
        scratch[1] = fallback.get() + reducedLength;
    }
    std::fill (scratch[0], scratch[0] + reducedLength, 0.0f);
    std::fill (scratch[1], scratch[1] + reducedLength, 0.0f);

    // With ratio 2 and zero offsets, a b c d reduces to a c and returns as a a c c.
    krusher_process_lofi_resample (context, channels, scratch, numChannels, numSamples, reducedLength, ratio, &state->downsample_overshoot);
    krusher_process_lofi_resample (context, scratch, channels, numChannels, reducedLength, numSamples, 1.0 / ratio, &state->upsample_overshoot);

    krusher_temp_reset (context);
}
