#pragma once

#include <Eigen/Dense>
#include <cmath>
#include <complex>
#include <vector>

/** Reference helpers for the wave-digital tests, all in double precision. */
namespace wdf_test
{
constexpr double pi = 3.14159265358979323846;

/**
    Phasor C of a steady-state sinusoid x[n] = Re (C e^{j w n}) over a whole
    number of periods (w = 2 pi cycles / samples.size()).
*/
inline std::complex<double> phasorOf (const std::vector<double>& samples, double cyclesInWindow)
{
    const auto w = 2.0 * pi * cyclesInWindow / (double) samples.size();
    std::complex<double> sum {};
    for (size_t n = 0; n < samples.size(); ++n)
        sum += samples[n] * std::polar (1.0, -w * (double) n);
    return sum * (2.0 / (double) samples.size());
}

/**
    Scattering matrix of an R-type junction, b = S a, from its node-port
    incidence matrix (ground removed; +1 at a port's first node, -1 at its
    second) and port resistances: S = 2 Q^T (Q Gd Q^T)^-1 Q Gd - I.
*/
inline Eigen::MatrixXd referenceScattering (const Eigen::MatrixXd& incidence, const Eigen::VectorXd& resistances)
{
    const Eigen::MatrixXd gd = resistances.cwiseInverse().asDiagonal();
    const Eigen::MatrixXd nodal = incidence * gd * incidence.transpose();
    const auto ports = incidence.cols();
    return 2.0 * incidence.transpose() * nodal.inverse() * incidence * gd - Eigen::MatrixXd::Identity (ports, ports);
}

/** The Wright omega function w + ln w = x, solved by Halley's method in double. */
inline double wrightOmega (double x)
{
    auto w = x > 1.0 ? x - std::log (x) : std::exp (x);
    for (int i = 0; i < 100; ++i)
    {
        const auto f = w + std::log (w) - x;
        const auto f1 = 1.0 + 1.0 / w;
        const auto f2 = -1.0 / (w * w);
        const auto step = f / (f1 - 0.5 * f * f2 / f1);
        auto next = w - step;
        if (next <= 0.0)
            next = w * 0.5;
        if (std::abs (next - w) <= 1.0e-15 * std::abs (w))
            return next;
        w = next;
    }
    return w;
}

/** A root of f on [low, high] by bisection (f (low) and f (high) of opposite sign). */
template <typename Function>
inline double bisect (Function&& f, double low, double high)
{
    auto fLow = f (low);
    for (int i = 0; i < 200; ++i)
    {
        const auto mid = 0.5 * (low + high);
        const auto fMid = f (mid);
        if ((fMid < 0.0) == (fLow < 0.0))
        {
            low = mid;
            fLow = fMid;
        }
        else
        {
            high = mid;
        }
    }
    return 0.5 * (low + high);
}
} // namespace wdf_test

#include <thrum/dsp/WDFBase.h>

namespace wdf_test
{
/** One sample of a tree under a root: child up, root, child down. */
template <typename Root, typename Child>
inline void runRoot (Root& root, Child& child) noexcept
{
    child.reflected();
    root.incident (child.wdf.b);
    root.reflected();
    child.incident (root.wdf.b);
}
} // namespace wdf_test
