#include "ImpulseResponseResampler.h"

#include <Eigen/Dense>

#include <cmath>
#include <complex>
#include <vector>

namespace ferrox::tone
{
namespace
{
constexpr double pi = 3.141592653589793;

/** The band kept, as a fraction of the lower rate: below its Nyquist frequency by the kernel's transition. */
constexpr double bandFraction = 0.45;

/** The kernel: sinc over this many zero crossings each side, under a Kaiser window of this beta (about -80 dB sidelobes). */
constexpr int zeroCrossings = 32;
constexpr double kaiserBeta = 8.0;

/** Points per zero crossing of the tabulated kernel, read with linear interpolation. */
constexpr int tableResolution = 512;

/**
    The correction that stands in for the part before the first sample: this
    long, fitted on a grid this fine (at most fitMaxPoints points) up to the
    target's Nyquist frequency.
*/
constexpr double correctionSeconds = 0.5e-3;
constexpr double fitBottomHz = 20.0;
constexpr double fitStepHz = 250.0;
constexpr double fitMaxPoints = 2048.0;

/**
    The band the fit keeps the response in, as a fraction of the lower rate's
    Nyquist frequency: well inside the kernel's passband (to 0.9), so that
    the fit does not chase the ringing of its transition.
*/
constexpr double fitTopFraction = 0.75;

/**
    In the band the fit weighs errors relative to the response, which keeps
    it right where it lies far below its peak, down to this far (in power)
    below the peak; below that, and at the lowest frequencies, the moments
    hold it.
*/
constexpr double relativeFloor = 1.0e-4;

/** Above the band, what the response gets there weighs this much against the errors in the band, per hertz. */
constexpr double aboveBandWeight = 0.01;

/** The moments of time (0 to 3) that the correction shares with what it replaces: they set the response at low frequencies. */
constexpr int numMoments = 4;

double besselI0 (double x)
{
    auto sum = 1.0, term = 1.0;
    for (int k = 1; term > 1.0e-14 * sum; ++k)
    {
        term *= (0.5 * x / k) * (0.5 * x / k);
        sum += term;
    }
    return sum;
}

/** sinc (u) under the Kaiser window, for u from -zeroCrossings to zeroCrossings, with one guard entry. */
const std::vector<double>& kernelTable()
{
    static const std::vector<double> table = []
    {
        const auto last = 2 * zeroCrossings * tableResolution;
        std::vector<double> t ((size_t) last + 2, 0.0);
        const auto i0Beta = besselI0 (kaiserBeta);
        for (int i = 0; i <= last; ++i)
        {
            const auto u = (double) i / tableResolution - zeroCrossings;
            const auto r = u / zeroCrossings;
            const auto window = besselI0 (kaiserBeta * std::sqrt (std::max (0.0, 1.0 - r * r))) / i0Beta;
            t[(size_t) i] = (std::abs (u) < 1.0e-12 ? 1.0 : std::sin (pi * u) / (pi * u)) * window;
        }
        return t;
    }();
    return table;
}

/** The spectrum of x[0..n) sampled at rate, x[i] taken at the index firstIndex + i, at each frequency. */
template <typename Sample>
std::vector<std::complex<double>> spectrumAt (const Sample* x, int n, int firstIndex, double rate, const std::vector<double>& frequencies)
{
    std::vector<std::complex<double>> result;
    result.reserve (frequencies.size());
    for (const auto f : frequencies)
    {
        const auto w = 2.0 * pi * f / rate;
        const std::complex<double> step { std::cos (w), -std::sin (w) };
        auto z = std::polar (1.0, -w * firstIndex);
        std::complex<double> sum;
        for (int i = 0; i < n; ++i)
        {
            sum += (double) x[i] * z;
            z *= step;
        }
        result.push_back (sum);
    }
    return result;
}

/**
    Adds to response[0..) the causal correction that best stands in for the
    part before the first sample, anticausal[0..), which ends just before
    index 0. The correction is the least-squares fit of that part's
    spectrum: in the band relative to the response the source ir has at its
    own rate, above the band lightly, so that the response there stays
    small; and it has the same moments of time 0 to 3, which make the
    response right at low frequencies, where a small speaker's lies 60 to
    80 dB below its peak.
*/
void replaceTheAnticausalPart (const std::vector<double>& anticausal, std::vector<double>& response, const float* ir, int irLength,
                               double irRate, double targetRate)
{
    const auto length = std::min ((int) response.size(), std::max (numMoments + 2, (int) std::lround (correctionSeconds * targetRate)));
    const auto numAnticausal = (int) anticausal.size();

    const auto top = fitTopFraction * 0.5 * std::min (irRate, targetRate);
    const auto step = std::max (fitStepHz, (0.5 * targetRate - fitBottomHz) / fitMaxPoints);
    std::vector<double> grid, band;
    for (auto f = fitBottomHz; f < 0.5 * targetRate; f += step)
        (f <= top ? band : grid).push_back (f);
    const auto numInBand = band.size();
    band.insert (band.end(), grid.begin(), grid.end());
    grid = std::move (band);

    const auto missing = spectrumAt (anticausal.data(), numAnticausal, -numAnticausal, targetRate, grid);
    const auto wanted = spectrumAt (ir, irLength, 0, irRate, std::vector<double> (grid.begin(), grid.begin() + (std::ptrdiff_t) numInBand));
    auto peak = 0.0, mean = 0.0;
    for (const auto& h : wanted)
    {
        peak = std::max (peak, std::norm (h));
        mean += std::norm (h);
    }
    if (peak <= 0.0)
        return;
    mean /= (double) numInBand;

    // The normal equations: a Toeplitz matrix of weighted cosines, bordered by the moments.
    std::vector<double> lagSums ((size_t) length, 0.0);
    Eigen::VectorXd rhs = Eigen::VectorXd::Zero (length);
    for (size_t i = 0; i < grid.size(); ++i)
    {
        const auto weight = i < numInBand ? mean / std::max (std::norm (wanted[i]), relativeFloor * peak) : aboveBandWeight;
        const auto w = 2.0 * pi * grid[i] / targetRate;
        const std::complex<double> turn { std::cos (w), std::sin (w) };
        auto rotation = std::complex<double> { 1.0, 0.0 }; // e^(j w lag)
        for (int lag = 0; lag < length; ++lag)
        {
            lagSums[(size_t) lag] += weight * rotation.real();
            rhs[lag] += weight * (rotation * missing[i]).real();
            rotation *= turn;
        }
    }

    Eigen::MatrixXd normal (length, length);
    for (int j = 0; j < length; ++j)
        for (int l = 0; l < length; ++l)
            normal (j, l) = lagSums[(size_t) std::abs (j - l)];
    normal.diagonal().array() += 1.0e-9 * normal (0, 0);

    // The moments as constraints M c = m, solved through the normal matrix and their 4 x 4 Schur complement.
    const auto samplesPerMs = 1.0e-3 * targetRate;
    Eigen::MatrixXd moments (numMoments, length);
    Eigen::VectorXd wantedMoments (numMoments);
    for (int n = 0; n < numMoments; ++n)
    {
        for (int j = 0; j < length; ++j)
            moments (n, j) = std::pow (j / samplesPerMs, n);

        auto moment = 0.0;
        for (int i = 0; i < numAnticausal; ++i)
            moment += anticausal[(size_t) i] * std::pow ((i - numAnticausal) / samplesPerMs, n);
        wantedMoments[n] = moment;
    }

    const auto factorised = normal.ldlt();
    const Eigen::VectorXd unconstrained = factorised.solve (rhs);
    const Eigen::MatrixXd spread = factorised.solve (moments.transpose());
    const Eigen::MatrixXd schur = moments * spread;
    const Eigen::VectorXd multipliers = schur.fullPivLu().solve (moments * unconstrained - wantedMoments);
    const Eigen::VectorXd correction = unconstrained - spread * multipliers;

    for (int j = 0; j < length; ++j)
        response[(size_t) j] += correction[j];
}
} // namespace

juce::AudioBuffer<float> resampleImpulseResponse (const juce::AudioBuffer<float>& ir, double irRate, double targetRate)
{
    jassert (irRate > 0.0 && targetRate > 0.0);
    if (irRate == targetRate || ir.getNumSamples() == 0 || ir.getNumChannels() == 0)
        return ir;

    const auto& table = kernelTable();
    const auto cutoff = bandFraction * std::min (irRate, targetRate);
    const auto halfWidth = zeroCrossings / (2.0 * cutoff); // seconds
    const auto numIn = ir.getNumSamples();
    const auto numAnticausal = (int) std::floor (halfWidth * targetRate);
    const auto numOut = (int) std::ceil (((numIn - 1) / irRate + halfWidth) * targetRate) + 1;

    // h(t) = sum_k x[k] 2B sinc (2B (t - k / irRate)) window, sampled at the target rate: the
    // scale 2B / targetRate keeps the response's gain.
    const auto scale = 2.0 * cutoff / targetRate;
    const auto unitsPerInput = 2.0 * cutoff / irRate;
    const auto lastIndex = (double) (2 * zeroCrossings * tableResolution);

    juce::AudioBuffer<float> out (ir.getNumChannels(), numOut);
    std::vector<double> anticausal ((size_t) numAnticausal), response ((size_t) numOut);
    for (int ch = 0; ch < ir.getNumChannels(); ++ch)
    {
        const auto* x = ir.getReadPointer (ch);
        for (int m = -numAnticausal; m < numOut; ++m)
        {
            const auto t = m / targetRate;
            const auto kLow = std::max (0, (int) std::ceil ((t - halfWidth) * irRate));
            const auto kHigh = std::min (numIn - 1, (int) std::floor ((t + halfWidth) * irRate));
            auto sum = 0.0;
            for (int k = kLow; k <= kHigh; ++k)
            {
                const auto position = std::clamp ((2.0 * cutoff * t - k * unitsPerInput + zeroCrossings) * tableResolution, 0.0, lastIndex);
                const auto index = (size_t) position;
                const auto frac = position - (double) index;
                sum += (double) x[k] * (table[index] + frac * (table[index + 1] - table[index]));
            }
            (m < 0 ? anticausal[(size_t) (m + numAnticausal)] : response[(size_t) m]) = scale * sum;
        }

        replaceTheAnticausalPart (anticausal, response, x, numIn, irRate, targetRate);

        auto* y = out.getWritePointer (ch);
        for (int m = 0; m < numOut; ++m)
            y[m] = (float) response[(size_t) m];
    }
    return out;
}
} // namespace ferrox::tone
