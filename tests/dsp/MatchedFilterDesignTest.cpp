#include <thrum/dsp/MatchedFilterDesign.h>
#include <thrum/dsp/TPTStateVariableFilter.h>

#include <gtest/gtest.h>

#include <complex>
#include <vector>

namespace
{
using namespace ferrox::matched;

constexpr double twoPi = 6.283185307179586;

double magnitudeDB (const SecondOrder& c, double f, double rate)
{
    const auto z1 = std::polar (1.0, -twoPi * f / rate);
    const auto z2 = z1 * z1;
    return 20.0 * std::log10 (std::abs ((c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 + c.a1 * z1 + c.a2 * z2)));
}

double magnitudeDB (const FirstOrder& c, double f, double rate)
{
    return magnitudeDB (SecondOrder { c.b0, c.b1, 0.0, c.a1, 0.0 }, f, rate);
}

/** Third-octave points from 20 Hz up to the lower of 16 kHz and 0.7 of Nyquist. */
std::vector<double> audioBand (double rate)
{
    std::vector<double> points;
    for (auto f = 20.0; f <= std::min (16000.0, 0.35 * rate); f *= std::pow (2.0, 1.0 / 3.0))
        points.push_back (f);
    return points;
}

constexpr double rates[] { 44100.0, 48000.0, 96000.0, 768000.0 };
} // namespace

/** The RC low-pass: its pole where the analog one is, unity at DC, and its magnitude within 0.15 dB over the band at every rate. */
TEST (MatchedFilterDesign, FirstOrderLowpassFollowsTheAnalogOne)
{
    for (const auto rate : rates)
    {
        for (const auto cutoff : { 30.0, 500.0, 2000.0, 8000.0, 14000.0 })
        {
            SCOPED_TRACE (std::to_string (cutoff) + " Hz at " + std::to_string (rate));
            const auto c = lowpass (cutoff, rate);
            EXPECT_NEAR (c.a1, -std::exp (-twoPi * cutoff / rate), 1.0e-12);
            EXPECT_NEAR ((c.b0 + c.b1) / (1.0 + c.a1), 1.0, 1.0e-9);
            EXPECT_GT (c.b0, std::abs (c.b1)) << "the zero inside the unit circle";
            for (const auto f : audioBand (rate))
                EXPECT_NEAR (magnitudeDB (c, f, rate), -10.0 * std::log10 (1.0 + juce::square (f / cutoff)), 0.15) << f << " Hz";
        }
    }
}

/**
    Low-passes and bells of the tone processors: exact at DC and at f0, and
    within 0.3 dB over the band at every rate (the widest cuts high up err
    most: -12 dB at 5 kHz, Q 0.45, at 44.1 kHz; the bilinear transform errs
    by more than 1 dB there).
*/
TEST (MatchedFilterDesign, SecondOrderSectionsFollowTheirPrototype)
{
    struct Case
    {
        const char* what;
        AnalogSecondOrder prototype;
    };
    const auto casesAt = [] (double f0)
    {
        std::vector<Case> cases { { "low-pass, Q 0.5", { 0.0, 0.0, 1.0, 0.5 } },
                                  { "low-pass, Q 0.707", { 0.0, 0.0, 1.0, 0.7071 } },
                                  { "low-pass, Q 2", { 0.0, 0.0, 1.0, 2.0 } } };
        for (const auto gainDB : { -12.0, -6.0, 6.0, 12.0 })
        {
            // Bells three octaves wide and more only where the processors have them, in the low mids.
            for (const auto q : { 0.3, 0.45, 1.0, 2.0 })
            {
                if (q < 0.45 && f0 > 1000.0)
                    continue;
                // The bell (s^2 + s k A + 1) / (s^2 + s k / A + 1), k = 1 / Q, A = sqrt (gain).
                const auto A = std::pow (10.0, gainDB / 40.0);
                cases.push_back ({ "bell", { 1.0, A / q, 1.0, A * q } });
            }
        }
        return cases;
    };

    for (const auto rate : rates)
    {
        for (const auto f0 : { 50.0, 685.0, 2800.0, 5000.0 })
        {
            for (const auto& c : casesAt (f0))
            {
                SCOPED_TRACE (std::string (c.what) + " at " + std::to_string (f0) + " Hz, q " + std::to_string (c.prototype.q) + ", "
                              + std::to_string (rate));
                const auto section = design (c.prototype, f0, rate);
                const auto analogDB = [&] (double f) { return 10.0 * std::log10 (c.prototype.magnitudeSquared (f / f0)); };
                EXPECT_NEAR (magnitudeDB (section, 0.0, rate), analogDB (0.0), 1.0e-6);
                EXPECT_NEAR (magnitudeDB (section, f0, rate), analogDB (f0), 1.0e-6);
                EXPECT_LT (std::abs (section.b2), section.b0) << "the zeros inside the unit circle";
                for (const auto f : audioBand (rate))
                    EXPECT_NEAR (magnitudeDB (section, f, rate), analogDB (f), 0.3) << f << " Hz";
            }
        }
    }
}

