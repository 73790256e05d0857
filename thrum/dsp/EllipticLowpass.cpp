#include "EllipticLowpass.h"

#include <cmath>
#include <complex>

namespace ferrox::EllipticDesign
{
namespace
{
    constexpr double pi = 3.141592653589793;

    // 0.1 dB ripple and 60 dB attenuation, fixed for every filter of this kind:
    // ep = sqrt(10^(Ap/10) - 1), es = sqrt(10^(As/10) - 1), k1 = ep / es.
    constexpr double inversePassbandEpsilon = 6.552203216802774; // 1 / ep
    constexpr double discrimination = 0.00015262049526118592;     // k1
    constexpr double discriminationComplement = 0.9999999883534921; // sqrt(1 - k1^2)

    /** The arithmetic-geometric mean of 1 and x, iterated until the half-difference stops shrinking. */
    double agm (double x) noexcept
    {
        double a = 1.0, b = x, previousHalfDifference = 1.0 - x;
        for (int iteration = 0; iteration < 64; ++iteration)
        {
            const auto halfDifference = (a - b) * 0.5;
            const auto nextA = (a + b) * 0.5;
            b = std::sqrt (a * b);
            a = nextA;

            if (! (halfDifference < previousHalfDifference))
                break;
            previousHalfDifference = halfDifference;
        }
        return a;
    }

    /** The complete elliptic integral of the first kind for modulus complement kp = sqrt(1 - k^2). */
    double completeIntegral (double complementaryModulus) noexcept
    {
        return pi / (2.0 * agm (complementaryModulus));
    }

    struct JacobiValues
    {
        double sn, cn, dn;
    };

    /** sn, cn and dn of u for modulus k, by the descending Landen (AGM) method. */
    JacobiValues jacobi (double u, double k) noexcept
    {
        if (u == 0.0)
            return { 0.0, 1.0, 1.0 };

        if (k > 1.0)
        {
            // Reciprocal-modulus transformation.
            const auto v = jacobi (u * k, 1.0 / k);
            return { v.sn / k, v.dn, v.cn };
        }

        if (k == 0.0)
            return { std::sin (u), std::cos (u), 1.0 };

        if (k == 1.0)
        {
            const auto sech = 1.0 / std::cosh (u);
            return { std::tanh (u), sech, sech };
        }

        const auto m = k * k;
        if (k < 1.0 / 8192.0)
        {
            const auto s = std::sin (u), c = std::cos (u);
            const auto t = u - s * c;
            return { s - m * t * c * 0.25, c + m * t * s * 0.25, 1.0 - m * s * s * 0.5 };
        }

        // Computed so that it keeps its precision for k close to 1.
        const auto complement = k < 0.5 ? std::sqrt (1.0 - m)
                                        : std::sqrt (2.0 * (1.0 - k) - (1.0 - k) * (1.0 - k));

        constexpr int maxTerms = 32;
        double a[maxTerms + 1], c[maxTerms + 1];
        a[0] = 1.0;
        c[0] = k;
        double b = complement;

        int terms = 0;
        while (terms < maxTerms && std::abs (c[terms]) > 1.0e-16 * a[terms])
        {
            a[terms + 1] = (a[terms] + b) * 0.5;
            c[terms + 1] = (a[terms] - b) * 0.5;
            b = std::sqrt (a[terms] * b);
            ++terms;
        }

        auto phi = std::ldexp (a[terms] * u, terms);
        auto phiAbove = phi;
        for (int n = terms; n > 0; --n)
        {
            phiAbove = phi;
            phi = 0.5 * (phi + std::asin (c[n] / a[n] * std::sin (phi)));
        }

        const auto cn = std::cos (phi);
        return { std::sin (phi), cn, cn / std::cos (phiAbove - phi) };
    }

    /**
        The normalised imaginary argument y / K(k1) with sn(j y, k1) = j / ep,
        found by carrying j / ep down the Landen sequence of k1 to modulus 0,
        where sn turns into a cosine that can be inverted.
    */
    double poleOffsetArgument() noexcept
    {
        constexpr int maxTerms = 10;
        double moduli[maxTerms + 1];
        moduli[0] = discrimination;

        int terms = 0;
        while (terms < maxTerms)
        {
            const auto complement = std::sqrt (1.0 - moduli[terms] * moduli[terms]);
            moduli[terms + 1] = (1.0 - complement) / (1.0 + complement);
            ++terms;
            if (moduli[terms] == 0.0)
                break;
        }

        std::complex<double> w { 0.0, inversePassbandEpsilon };
        for (int n = 1; n <= terms; ++n)
        {
            const auto previous = moduli[n - 1];
            w = 2.0 * w / ((1.0 + moduli[n]) * (1.0 + std::sqrt (1.0 - previous * previous * w * w)));
        }

        // acos gives the normalised argument of cd; sn(u K) = cd((1 - u) K).
        const auto cdArgument = std::acos (w) * (2.0 / pi);
        return (1.0 - cdArgument).imag();
    }

    struct Selectivity
    {
        double k, complement, quarterPeriod;
    };

    /** Solves the degree equation for the modulus k of an order-N filter through the nome. */
    Selectivity selectivity (int order) noexcept
    {
        const auto k1QuarterPeriod = completeIntegral (discriminationComplement);
        const auto k1ComplementModulus = std::sqrt (1.0 - discriminationComplement * discriminationComplement);
        const auto k1ComplementQuarterPeriod = completeIntegral (k1ComplementModulus);

        const auto q = std::pow (std::exp (-pi * k1ComplementQuarterPeriod / k1QuarterPeriod), 1.0 / order);

        double s1 = 0.0, s2 = 0.0;
        for (int n = 0; n < 8; ++n)
            s1 += std::pow (q, n * (n + 1));
        for (int n = 1; n <= 8; ++n)
            s2 += std::pow (q, n * n);
        s2 = 1.0 + 2.0 * s2;

        const auto ratio = s1 / s2;
        const auto k = 4.0 * std::sqrt (q) * ratio * ratio;
        const auto complement = std::sqrt (1.0 - k * k);
        return { k, complement, completeIntegral (complement) };
    }
} // namespace

void designPrototype (int order, EllipticPrototypeSection* sections) noexcept
{
    const auto [k, kComplement, K] = selectivity (order);

    // The imaginary offset, in units of K, that puts the poles on the passband ripple of 1 / ep.
    const auto vp = poleOffsetArgument() / order;
    const auto offset = jacobi (vp * K, kComplement);

    for (int i = 1; i <= order / 2; ++i)
    {
        const auto u = (2.0 * i - 1.0) / order;
        const auto v = jacobi (u * K, k);
        const auto zero = 1.0 / (k * v.sn);

        // p = j sn((u + j vp) K, k), by the addition formula.
        const auto denominator = 1.0 - v.dn * v.dn * offset.sn * offset.sn;
        const auto re = -v.cn * v.dn * offset.sn * offset.cn / denominator;
        const auto im = v.sn * offset.dn / denominator;
        const auto radius = std::hypot (re, im);

        auto& section = sections[i - 1];
        section.poleFrequency = (float) radius;
        section.poleQuality = (float) (radius / (2.0 * std::abs (re)));
        section.zeroRatio = (float) (zero * zero / (radius * radius));
    }
}
} // namespace ferrox::EllipticDesign
