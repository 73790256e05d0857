#pragma once

namespace ferrox::VectorOps
{
/**
    Sum of a[i] * b[i] for i in [0, n). Ranges of eight or more elements are
    summed four lanes at a time with SSE, so the result may differ from a plain
    loop by float rounding; n <= 0 gives 0. The pointers need no alignment.
*/
float innerProduct (const float* a, const float* b, int n) noexcept;

/** Largest |x[i]| for i in [0, n); 0 for n <= 0. The pointer needs no alignment. */
float findAbsoluteMaximum (const float* x, int n) noexcept;
} // namespace ferrox::VectorOps
