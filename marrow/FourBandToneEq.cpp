/*
 * Splits each sample with three one-pole low-passes and sums the four bands under their gains. The
 * coefficients depend on the sample rate, the gains on the dB settings. The filter states carry
 * over from one process call to the next.
 */
#include "FourBandToneEq.h"

#include <cmath>

namespace
{
struct OnePoleCoefficients
{
    // The 1 kHz split at 44100 Hz gives about 0.867, 0.133 and -0.867.
    float coeff, oneMinus, minus;
};

/** a = exp(-2 pi f / rate), evaluated in double precision from the float inputs. */
OnePoleCoefficients onePoleFor (float splitHz, float piValue, int sampleRateHz) noexcept
{
    const auto a = (float) std::exp ((double) splitHz * ((double) piValue * -2.0) / (double) sampleRateHz);
    return { a, (float) (1.0 - (double) a), -a };
}
} // namespace

FourBandToneEq::FourBandToneEq() noexcept
{
    // This also fills the coefficients: process recomputes them only when the rate changes, so at
    // the initial 44100 Hz they would stay zero.
    setParameters (0.0f, 0.0f, 0.0f, 0.0f);
}

void FourBandToneEq::setParameters (float bassGainDb, float midGainDb, float trebleGainDb, float presenceGainDb) noexcept
{
    bassGain = std::exp (bassGainDb / dbScale);
    midGain = std::exp (midGainDb / dbScale);
    trebleGain = std::exp (trebleGainDb / dbScale);
    presenceGain = std::exp (presenceGainDb / dbScale);
    computeCoefficients();
}

void FourBandToneEq::computeCoefficients() noexcept
{
    const auto high = onePoleFor (highSplit, pi, sampleRate);
    highCoeff = high.coeff;
    highOneMinus = high.oneMinus;
    highMinus = high.minus;

    const auto mid = onePoleFor (midSplit, pi, sampleRate);
    midCoeff = mid.coeff;
    midOneMinus = mid.oneMinus;
    midMinus = mid.minus;

    const auto low = onePoleFor (lowSplit, pi, sampleRate);
    lowCoeff = low.coeff;
    lowOneMinus = low.oneMinus;
    lowMinus = low.minus;
}

void FourBandToneEq::process (const float* input, float* output, int numSamples, int sampleRateHz) noexcept
{
    if (sampleRateHz != sampleRate)
    {
        sampleRate = sampleRateHz;
        computeCoefficients();
    }

    const auto d = denormalOffset;
    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = input[i];

        // Subtracting the negated coefficient gives (1 - a) * x + a * state. This line comes first
        // because both other filters need this sample's midLowpass.
        midLowpass = midOneMinus * x - midMinus * midLowpass + d;
        const auto rest = x - midLowpass;
        lowLowpass = lowOneMinus * midLowpass - lowMinus * lowLowpass + d;
        highLowpass = highOneMinus * rest - highMinus * highLowpass + d;

        // Bass + mid is midLowpass and treble + presence is rest, so at unity gains the sum is x.
        const auto bass = lowLowpass;
        const auto mid = midLowpass - lowLowpass;
        const auto treble = highLowpass;
        const auto presence = rest - highLowpass;

        output[i] = mid * midGain + bass * bassGain + treble * trebleGain + presence * presenceGain;
    }
}
