/*
 * Turns a magnitude curve into a time response with three passes through one transform object:
 * inverse to the cepstrum, forward after the fold, inverse after the exponential. The transform
 * leaves its results unscaled, so the function applies 1/n itself after each inverse pass.
 */
#include "MinimumPhase.h"

#include "PortableMath.h"

#include <cassert>
#include <cstddef>
#include <utility>

namespace ferrox::irdesign
{
namespace
{
    struct Complex
    {
        double re = 0.0, im = 0.0;
    };

    /** In-place radix-2 transform, e^(-i...) forward, unscaled either way. */
    class Fft
    {
    public:
        explicit Fft (int size) : n ((std::size_t) size), twiddles ((std::size_t) size / 2)
        {
            assert (size >= 2 && (size & (size - 1)) == 0);
            for (std::size_t k = 0; k < twiddles.size(); ++k)
            {
                const auto angle = -2.0 * pi * (double) k / (double) n;
                twiddles[k] = { cos (angle), sin (angle) };
            }
        }

        void transform (std::vector<Complex>& x, bool inverse) const
        {
            // Bit-reversal reorder: j counts with its carry running from the top bit down, so for
            // n = 8, i = 1, 2, 3 gives j = 4, 2, 6. The i < j test swaps each pair once, as a
            // second swap would undo the first.
            for (std::size_t i = 1, j = 0; i < n; ++i)
            {
                auto bit = n >> 1;
                for (; (j & bit) != 0; bit >>= 1)
                    j ^= bit;
                j ^= bit;
                if (i < j)
                    std::swap (x[i], x[j]);
            }

            for (std::size_t length = 2; length <= n; length <<= 1)
            {
                // One table serves all stages: with n = 8 and length = 4, stride 2 picks twiddles
                // 0 and 2.
                const auto half = length / 2, stride = n / length;
                for (std::size_t start = 0; start < n; start += length)
                {
                    for (std::size_t k = 0; k < half; ++k)
                    {
                        auto w = twiddles[k * stride];
                        if (inverse)
                            w.im = -w.im;
                        auto& a = x[start + k];
                        auto& b = x[start + k + half];
                        const Complex t { b.re * w.re - b.im * w.im, b.re * w.im + b.im * w.re };
                        // b is written first because it still needs the old value of a.
                        b = { a.re - t.re, a.im - t.im };
                        a = { a.re + t.re, a.im + t.im };
                    }
                }
            }
        }

    private:
        std::size_t n;
        std::vector<Complex> twiddles;
    };
} // namespace

std::vector<double> minimumPhaseResponse (const std::vector<double>& magnitude, int fftSize)
{
    const auto n = (std::size_t) fftSize;
    assert (magnitude.size() == n / 2 + 1);
    const Fft fft (fftSize);

    // The log magnitude over the whole circle (even in frequency), to the real
    // cepstrum.
    std::vector<Complex> x (n);
    for (std::size_t k = 0; k <= n / 2; ++k)
    {
        x[k].re = log (magnitude[k]);
        // Bins 0 and n/2 have no separate mirror; for k = 0 the index n - k would run past the
        // end.
        if (k > 0 && k < n / 2)
            x[n - k].re = x[k].re;
    }
    fft.transform (x, true);

    // Fold: keep c[0] and c[n/2], double the causal half, drop the rest.
    const auto scale = 1.0 / (double) n;
    x[0] = { x[0].re * scale, 0.0 };
    x[n / 2] = { x[n / 2].re * scale, 0.0 };
    for (std::size_t i = 1; i < n / 2; ++i)
    {
        // Doubling makes up for the dropped mirror half, so the real part in frequency remains the
        // log magnitude while the imaginary part becomes the phase.
        x[i] = { 2.0 * x[i].re * scale, 0.0 };
        x[n - i] = {};
    }

    // Back to frequency, exponentiate, and to time again.
    fft.transform (x, false);
    for (auto& v : x)
    {
        const auto gain = exp (v.re);
        v = { gain * cos (v.im), gain * sin (v.im) };
    }
    fft.transform (x, true);

    // The spectrum is conjugate-symmetric, so the imaginary parts left out here hold only rounding
    // error.
    std::vector<double> response (n);
    for (std::size_t i = 0; i < n; ++i)
        response[i] = x[i].re * scale;
    return response;
}
} // namespace ferrox::irdesign
