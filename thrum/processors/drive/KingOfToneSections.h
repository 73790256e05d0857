#pragma once

#include <array>
#include <cmath>

namespace ferrox::drive
{
/**
    IIR section of order N in transposed direct form II (a0 = 1). The Tone
    King's linear stages are designed as analog prototypes and mapped with the
    bilinear transform; recomputing coefficients keeps the state, so a control
    can move while audio runs.

    Coefficients and state are double: at high processing rates the poles
    crowd z = 1, and in single precision the third-order drive section loses
    its gain (0.3 dB at 768 kHz) and the coupling corners their place.
*/
template <int N>
struct IIRSection
{
    static constexpr auto order = static_cast<size_t> (N);
    using Coefficients = std::array<double, order + 1>;

    Coefficients a {}; // a[0] = 1
    Coefficients b {};
    std::array<double, order> z {};

    void reset() noexcept { z.fill (0.0); }

    inline float processSample (float xf) noexcept
    {
        const double x = xf;
        const auto y = b[0] * x + z[0];
        for (int i = 0; i < N - 1; ++i)
            z[(size_t) i] = b[(size_t) i + 1] * x + z[(size_t) i + 1] - a[(size_t) i + 1] * y;
        z[order - 1] = b[order] * x - a[order] * y;
        return (float) y;
    }

    void process (float* x, int numSamples) noexcept
    {
        for (int n = 0; n < numSamples; ++n)
            x[n] = processSample (x[n]);
    }

    /**
        Coefficients of H(s) = sum B_k s^k / sum A_k s^k under
        s = K (1 - z^-1) / (1 + z^-1), normalised so that a0 = 1.
    */
    void setFromAnalog (const Coefficients& B, const Coefficients& A, double K) noexcept
    {
        Coefficients bz {}, az {};
        double Kk = 1.0;
        for (int k = 0; k <= N; ++k)
        {
            // (1 - z^-1)^k (1 + z^-1)^(N - k): expand and accumulate.
            Coefficients poly {};
            poly[0] = 1.0;
            for (int m = 0; m < N; ++m)
            {
                const auto sign = m < k ? -1.0 : 1.0;
                for (int i = m + 1; i > 0; --i)
                    poly[(size_t) i] += sign * poly[(size_t) i - 1];
            }
            for (int i = 0; i <= N; ++i)
            {
                bz[(size_t) i] += B[(size_t) k] * Kk * poly[(size_t) i];
                az[(size_t) i] += A[(size_t) k] * Kk * poly[(size_t) i];
            }
            Kk *= K;
        }

        for (int i = 0; i <= N; ++i)
        {
            b[(size_t) i] = bz[(size_t) i] / az[0];
            a[(size_t) i] = az[(size_t) i] / az[0];
        }
    }
};

/** Component values of the Tone King's linear sections (ohms, farads), shared by both channels. */
struct KingOfToneComponents
{
    float C3 = 10.0e-9f, C4 = 100.0e-12f, C5 = 10.0e-9f, C6 = 10.0e-9f, C7 = 100.0e-9f;
    float R4 = 1.0e6f, R6 = 10.0e3f, R7 = 33.0e3f, R8 = 27.0e3f, R9 = 10.0e3f, R10 = 220.0e3f;
};

/** Input coupling high-pass s / (s + wc), wc = 1 / (R4 C3), warped at its own corner. */
inline void designInputSection (IIRSection<1>& section, const KingOfToneComponents& c, float fs) noexcept
{
    const auto wc = 1.0 / ((double) c.R4 * c.C3);
    const auto K = wc / std::tan (wc / (2.0 * fs));
    const auto q = K / wc;
    section.a = { 1.0, (1.0 - q) / (1.0 + q) };
    section.b = { q / (1.0 + q), -q / (1.0 + q) };
}

/** Drive resistance of the first stage: 10 kOhm at 0, 110 kOhm at full drive. */
inline float driveResistance (const KingOfToneComponents& c, float drive) noexcept
{
    return c.R6 + 100000.0f * std::pow (drive, 1.5f);
}

/** First drive stage: a three-pole response set by the drive resistance, warped at 4 kHz. */
inline void designDriveSection (IIRSection<3>& section, const KingOfToneComponents& c, float drive, float fs) noexcept
{
    const double Rd = driveResistance (c, drive);
    const double C4 = c.C4, C5 = c.C5, C6 = c.C6, R7 = c.R7, R8 = c.R8;
    const auto A1 = C4 * Rd + C5 * R7 + C6 * R8;
    const auto A2 = C4 * Rd * (C5 * R7 + C6 * R8) + C5 * C6 * R7 * R8;
    const auto A3 = C4 * C5 * C6 * R7 * R8 * Rd;
    const auto B0 = 1.0 + (C5 + C6) * Rd;
    const auto B2 = A2 + (R7 + R8) * C5 * C6 * Rd;

    constexpr auto wp = 25132.741228718345;
    section.setFromAnalog ({ B0, A1, B2, A3 }, { 1.0, A1, A2, A3 }, wp / std::tan (wp / (2.0 * fs)));
}

/** Boost stage (1 + s C7 (R9 + R10)) / (1 + s C7 R9), unwarped: 1 at DC, 1 + R10 / R9 at high frequencies. */
inline void designBoostSection (IIRSection<1>& section, const KingOfToneComponents& c, float fs) noexcept
{
    const auto K = 2.0 * fs;
    const auto p = K * c.C7 * c.R9;
    const auto u = K * c.C7 * ((double) c.R9 + c.R10);
    section.a = { 1.0, (1.0 - p) / (1.0 + p) };
    section.b = { (1.0 + u) / (1.0 + p), (1.0 - u) / (1.0 + p) };
}
} // namespace ferrox::drive
