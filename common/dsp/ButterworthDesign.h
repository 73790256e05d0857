#pragma once

#include <cmath>

/**
    Butterworth low-pass design shared by every plug-in of the project; plain
    maths on doubles, nothing but the standard library.
*/
namespace ferrox_common
{
/** One second-order section, a0 normalised to 1: H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2). */
struct BiquadCoefficients
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0;
    double a1 = 0.0, a2 = 0.0;
};

/**
    Designs a Butterworth low-pass of even order as order / 2 second-order
    sections, written to sections in order of falling Q.

    Each conjugate pole pair of the analogue prototype becomes one section
    through the bilinear transform, pre-warped so that the -3 dB point lands
    exactly on the cutoff: |H(f)|^2 = 1 / (1 + (tan(pi f / rate) / tan(pi fc / rate))^(2 order)).
    Every section has unity gain at DC. Returns the number of sections
    written; an odd order gives its even part's sections. The cutoff must lie strictly
    between 0 and rate / 2.
*/
inline int designButterworthLowpass (int order, double sampleRateHz, double cutoffHz, BiquadCoefficients* sections) noexcept
{
    constexpr double pi = 3.14159265358979323846;
    const int numSections = order > 0 ? order / 2 : 0;

    // Pre-warped analogue cutoff for s = (1 - z^-1) / (1 + z^-1).
    const double wc = std::tan (pi * cutoffHz / sampleRateHz);
    const double wc2 = wc * wc;

    for (int k = 0; k < numSections; ++k)
    {
        // Pole pair k of the prototype: s^2 + s / Q + 1 with 1 / Q = 2 sin((2k + 1) pi / (2 order)).
        const double c = 2.0 * std::sin ((2.0 * k + 1.0) * pi / (2.0 * order));
        const double a0 = 1.0 + c * wc + wc2;

        auto& section = sections[k];
        section.b0 = wc2 / a0;
        section.b1 = 2.0 * wc2 / a0;
        section.b2 = wc2 / a0;
        section.a1 = 2.0 * (wc2 - 1.0) / a0;
        section.a2 = (1.0 - c * wc + wc2) / a0;
    }

    return numSections;
}
} // namespace ferrox_common
