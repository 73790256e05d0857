#pragma once

#include "krusher.h"

/* The resampling unit "krusher/lofi_downsampler": internal to the module, never exported. */

#ifdef __cplusplus
extern "C" {
#endif

/**
    One zero-order-hold pass: out[j] = in[min (trunc (j * step + o), inLength - 1)]
    for every channel, o being *overshoot on entry; then *overshoot becomes
    frac (outLength * step).
*/
void krusher_process_lofi_resample (Krusher_Context* context,
                                    float** in,
                                    float** out,
                                    int numChannels,
                                    int inLength,
                                    int outLength,
                                    double step,
                                    double* overshoot);

/** Takes numFloats floats from the context's temporary storage (null when it cannot). */
float* krusher_temp_alloc (Krusher_Context* context, size_t numFloats);

/** Gives back everything taken from the context's temporary storage. */
void krusher_temp_reset (Krusher_Context* context);

#ifdef __cplusplus
}
#endif
