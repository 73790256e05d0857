#pragma once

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
    60 dB stopband attenuation, as a cascade of Order / 2 float biquads in
    transposed direct form II.

    The analog prototype is designed once, at construction; setCutoff() maps
    it to the digital domain by the bilinear transform, pre-warped so that the
    passband edge lands exactly on the cutoff. The passband stays within
    -0.1 dB and 0 dB up to the cutoff.
*/
template <int Order>
class EllipticLowpass
{
public:
    static_assert (Order >= 2 && Order % 2 == 0, "the cascade is made of whole second-order sections");
    static constexpr int numSections = Order / 2;
    static constexpr size_t sectionCount = (size_t) numSections;

    /** Digital coefficients of one section; a0 is always 1. */
    struct Coefficients
    {
        float a0 = 1.0f, a1 = 0.0f, a2 = 0.0f;
        float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
    };

    EllipticLowpass()
    {
        std::array<EllipticPrototypeSection, sectionCount> prototype;
        EllipticDesign::designPrototype (Order, prototype.data());

        for (size_t i = 0; i < sections.size(); ++i)
        {
            sections[i].prototype = prototype[i];
            sections[i].state.assign (1, State {});
        }
    }

    /** Places the passband edge at cutoffHz for the given sample rate; the filter states are left alone. */
    void setCutoff (float cutoffHz, float sampleRate) noexcept
    {
        constexpr float twoPi = 6.2831855f;
        const auto wc = twoPi * cutoffHz;
        const auto warp = wc / std::tan (wc / (2.0f * sampleRate));

        for (auto& section : sections)
        {
            const auto wp = section.prototype.poleFrequency * cutoffHz * twoPi;
            const auto r = section.prototype.zeroRatio;
            const auto a = warp * warp / (wp * wp);
            const auto b = warp / (wp * section.prototype.poleQuality);
            const auto g = 1.0f / (a + b + 1.0f);

            auto& c = section.coefficients;
            c.b0 = (r + a) * g;
            c.b1 = 2.0f * (r - a) * g;
            c.b2 = (r + a) * g;
            c.a0 = 1.0f;
            c.a1 = 2.0f * (1.0f - a) * g;
            c.a2 = (a - b + 1.0f) * g;
        }

        auto& first = sections[0].coefficients;
        first.b0 *= EllipticDesign::stopbandGain;
        first.b1 *= EllipticDesign::stopbandGain;
        first.b2 *= EllipticDesign::stopbandGain;
    }

    /** Sizes the per-channel states; channels that existed keep their state. */
    void setNumChannels (int numChannels)
    {
        for (auto& section : sections)
            section.state.resize ((size_t) std::max (numChannels, 1));
    }

    /** Clears every channel's state. */
    void reset() noexcept
    {
        for (auto& section : sections)
            std::fill (section.state.begin(), section.state.end(), State {});
    }

    /** Filters one channel's block in place, section after section. */
    void processBlock (float* samples, int numSamples, int channel) noexcept
    {
        for (auto& section : sections)
        {
            auto state = section.state[(size_t) channel];
            for (int n = 0; n < numSamples; ++n)
                samples[n] = tick (section.coefficients, state, samples[n]);
            section.state[(size_t) channel] = state;
        }
    }

    /** Filters one sample of a channel; gives exactly the samples processBlock() gives. */
    float processSample (float x, int channel) noexcept
    {
        for (auto& section : sections)
            x = tick (section.coefficients, section.state[(size_t) channel], x);
        return x;
    }

    [[nodiscard]] const Coefficients& getCoefficients (int section) const noexcept { return sections[(size_t) section].coefficients; }
    [[nodiscard]] const EllipticPrototypeSection& getPrototype (int section) const noexcept { return sections[(size_t) section].prototype; }

private:
    struct State
    {
        float z1 = 0.0f, z2 = 0.0f;
    };

    static inline float tick (const Coefficients& c, State& s, float x) noexcept
    {
        const auto y = c.b0 * x + s.z1;
        s.z1 = c.b1 * x - c.a1 * y + s.z2;
        s.z2 = c.b2 * x - c.a2 * y;
        return y;
    }

    struct Section
    {
        EllipticPrototypeSection prototype;
        Coefficients coefficients;
        std::vector<State> state;
    };

    std::array<Section, sectionCount> sections;
};
} // namespace ferrox
