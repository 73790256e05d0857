#pragma once

#include <Eigen/Core>
#include <cmath>
#include <utility>

namespace ferrox
{
/**
    Solves A x = b for a small dense system of fixed size by Gaussian
    elimination with partial pivoting, in place, with every loop bound known
    at compile time so the compiler unrolls it.

    This is what the circuit models' Newton steps call on their 4x4
    Jacobians once or more per sample: Eigen's decompositions pay for
    dynamic-size blocks and a general pivoting strategy at this size (a
    Householder QR costs several times the elimination), while partial
    pivoting is as accurate as a QR for the well-scaled Jacobians of a
    circuit (diagonally heavy, conductances of one order).

    Returns false, leaving x unspecified, when a pivot is exactly zero or not
    finite (a singular or poisoned system); the caller keeps its last answer.
*/
template <int N, typename T>
[[nodiscard]] inline bool solveSmallSystem (Eigen::Matrix<T, N, N> A, Eigen::Matrix<T, N, 1> b,
                                            Eigen::Matrix<T, N, 1>& x) noexcept
{
    static_assert (N >= 1 && N <= 8, "for small systems only");

    // The pivots' reciprocals serve the back substitution too: one division per row.
    Eigen::Matrix<T, N, 1> inversePivots;
    for (int k = 0; k < N; ++k)
    {
        int pivot = k;
        T largest = std::abs (A (k, k));
        for (int r = k + 1; r < N; ++r)
        {
            const T candidate = std::abs (A (r, k));
            if (candidate > largest)
            {
                largest = candidate;
                pivot = r;
            }
        }
        if (! (largest > T (0)) || ! std::isfinite (largest))
            return false;

        if (pivot != k)
        {
            for (int c = k; c < N; ++c)
                std::swap (A (k, c), A (pivot, c));
            std::swap (b (k), b (pivot));
        }

        const T inversePivot = T (1) / A (k, k);
        inversePivots (k) = inversePivot;
        for (int r = k + 1; r < N; ++r)
        {
            const T factor = A (r, k) * inversePivot;
            for (int c = k + 1; c < N; ++c)
                A (r, c) -= factor * A (k, c);
            b (r) -= factor * b (k);
        }
    }

    for (int k = N - 1; k >= 0; --k)
    {
        T sum = b (k);
        for (int c = k + 1; c < N; ++c)
            sum -= A (k, c) * x (c);
        x (k) = sum * inversePivots (k);
    }
    return true;
}
} // namespace ferrox
