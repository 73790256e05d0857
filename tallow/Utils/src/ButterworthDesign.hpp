#pragma once

#include "DistrhoUtils.hpp"

#include <common/dsp/ButterworthDesign.h>

START_NAMESPACE_DISTRHO

using BiquadCoefficients = ferrox_common::BiquadCoefficients;

/**
    Butterworth low-pass of even order as a cascade of second-order sections
    (the design is common/dsp/ButterworthDesign.h): the -3 dB point lands
    exactly on the cutoff and every section has unity gain at DC, which keeps
    the intermediate levels of the cascade near the signal's own.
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
