#pragma once

/*
    The bit-crusher module: a block-adaptive bit reduction and a
    sample-and-hold sample-rate reduction, as plain functions with unmangled
    names. It depends on nothing but the C and C++ standard libraries; the
    channel data are arrays of pointers to float samples, processed in place.
*/

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
    #define KRUSHER_EXPORT __declspec (dllexport)
#else
    #define KRUSHER_EXPORT __attribute__ ((visibility ("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/** The caller's resampling state, one per processor. */
typedef struct Krusher_Lofi_Resample_State
{
    double upsample_overshoot; /* read offset (reduced-rate samples) of the next up pass */
    double downsample_overshoot; /* read offset (input samples) of the next down pass */
} Krusher_Lofi_Resample_State;

/** The decode filter's memory, one per channel. */
typedef struct Krusher_Bit_Reducer_Filter_State
{
    int32_t p1; /* the last filter state */
    int32_t p2; /* the state before it */
} Krusher_Bit_Reducer_Filter_State;

/** The decode filter of the bit reduction, held in a 64-bit integer. */
typedef int64_t BR_Filter;
enum
{
    TYPE_0 = 0, /* no filter */
    TYPE_1 = 1, /* one pole */
    TYPE_2 = 2, /* two poles */
    TYPE_3 = 3 /* two poles, lower */
};

/**
    The module context: the temporary storage from which the resampler takes
    its scratch buffers. The context that krusher_runtime_init returns is one
    per process and so serves one call at a time; a caller that runs on its
    own thread hands the resampler a context over storage of its own
    (2 x the longest block of floats suffices while the ratio exceeds 1).
*/
typedef struct Krusher_Context
{
    float* storage; /* the first block of temporary storage */
    size_t capacity; /* its size in floats */
    size_t used; /* floats handed out since the last reset */
} Krusher_Context;

KRUSHER_EXPORT Krusher_Context* krusher_runtime_init (int flags, void* reserved);
KRUSHER_EXPORT void krusher_runtime_fini (Krusher_Context* context);

KRUSHER_EXPORT void krusher_init_lofi_resample (Krusher_Lofi_Resample_State* state);

KRUSHER_EXPORT void krusher_bit_reduce_process_block (float** channels,
                                                      int numChannels,
                                                      int numSamples,
                                                      BR_Filter filter,
                                                      int bitDepth,
                                                      Krusher_Bit_Reducer_Filter_State* states);

KRUSHER_EXPORT void krusher_process_lofi_downsample (Krusher_Context* context,
                                                     Krusher_Lofi_Resample_State* state,
                                                     float** channels,
                                                     int numChannels,
                                                     int numSamples,
                                                     double ratio);

#ifdef __cplusplus
}
#endif
