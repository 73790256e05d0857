#include "PortableMath.h"

#include <cmath>
#include <limits>

namespace ferrox::irdesign
{
namespace
{
    // ln 2 in two parts; the high part has its low bits clear, so that k * ln2High
    // is exact for every exponent k that occurs.
    constexpr double ln2High = 6.93147180369123816490e-01;
    constexpr double ln2Low = 1.90821492927058770002e-10;
    constexpr double ln10 = 2.30258509299404568402;

    // pi / 2 in three parts, each of 33 significant bits, for the argument
    // reduction of sin and cos.
    constexpr double halfPi1 = 1.57079632673412561417e+00;
    constexpr double halfPi2 = 6.07710050630396597660e-11;
    constexpr double halfPi3 = 2.02226624879595063154e-21;

    /** sin r for |r| <= pi / 4 (Taylor series to r^21, Horner form). */
    double sinKernel (double r)
    {
        const auto z = r * r;
        auto s = 1.0;
        for (int n = 21; n >= 3; n -= 2)
            s = 1.0 - s * z / (double) (n * (n - 1));
        return r * s;
    }

    /** cos r for |r| <= pi / 4 (Taylor series to r^22, Horner form). */
    double cosKernel (double r)
    {
        const auto z = r * r;
        auto s = 1.0;
        for (int n = 22; n >= 2; n -= 2)
            s = 1.0 - s * z / (double) (n * (n - 1));
        return s;
    }

    /** x = k pi/2 + r with |r| <= pi/4 (a little more at the rounding edge). */
    double reduce (double x, long long& quadrant)
    {
        const auto k = std::nearbyint (x * (2.0 / pi));
        quadrant = (long long) k;
        return ((x - k * halfPi1) - k * halfPi2) - k * halfPi3;
    }
} // namespace

double exp (double x)
{
    if (x < -745.0)
        return 0.0;
    if (x > 709.0)
        return std::numeric_limits<double>::infinity();

    // x = k ln 2 + r, |r| <= ln 2 / 2; e^r by its Taylor series to r^14.
    const auto k = std::nearbyint (x * (1.0 / 0.69314718055994530942));
    const auto r = (x - k * ln2High) - k * ln2Low;
    auto s = 1.0;
    for (int n = 14; n >= 1; --n)
        s = 1.0 + s * r / (double) n;
    return std::ldexp (s, (int) k);
}

double log (double x)
{
    if (! (x > 0.0))
        return x == 0.0 ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
    if (x == std::numeric_limits<double>::infinity())
        return x;

    // x = m 2^e with m in [sqrt(1/2), sqrt(2)); log m = 2 atanh(s) with
    // s = (m - 1) / (m + 1), |s| < 0.172, by its series to s^25.
    int e = 0;
    auto m = std::frexp (x, &e);
    if (m < 0.70710678118654752440)
    {
        m *= 2.0;
        --e;
    }
    const auto f = m - 1.0;
    const auto s = f / (2.0 + f);
    const auto z = s * s;
    auto series = 1.0 / 25.0;
    for (int n = 23; n >= 1; n -= 2)
        series = 1.0 / (double) n + z * series;
    const auto logM = 2.0 * s * series;
    return (double) e * ln2High + ((double) e * ln2Low + logM);
}

double sin (double x)
{
    long long quadrant = 0;
    const auto r = reduce (x, quadrant);
    switch (quadrant & 3)
    {
        case 0: return sinKernel (r);
        case 1: return cosKernel (r);
        case 2: return -sinKernel (r);
        default: return -cosKernel (r);
    }
}

double cos (double x)
{
    long long quadrant = 0;
    const auto r = reduce (x, quadrant);
    switch (quadrant & 3)
    {
        case 0: return cosKernel (r);
        case 1: return -sinKernel (r);
        case 2: return -cosKernel (r);
        default: return sinKernel (r);
    }
}

double log10 (double x) { return log (x) / ln10; }

double decibelsToGain (double db) { return exp (db * (ln10 / 20.0)); }
} // namespace ferrox::irdesign
