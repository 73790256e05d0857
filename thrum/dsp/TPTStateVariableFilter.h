#pragma once

#include <juce_dsp/juce_dsp.h>
#include <xsimd/xsimd.hpp>

#include <cmath>
#include <vector>

namespace ferrox
{
/** The three outputs of one state-variable filter step. */
template <typename Value>
struct TPTOutputs
{
    Value lowpass;
    Value bandpass;
    Value highpass;
};

/**
    One step of the state-variable filter for signals and coefficients of
    type Value: a float, an xsimd batch, or a compiler vector (four filters in
    one register). s1 and s2 are the integrator states.
*/
template <typename Value>
inline TPTOutputs<Value> tptStep (const Value& a1, const Value& a2, const Value& a3, const Value& ak, Value& s1, Value& s2, const Value& x) noexcept
{
    const Value u = x - s2;
    const Value bp = a1 * s1 + a2 * u;
    const Value lp = s2 + a2 * s1 + a3 * u;
    const Value hp = a1 * u - ak * s1;

    // 2 bp - s1, written without a constant of the value type (exactly the same sum).
    s1 = (bp + bp) - s1;
    s2 = (lp + lp) - s2;

    return { lp, bp, hp };
}

/**
    Second-order state-variable filter in topology-preserving-transform form:
    the bilinear transform of the analogue SVF with the cutoff pre-warped, so
    the cutoff and Q stay exact up to Nyquist and the filter stays stable under
    fast modulation.

    The sample type is float, or xsimd::batch<float, xsimd::sse2> for four
    independent filters in one register (one cutoff, damping and coefficient
    set per lane).

    The fields are public on purpose: the processors that use the filter store
    their parameters straight into them and run processSample() inline in their
    own sample loops, picking the output (or the mix of outputs) they need.
    After changing cutoffFrequency, resonance or k, call updateCoefficients().
*/
template <typename SampleType = float>
class TPTStateVariableFilter
{
public:
    using Outputs = TPTOutputs<SampleType>;

    TPTStateVariableFilter() { updateCoefficients(); }

    /** Stores the sample rate, sizes and zeroes the per-channel states, and recomputes the coefficients. */
    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        prepareStates (spec);
        updateCoefficients();
    }

    /**
        Like prepare(), but the coefficients are computed with the damping
        k / kScale, for the users that fold a damping scale into their own
        parameter; the stored k stays as it is.
    */
    void prepareWithKScale (const juce::dsp::ProcessSpec& spec)
    {
        prepareStates (spec);
        computeCoefficients (k / kScale);
    }

    /** Stores the cutoff (Hz, per lane for the four-lane filter) and recomputes the coefficients. */
    void setCutoffFrequency (SampleType newCutoffHz) noexcept
    {
        cutoffFrequency = newCutoffHz;
        updateCoefficients();
    }

    /** Recomputes g, a1, a2, a3 and ak from cutoffFrequency, k and the sample rate. */
    void updateCoefficients() noexcept { computeCoefficients (k); }

    /**
        Bell form: a peak (or dip) of the linear gain at the cutoff, with the
        bandwidth of the damping k = 1 / Q. It stores the gain, A = sqrt (gain)
        as kScale and the bell's band-pass weight k A, and recomputes the
        coefficients with the damping k / A, so the bandwidth narrows for a
        boost and widens for a cut the way an analogue bell does. Call it again
        after changing the cutoff or k.
    */
    void setBellGain (SampleType linearGain) noexcept
    {
        using std::sqrt;
        using xsimd::sqrt;

        gain = linearGain;
        kScale = sqrt (gain);
        kGain = k * kScale;
        computeCoefficients (k / kScale);
    }

    /**
        Sets the integrator gain g and the damping of the poles directly, for
        the users that place the poles by a design of their own (see
        matched::toStateVariableForm); cutoffFrequency and k are left alone.
    */
    void setPoles (SampleType newG, SampleType damping) noexcept
    {
        g = newG;
        a1 = SampleType (1.0f) / (SampleType (1.0f) + g * (g + damping));
        a2 = g * a1;
        a3 = g * a2;
        ak = (g + damping) * a1;
    }

    /** One step of the bell form (see setBellGain): x + k (A^2 - 1) times the band-pass, written as hp + lp + k A bp. */
    inline SampleType processBellSample (int channel, SampleType x) noexcept
    {
        const auto out = processSample (channel, x);
        return out.highpass + out.lowpass + kGain * out.bandpass;
    }

    /** One filter step for one channel; returns the three outputs of the same step. */
    inline Outputs processSample (int channel, SampleType x) noexcept
    {
        return tptStep (a1, a2, a3, ak, ic1eq[(size_t) channel], ic2eq[(size_t) channel], x);
    }

    /** Integrator states, one per channel. Zeroed only by prepare. */
    std::vector<SampleType> ic1eq, ic2eq;

    // Plain initialisers on purpose: a braced value would select the batch's
    // initializer-list constructor, which expects one value per lane.
    SampleType cutoffFrequency = SampleType (1000.0f);
    SampleType resonance = SampleType (0.70710677f);
    SampleType gain = SampleType (1.0f); ///< Stored for the users that need it; the filter itself does not read it.

    SampleType g {};
    SampleType k = SampleType (1.4142135f); ///< Damping; users store 1 / resonance.
    SampleType kScale = SampleType (1.0f);
    SampleType kScaleAux = SampleType (1.0f); ///< Stored for the users that need it.

    SampleType a1 {}, a2 {}, a3 {}, ak {};

    SampleType kGain = SampleType (1.4142135f); ///< k * kScale, kept by the users that scale the damping.
    SampleType outputGain = SampleType (1.0f); ///< Stored for the users that need it.

    /** Weights for the users that mix the three outputs. */
    SampleType lowpassWeight {}, bandpassWeight {}, highpassWeight {};

    double sampleRate = 44100.0;

private:
    void prepareStates (const juce::dsp::ProcessSpec& spec)
    {
        sampleRate = spec.sampleRate;
        ic1eq.assign ((size_t) spec.numChannels, SampleType {});
        ic2eq.assign ((size_t) spec.numChannels, SampleType {});
    }

    void computeCoefficients (SampleType kPrime) noexcept
    {
        using std::tan;
        using xsimd::tan;

        constexpr auto pi = 3.1415927f;
        setPoles (tan (SampleType (pi) * cutoffFrequency / SampleType ((float) sampleRate)), kPrime);
    }
};
} // namespace ferrox
