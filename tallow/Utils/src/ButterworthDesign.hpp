#pragma once

#include "DistrhoUtils.hpp"

START_NAMESPACE_DISTRHO

/** One second-order section, a0 normalised to 1: H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2). */
struct BiquadCoefficients
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0;
    double a1 = 0.0, a2 = 0.0;
};

/**
    Butterworth low-pass of even order as a cascade of second-order sections.

    Each conjugate pole pair of the analogue prototype becomes one section
    through the bilinear transform, prewarped so that the -3 dB point lands
    exactly on the cutoff: |H(f)|^2 = 1 / (1 + (tan(pi f / rate) / tan(pi fc / rate))^(2 order)).
    Every section has unity gain at DC, which keeps the intermediate levels of
    the cascade near the signal's own.
*/
class ButterworthLowpass
{
public:
    static constexpr int maxOrder = 8;
    static constexpr int maxSections = maxOrder / 2;

    /**
        Designs the filter. order is rounded down to even and limited to
        maxOrder; the cutoff must lie strictly between 0 and rate / 2.
    */
    void setup (int order, double sampleRateHz, double cutoffHz) noexcept;

    int getNumSections() const noexcept { return numSections; }
    const BiquadCoefficients& getSection (int index) const noexcept { return sections[index]; }

private:
    BiquadCoefficients sections[maxSections];
    int numSections = 0;
};

END_NAMESPACE_DISTRHO
