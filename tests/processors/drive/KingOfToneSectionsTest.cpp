/*
 * Checks the linear filter sections of the drive circuit against the analog network they are
 * designed from. The design functions fill in the coefficients, and the gain is then found in two
 * ways: from the coefficients directly with magnitudeAt, or by running a sine through
 * processSample with sineGain. The second way also exposes rounding in the running filter, which
 * matters more as the rate rises. A last test holds that a redesign leaves the running state
 * alone.
 */
#include <gtest/gtest.h>

#include <complex>

#include <thrum/processors/drive/KingOfToneSections.h>

using namespace ferrox::drive;

namespace
{
constexpr float fs = 48000.0f;

template <int N>
double magnitudeAt (const IIRSection<N>& s, double hz)
{
    // z1 is one sample of delay on the unit circle. At 0 Hz it is 1, so the gain is the sum of b
    // over the sum of a; at fs / 2 it is -1 and the terms alternate in sign.
    const auto z1 = std::polar (1.0, -2.0 * 3.14159265358979 * hz / fs);
    std::complex<double> num {}, den {}, zk = 1.0;
    for (int k = 0; k <= N; ++k)
    {
        num += (double) s.b[(size_t) k] * zk;
        // a[0] is summed with the rest, so the result holds whether or not the section is
        // normalised.
        den += (double) s.a[(size_t) k] * zk;
        zk *= z1;
    }
    return std::abs (num / den);
}

TEST (KingOfToneSections, InputHighPassCornerAt15Point9Hz)
{
    IIRSection<1> input;
    designInputSection (input, {}, fs);
    // The corner is 1 / (2 pi R4 C3), so 15.915 Hz means a time constant of 0.01 s. At 1 Hz the
    // gain is then about 1 / 15.9 = 0.063, just under the last bound.
    EXPECT_NEAR (magnitudeAt (input, 15.915), std::sqrt (0.5), 1.0e-3);
    EXPECT_NEAR (magnitudeAt (input, 5000.0), 1.0, 1.0e-3);
    EXPECT_LT (magnitudeAt (input, 1.0), 0.07);
}

TEST (KingOfToneSections, DriveSectionGainsAtDcAndNyquist)
{
    KingOfToneComponents c;
    EXPECT_FLOAT_EQ (driveResistance (c, 0.0f), 10000.0f);
    // The control is not linear: the middle value fits 10 k + 100 k x 0.5^1.5 = 45355.3 ohms, well
    // below the halfway 60 k.
    EXPECT_NEAR (driveResistance (c, 0.5f), 45355.3f, 0.1f);
    EXPECT_FLOAT_EQ (driveResistance (c, 1.0f), 110000.0f);

    IIRSection<3> drive;
    designDriveSection (drive, c, 0.5f, fs);
    EXPECT_NEAR (magnitudeAt (drive, 0.0), 1.000907, 3.0e-5) << "B0 = 1 + (C5 + C6) Rd, within single-precision design error";
    // The bilinear transform maps Nyquist to infinite analog frequency, where only the highest
    // powers count; they are equal above and below, so the gain is 1.
    EXPECT_NEAR (magnitudeAt (drive, fs / 2.0), 1.0, 1.0e-4);
}

TEST (KingOfToneSections, BoostSectionIsOneAtDcAndTwentyThreeAtTop)
{
    IIRSection<1> boost;
    designBoostSection (boost, {}, fs);
    EXPECT_NEAR (magnitudeAt (boost, 0.0), 1.0, 1.0e-5);
    // At the top C7 acts as a short and the gain is (R9 + R10) / R9, so 23 means that R10 is 22
    // times R9. At DC the capacitor blocks and leaves 1.
    EXPECT_NEAR (magnitudeAt (boost, fs / 2.0), 23.0, 1.0e-3);
}

/** Steady-state gain of a section for a sine, run sample by sample as the processor runs it. */
template <int N>
double sineGain (IIRSection<N>& section, double hz, double rate)
{
    // Clears what an earlier frequency left in the section.
    section.reset();
    const auto length = (int) (0.2 * rate);
    double inEnergy = 0.0, outEnergy = 0.0;
    for (int n = 0; n < length; ++n)
    {
        const auto x = 0.1 * std::sin (2.0 * 3.14159265358979 * hz * n / rate);
        const auto y = (double) section.processSample ((float) x);
        // The first 0.1 s is left out as transient. The second holds whole cycles of the test
        // tones (10 at 100 Hz), so the energy ratio gives the gain whatever the phase shift.
        if (n >= length / 2)
        {
            inEnergy += x * x;
            outEnergy += y * y;
        }
    }
    return std::sqrt (outEnergy / inEnergy);
}

/**
    The linear stages are their circuit at every processing rate up to 16x of
    48 kHz: from 4x of 48 kHz up, where the bilinear transform's warping is
    small at these frequencies, run sample by sample, within 0.01 dB of the
    analog prototypes.
*/
TEST (KingOfToneSections, ResponsesHoldAtEveryProcessingRate)
{
    const KingOfToneComponents c;
    const auto drive = 0.5f;
    const double Rd = driveResistance (c, drive);
    // The components are widened to double so that the analog reference is not limited by single
    // precision.
    const double C4 = c.C4, C5 = c.C5, C6 = c.C6, C7 = c.C7, R4 = c.R4, C3 = c.C3, R7 = c.R7, R8 = c.R8, R9 = c.R9, R10 = c.R10;
    const auto analog = [] (std::initializer_list<double> B, std::initializer_list<double> A, double hz)
    {
        const auto s = std::complex<double> (0.0, 2.0 * 3.14159265358979 * hz);
        std::complex<double> num {}, den {}, sk = 1.0;
        // Coefficients run from the constant term upwards. The loop counts over B, so A has to be
        // given with the same length.
        for (size_t k = 0; k < B.size(); ++k, sk *= s)
        {
            num += B.begin()[k] * sk;
            den += A.begin()[k] * sk;
        }
        return std::abs (num / den);
    };
    const auto A1 = C4 * Rd + C5 * R7 + C6 * R8;
    const auto A2 = C4 * Rd * (C5 * R7 + C6 * R8) + C5 * C6 * R7 * R8;
    const auto A3 = C4 * C5 * C6 * R7 * R8 * Rd;

    for (const auto rate : { 192000.0, 384000.0, 768000.0 })
    {
        IIRSection<1> inputSection, boostSection;
        IIRSection<3> driveSection;
        designInputSection (inputSection, c, (float) rate);
        designDriveSection (driveSection, c, drive, (float) rate);
        designBoostSection (boostSection, c, (float) rate);
        for (const auto hz : { 100.0, 1000.0, 3000.0 })
        {
            SCOPED_TRACE (std::to_string (hz) + " Hz at " + std::to_string (rate) + " Hz");
            // 0.01 dB is a ratio of 1.00115, hence the 1.2e-3 allowed around 1.
            EXPECT_NEAR (sineGain (inputSection, hz, rate) / analog ({ 0.0, 1.0 }, { 1.0 / (R4 * C3), 1.0 }, hz), 1.0, 1.2e-3);
            EXPECT_NEAR (sineGain (driveSection, hz, rate) / analog ({ 1.0 + (C5 + C6) * Rd, A1, A2 + (R7 + R8) * C5 * C6 * Rd, A3 }, { 1.0, A1, A2, A3 }, hz), 1.0, 1.2e-3);
            EXPECT_NEAR (sineGain (boostSection, hz, rate) / analog ({ 1.0, C7 * (R9 + R10) }, { 1.0, C7 * R9 }, hz), 1.0, 1.2e-3);
        }
    }
}

TEST (KingOfToneSections, RedesignKeepsTheState)
{
    IIRSection<3> drive;
    designDriveSection (drive, {}, 0.2f, fs);
    // A hundred samples of a constant fill the state first; with an all-zero state the comparison
    // would prove nothing.
    for (int n = 0; n < 100; ++n)
        drive.processSample (1.0f);
    const auto state = drive.z;
    designDriveSection (drive, {}, 0.8f, fs);
    EXPECT_EQ (drive.z, state);
}
} // namespace