/** Near Nyquist the third point moves below f0: still exact at DC and f0. */
TEST (MatchedFilterDesign, SecondOrderNearNyquistStaysExactAtItsMatchedPoints)
{
    const AnalogSecondOrder lowpass { 0.0, 0.0, 1.0, 0.7071 };
    for (const auto f0 : { 12000.0, 18000.0 })
    {
        const auto section = design (lowpass, f0, 44100.0);
        EXPECT_NEAR (magnitudeDB (section, 0.0, 44100.0), 0.0, 1.0e-6);
        EXPECT_NEAR (magnitudeDB (section, f0, 44100.0), 10.0 * std::log10 (lowpass.magnitudeSquared (1.0)), 1.0e-6);
        EXPECT_NEAR (magnitudeDB (section, 0.3 * 22050.0, 44100.0), 10.0 * std::log10 (lowpass.magnitudeSquared (0.3 * 22050.0 / f0)), 1.0e-6);
    }
}

/** A state-variable filter set from the section's state-variable form has the section's impulse response. */
TEST (MatchedFilterDesign, StateVariableFormRealisesTheSection)
{
    const auto A = std::pow (10.0, 9.0 / 40.0);
    for (const auto& prototype : { AnalogSecondOrder { 1.0, A / 0.45, 1.0, A * 0.45 }, AnalogSecondOrder { 0.0, 0.0, 1.0, 0.5 },
                                   AnalogSecondOrder { 1.0, 0.3 / A, 1.0, 0.3 / A } })
    {
        const auto section = design (prototype, 2800.0, 44100.0);
        const auto form = toStateVariableForm (section);

        ferrox::TPTStateVariableFilter<float> svf;
        svf.prepare ({ 44100.0, 64, 1 });
        svf.setPoles ((float) form.g, (float) form.k);

        double z1 = 0.0, z2 = 0.0;
        for (int n = 0; n < 200; ++n)
        {
            const auto x = n == 0 ? 1.0 : 0.0;
            const auto y = section.b0 * x + z1;
            z1 = section.b1 * x + z2 - section.a1 * y;
            z2 = section.b2 * x - section.a2 * y;

            const auto out = svf.processSample (0, (float) x);
            const auto svfY = form.highpass * out.highpass + form.bandpass * out.bandpass + form.lowpass * out.lowpass;
            ASSERT_NEAR (svfY, y, 1.0e-5) << "sample " << n;
        }
    }
}

/** Between two rows 0.25 dB apart the interpolated bell is the bell designed there, to a hundredth of a dB; outside, the end rows. */
TEST (MatchedFilterDesign, TabulatedDesignsInterpolateToTheDesignInBetween)
{
    const auto bellAt = [] (double gainDB)
    {
        const auto A = std::pow (10.0, gainDB / 40.0);
        return design ({ 1.0, A / 0.45, 1.0, A * 0.45 }, 5000.0, 44100.0);
    };
    CoefficientTable<5> table;
    table.build (-12.0, 12.0, 0.25, [&] (double gainDB)
    {
        const auto c = bellAt (gainDB);
        return CoefficientTable<5>::Row { c.b0, c.b1, c.b2, c.a1, c.a2 };
    });

    for (auto gainDB = -11.875; gainDB < 12.0; gainDB += 0.5)
    {
        const auto r = table.at (gainDB);
        const SecondOrder interpolated { r[0], r[1], r[2], r[3], r[4] };
        for (const auto f : { 100.0, 2000.0, 5000.0, 12000.0, 20000.0 })
            EXPECT_NEAR (magnitudeDB (interpolated, f, 44100.0), magnitudeDB (bellAt (gainDB), f, 44100.0), 0.01) << gainDB << " dB at " << f;
    }

    const auto below = table.at (-20.0);
    EXPECT_DOUBLE_EQ (below[0], bellAt (-12.0).b0);
    const auto above = table.at (13.0);
    EXPECT_DOUBLE_EQ (above[4], bellAt (12.0).a2);
}
