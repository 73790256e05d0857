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
    const auto z1 = std::polar (1.0, -2.0 * 3.14159265358979 * hz / fs);
    std::complex<double> num {}, den {}, zk = 1.0;
    for (int k = 0; k <= N; ++k)
    {
        num += (double) s.b[(size_t) k] * zk;
        den += (double) s.a[(size_t) k] * zk;
        zk *= z1;
    }
    return std::abs (num / den);
}

TEST (KingOfToneSections, InputHighPassCornerAt15Point9Hz)
{
    IIRSection<1> input;
    designInputSection (input, {}, fs);
    EXPECT_NEAR (magnitudeAt (input, 15.915), std::sqrt (0.5), 1.0e-3);
    EXPECT_NEAR (magnitudeAt (input, 5000.0), 1.0, 1.0e-3);
    EXPECT_LT (magnitudeAt (input, 1.0), 0.07);
}

TEST (KingOfToneSections, DriveSectionGainsAtDcAndNyquist)
{
    KingOfToneComponents c;
    EXPECT_FLOAT_EQ (driveResistance (c, 0.0f), 10000.0f);
    EXPECT_NEAR (driveResistance (c, 0.5f), 45355.3f, 0.1f);
    EXPECT_FLOAT_EQ (driveResistance (c, 1.0f), 110000.0f);

    IIRSection<3> drive;
    designDriveSection (drive, c, 0.5f, fs);
    EXPECT_NEAR (magnitudeAt (drive, 0.0), 1.000907, 3.0e-5) << "B0 = 1 + (C5 + C6) Rd, within single-precision design error";
    EXPECT_NEAR (magnitudeAt (drive, fs / 2.0), 1.0, 1.0e-4);
}

TEST (KingOfToneSections, BoostSectionIsOneAtDcAndTwentyThreeAtTop)
{
    IIRSection<1> boost;
    designBoostSection (boost, {}, fs);
    EXPECT_NEAR (magnitudeAt (boost, 0.0), 1.0, 1.0e-5);
    EXPECT_NEAR (magnitudeAt (boost, fs / 2.0), 23.0, 1.0e-3);
}

TEST (KingOfToneSections, RedesignKeepsTheState)
{
    IIRSection<3> drive;
    designDriveSection (drive, {}, 0.2f, fs);
    for (int n = 0; n < 100; ++n)
        drive.processSample (1.0f);
    const auto state = drive.z;
    designDriveSection (drive, {}, 0.8f, fs);
    EXPECT_EQ (drive.z, state);
}
} // namespace
