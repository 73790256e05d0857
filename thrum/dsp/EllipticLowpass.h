#pragma once

#include "BiquadCascade.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

namespace ferrox
{
/**
    One second-order section of an elliptic low-pass prototype, normalised to
    a passband edge of 1 rad/s:
    H(s) = (s^2 / w^2 + r) / (s^2 / w^2 + s / (w Q) + 1).
*/
struct EllipticPrototypeSection
{
    float poleFrequency = 0.0f; ///< w, the pole radius
    float poleQuality = 0.0f;   ///< Q = |p| / (2 |Re p|)
    float zeroRatio = 0.0f;     ///< r = (zero frequency / w)^2
};

namespace EllipticDesign
{
    /** Passband ripple and stopband attenuation every filter of this kind is designed for. */
    constexpr double passbandRippleDB = 0.1;
    constexpr double stopbandAttenuationDB = 60.0;

    /** The stopband level, 10^(-60/20); applied to the first section so the cascade's passband peaks at 0 dB. */
    constexpr float stopbandGain = 0.001f;

    /**
        Designs the analog prototype of an elliptic low-pass of the given even
        order, in double precision with Jacobi elliptic functions, and writes
        its order / 2 sections in order of rising Q.
    */
    void designPrototype (int order, EllipticPrototypeSection* sections) noexcept;
} // namespace EllipticDesign

/**
    An elliptic (Cauer) low-pass of even order with 0.1 dB passband ripple and
    60 dB stopband attenuation, as a cascade of Order / 2 float biquads.

    The analog prototype is designed once, at construction; setCutoff() maps
    it to the digital domain by the bilinear transform, pre-warped so that the
    passband edge lands exactly on the cutoff. The passband stays within
    -0.1 dB and 0 dB up to the cutoff.
*/
template <int Order>
class EllipticLowpass : public BiquadCascade<Order / 2>
{
public:
    static_assert (Order >= 2 && Order % 2 == 0, "the cascade is made of whole second-order sections");
    static constexpr int numSections = Order / 2;
    static constexpr size_t sectionCount = (size_t) numSections;

    using Coefficients = typename BiquadCascade<Order / 2>::Coefficients;

    EllipticLowpass() { EllipticDesign::designPrototype (Order, prototypes.data()); }

    /** Places the passband edge at cutoffHz for the given sample rate; the filter states are left alone. */
    void setCutoff (float cutoffHz, float sampleRate) noexcept
    {
        constexpr float twoPi = 6.2831855f;
        const auto wc = twoPi * cutoffHz;
        const auto warp = wc / std::tan (wc / (2.0f * sampleRate));

        for (int i = 0; i < numSections; ++i)
        {
            const auto& prototype = prototypes[(size_t) i];
            const auto wp = prototype.poleFrequency * cutoffHz * twoPi;
            const auto r = prototype.zeroRatio;
            const auto a = warp * warp / (wp * wp);
            const auto b = warp / (wp * prototype.poleQuality);
            const auto g = 1.0f / (a + b + 1.0f);

            auto& c = this->coefficients (i);
            c.b0 = (r + a) * g;
            c.b1 = 2.0f * (r - a) * g;
            c.b2 = (r + a) * g;
            c.a0 = 1.0f;
            c.a1 = 2.0f * (1.0f - a) * g;
            c.a2 = (a - b + 1.0f) * g;
        }

        auto& first = this->coefficients (0);
        first.b0 *= EllipticDesign::stopbandGain;
        first.b1 *= EllipticDesign::stopbandGain;
        first.b2 *= EllipticDesign::stopbandGain;
    }

    [[nodiscard]] const EllipticPrototypeSection& getPrototype (int section) const noexcept { return prototypes[(size_t) section]; }

private:
    std::array<EllipticPrototypeSection, sectionCount> prototypes;
};
} // namespace ferrox
