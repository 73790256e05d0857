#include <tallow/Utils/src/ButterworthDesign.hpp>

#include <cmath>

START_NAMESPACE_DISTRHO

void ButterworthLowpass::setup (int order, double sampleRateHz, double cutoffHz) noexcept
{
    constexpr double pi = 3.14159265358979323846;

    order = order > maxOrder ? maxOrder : order;
    numSections = order > 0 ? order / 2 : 0;

    // Prewarped analogue cutoff for s = (1 - z^-1) / (1 + z^-1).
    const double wc = std::tan (pi * cutoffHz / sampleRateHz);
    const double wc2 = wc * wc;

    for (int k = 0; k < numSections; ++k)
    {
        // Pole pair k of the prototype: s^2 + c s + 1 with c = 2 sin((2k + 1) pi / (2 order)).
        const double c = 2.0 * std::sin ((2.0 * k + 1.0) * pi / (2.0 * order));
        const double a0 = 1.0 + c * wc + wc2;

        auto& section = sections[k];
        section.b0 = wc2 / a0;
        section.b1 = 2.0 * wc2 / a0;
        section.b2 = wc2 / a0;
        section.a1 = 2.0 * (wc2 - 1.0) / a0;
        section.a2 = (1.0 - c * wc + wc2) / a0;
    }
}

END_NAMESPACE_DISTRHO
