#pragma once

#include "CpuFeatures.h"
#include "SimdBuild.h"

#include <immintrin.h>
#include <type_traits>
#include <xsimd/xsimd.hpp>

namespace ferrox::neural::detail
{
/** An array extent from a signed size constant. */
constexpr std::size_t dim (int n) noexcept { return (std::size_t) n; }

/** The vector type of a build; only usable where the build's instruction set is enabled. */
template <typename Build>
using Vec = xsimd::batch<float, typename Build::Arch>;

template <typename Build>
inline Vec<Build> load (const float* p) noexcept { return Vec<Build>::load_aligned (p); }

template <typename Build>
inline void store (float* p, Vec<Build> v) noexcept { v.store_aligned (p); }

/** Copies n vectors from src to dst. */
template <typename Build>
inline void copyVectors (float* dst, const float* src, int numVectors) noexcept
{
    for (int v = 0; v < numVectors; ++v)
        store<Build> (dst + v * Build::lanes, load<Build> (src + v * Build::lanes));
}

/**
    A step's inputs, each in every lane of a vector. Broadcast once per step:
    the gate loops store into the layer's arrays, so the compiler would
    otherwise read and broadcast every input again for every unit vector.
*/
template <typename Build, int numInputs>
struct BroadcastInputs
{
    explicit BroadcastInputs (const float* x) noexcept
    {
        for (int k = 0; k < numInputs; ++k)
            values[k] = Vec<Build> (x[k]);
    }

    Vec<Build> values[dim (numInputs)];
};

/**
    The input term of a gate for one unit vector: rows[k] holds the weights of
    input k. One input is a single product; more inputs are summed from zero
    in input order.
*/
template <typename Build, int numInputs>
inline Vec<Build> inputTerm (const float* rows, int rowStride, const BroadcastInputs<Build, numInputs>& x, int vectorOffset) noexcept
{
    using B = Vec<Build>;
    if constexpr (numInputs == 1)
    {
        return load<Build> (rows + vectorOffset) * x.values[0];
    }
    else
    {
        auto sum = B (0.0f);
        for (int k = 0; k < numInputs; ++k)
            sum = sum + load<Build> (rows + k * rowStride + vectorOffset) * x.values[k];
        return sum;
    }
}

/**
    Dot product of two padded arrays of numVectors vectors, reduced in the
    grouping of the four-lane build in both builds: four lane sums (lane l adds
    the products of elements l, l + 4, l + 8, ... in order), then
    (lane 1 + lane 3) + (lane 0 + lane 2). The eight-lane build feeds the low
    and then the high half of each product vector into one four-lane sum, which
    is the same sequence of additions, so both builds give bit-identical dense
    outputs.
*/
template <typename Build>
inline float dotInFourLaneOrder (const float* a, const float* b, int numVectors) noexcept
{
    alignas (16) float lanes[4];

    if constexpr (std::is_same_v<Build, AvxBuild>)
    {
        auto sum = _mm_setzero_ps();
        for (int v = 0; v < numVectors; ++v)
        {
            const auto product = _mm256_mul_ps (_mm256_load_ps (a + v * 8), _mm256_load_ps (b + v * 8));
            sum = _mm_add_ps (sum, _mm256_castps256_ps128 (product));
            sum = _mm_add_ps (sum, _mm256_extractf128_ps (product, 1));
        }
        _mm_store_ps (lanes, sum);
    }
    else
    {
        static_assert (Build::lanes == 4);
        auto sum = Vec<Build> (0.0f);
        for (int v = 0; v < numVectors; ++v)
            sum = sum + load<Build> (a + v * 4) * load<Build> (b + v * 4);
        sum.store_aligned (lanes);
    }

    return (lanes[1] + lanes[3]) + (lanes[0] + lanes[2]);
}

/**
    Marks the upper halves of the 256-bit registers clean before a run of
    128-bit SSE code, as compilers do at every switch from AVX code. Hosts,
    other plug-ins and the C library's own copy and fill routines (which use
    AVX and AVX-512 registers) often leave them dirty, and on many processors
    every legacy SSE instruction then carries a false dependency on the
    register's previous contents or a merge: the SSE networks measured twice as
    slow in that state. Called once per block; does nothing on processors
    without AVX, where the instruction does not exist, and in code that is
    itself compiled for AVX.
*/
inline void clearUpperVectorState() noexcept
{
#if (defined(__x86_64__) || defined(__i386__)) && ! defined(__AVX__) && (defined(__GNUC__) || defined(__clang__))
    if (CpuFeatures::thisProcessorHasAvx())
        asm volatile ("vzeroupper");
#endif
}

/** Fills n floats with zero (also the padding lanes of a layer's arrays). */
template <typename Build>
inline void zeroFloats (float* p, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        p[i] = 0.0f;
}
} // namespace ferrox::neural::detail
