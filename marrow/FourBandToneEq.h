#pragma once

/**
    The tone stage: three cascaded one-pole low-passes split the signal into
    bass (below 180 Hz), mid (180 Hz to 1 kHz), treble (1 kHz to 4 kHz) and
    presence (above 4 kHz). The four bands add up to the input exactly, so at
    0 dB everywhere the stage is transparent; each band is weighted by its
    gain and the bands are summed again.

    One instance serves one channel. Everything runs on the audio thread;
    nothing here allocates.
*/
class FourBandToneEq
{
public:
    FourBandToneEq() noexcept;

    /**
        Sets the band gains in dB. The gain law is 2^(dB / 6), a slightly
        steeper curve than 10^(dB / 20), which gives the knobs their voicing.
    */
    void setParameters (float bassGainDb, float midGainDb, float trebleGainDb, float presenceGainDb) noexcept;

    /**
        Filters numSamples from input into output (the two may be the same
        buffer). A sample rate that differs from the last one recomputes the
        coefficients before the first sample; the filter states carry on.
    */
    void process (const float* input, float* output, int numSamples, int sampleRateHz) noexcept;

    [[nodiscard]] float getBassGain() const noexcept { return bassGain; }
    [[nodiscard]] float getMidGain() const noexcept { return midGain; }
    [[nodiscard]] float getTrebleGain() const noexcept { return trebleGain; }
    [[nodiscard]] float getPresenceGain() const noexcept { return presenceGain; }
    [[nodiscard]] int getSampleRate() const noexcept { return sampleRate; }

    /** The one-pole coefficients a = exp(-2 pi f / rate) of the 4 kHz, 1 kHz and 180 Hz splits. */
    [[nodiscard]] float getHighCoefficient() const noexcept { return highCoeff; }
    [[nodiscard]] float getMidCoefficient() const noexcept { return midCoeff; }
    [[nodiscard]] float getLowCoefficient() const noexcept { return lowCoeff; }

    /** The three filter states (previous outputs), for inspection. */
    [[nodiscard]] float getMidLowpassState() const noexcept { return midLowpass; }
    [[nodiscard]] float getLowLowpassState() const noexcept { return lowLowpass; }
    [[nodiscard]] float getHighLowpassState() const noexcept { return highLowpass; }

private:
    void computeCoefficients() noexcept;

    // Keeps the one-pole states away from denormal numbers on silent input.
    float denormalOffset = 1.0e-29f;
    // exp (dB / 8.65617) == 2^(dB / 6).
    float dbScale = 8.65617f;
    float lowSplit = 180.0f;
    float midSplit = 1000.0f;
    float highSplit = 4000.0f;
    int sampleRate = 44100;
    // The voicing was tuned with this single-precision value, one step below
    // the float nearest to pi; it is kept so the splits sit where they were tuned.
    float pi = 3.1415925f;

    float highCoeff = 0.0f, highOneMinus = 0.0f, highMinus = 0.0f;
    float midCoeff = 0.0f, midOneMinus = 0.0f, midMinus = 0.0f;
    float lowCoeff = 0.0f, lowOneMinus = 0.0f, lowMinus = 0.0f;

    float bassGain = 1.0f, midGain = 1.0f, trebleGain = 1.0f, presenceGain = 1.0f;
    float midLowpass = 0.0f, lowLowpass = 0.0f, highLowpass = 0.0f;
};
