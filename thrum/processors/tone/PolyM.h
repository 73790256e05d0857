#pragma once

#include <thrum/dsp/IntegerDownsampler.h>
#include <thrum/dsp/IntegerUpsampler.h>

#include "TwoInputFilter.h"

/**
    "Poly-M": a nonlinear state-variable filter with high-pass, band-pass and
    low-pass outputs at once, its cutoff swept exponentially by the
    modulation input (4 octaves per unit of control at "Mod.Depth" 1).

    The core runs oversampled (3x up to 48 kHz, 2x up to 96 kHz, else 1x) on
    the input scaled by 5: the band-pass is fed back into the high-pass sum
    with k1 ("Resonance") and the low-pass with k2 ("Damping"), each
    integrator's input saturates, and the implicit equations are solved by a
    fixed-point pass repeated until it settles (at most 25 passes). The
    integrators advance by the linear solution alone, so the solves of a
    block are independent and run sixteen samples at a time. At small
    signals it is the linear trapezoidal state-variable filter
    hp : bp : lp = s^2 : s : 1 over s^2 + k1 s + k2 (s in units of the cutoff).
    The cutoff is limited to 20 Hz .. 0.075 x the oversampled rate.

    The integrators keep their values across prepare.
*/
class PolyM : public TwoInputFilter
{
public:
    explicit PolyM (juce::UndoManager* undoManager = nullptr);
    ~PolyM() override = default;

    void prepare (double sampleRate, int samplesPerBlock) override;

    /** The core's oversampling factor at a host rate. */
    static int oversamplingFactorFor (double sampleRate) noexcept;

    /** The highest cutoff the core allows at a host rate, in Hz. */
    static float maxCutoffFor (double sampleRate) noexcept;

    /** The mappings of "Resonance" (0..1) to k1 and of "Damping" (dB) to k2. */
    static float resonanceToK1 (float resonance) noexcept;
    static float dampingToK2 (float dampingDB) noexcept;

    /** Rational approximation of tan (w) the core uses for its integrator gain, for 0 <= w < pi / 4. */
    static float tanApprox (float w) noexcept;

    [[nodiscard]] int getOversamplingFactor() const noexcept { return factor; }

    /** The integrator state s1 or s2 of a channel (tests: they survive prepare). */
    [[nodiscard]] float getIntegratorState (int channel, int index) const noexcept
    {
        return index == 0 ? channels[(size_t) channel].s1 : channels[(size_t) channel].s2;
    }

private:
    void processChunk (int start, int numSamples, bool hasAudio) override;
    void computeControlTerms (int numSamples, const float* controlValues) noexcept;
    template <int numChannels>
    void advanceIntegrators (const ferrox::BlockView& up, int numSamples) noexcept;
    void solveChannel (int channel, int numSamples) noexcept;

    ferrox::SmoothedBufferValue<float, juce::ValueSmoothingTypes::Multiplicative> cutoffSmoother;
    ferrox::SmoothedBufferValue<float> k1Smoother;
    ferrox::SmoothedBufferValue<float> k2Smoother;
    ferrox::SmoothedBufferValue<float> depthSmoother;

    int factor = 1;
    float fsOS = 48000.0f;

    struct FilterChannel
    {
        float T = 1.0f / 48000.0f;
        float H = 1.0f;
        float H2 = 1.0f;
        float s1 = 0.0f;
        float s2 = 0.0f;
    };
    std::array<FilterChannel, maxChannels> channels;

    ferrox::IntegerUpsampler<8> upsampler;
    ferrox::IntegerDownsampler<8> downsampler;

    // Oversampled high-pass, band-pass and low-pass, 2 channels each (the
    // band-pass and low-pass hold the linear solution, where the solve
    // starts, until it has run).
    std::array<juce::AudioBuffer<float>, 3> oversampled;

    // Per core sample, shared by the channels: what the linear solution and
    // the solve take from the controls (the integrator gain H, H^2, the
    // common denominator I, the feedback factors k1 + k2 H and k2 H^2, k1,
    // k2, and the octave factor 2^m).
    static constexpr int gainRow = 0, squaredGainRow = 1, denominatorRow = 2, bpFeedbackRow = 3, lpFeedbackRow = 4,
                         resonanceRow = 5, dampingRow = 6, octaveRow = 7, numControlRows = 8;
    juce::AudioBuffer<float> controlTerms;

    // Per core sample and channel: the integrator states s1, s2 the sample saw.
    static constexpr int s1Row (int channel) noexcept { return 2 * channel; }
    static constexpr int s2Row (int channel) noexcept { return 2 * channel + 1; }
    juce::AudioBuffer<float> solveStates;

    static constexpr int solveLanes = 16;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PolyM)
};
