#pragma once

#include <algorithm>
#include <array>
#include <cmath>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <thrum/dsp/FastExponential.h>

#include "CircuitSettling.h"

namespace ferrox::drive::muff
{
/**
    A first-order section in transposed direct form II: y = b0 x + z; z = b1 x - a1 y.
    Runs in double precision: the high-passes sit on the stages' bias of about
    0.65 V with a pole within 1e-4 of 1 at the highest rates, where the rounding
    of a single-precision state would add up to a lasting offset of millivolts.
*/
struct FirstOrderSection
{
    double a1 = 0.0, b0 = 1.0, b1 = 0.0;
    double z = 0.0;

    inline float processSample (float x) noexcept
    {
        const auto y = b0 * (double) x + z;
        z = b1 * (double) x - a1 * y;
        return (float) y;
    }

    void process (float* x, int numSamples) noexcept
    {
        for (int n = 0; n < numSamples; ++n)
            x[n] = processSample (x[n]);
    }

    void clear() noexcept { z = 0.0; }

    /** Puts the section at rest with a constant input: the state its steady output asks for. */
    void settleAt (double input) noexcept { z = input * (b0 + b1) / (1.0 + a1) - b0 * input; }

    /** H(s) = 1 / (1 + s / wc), bilinear, pre-warped at the corner. */
    void setLowPass (float cutoffHz, float fs) noexcept
    {
        const auto d = std::tan (juce::MathConstants<double>::twoPi * (double) cutoffHz / (2.0 * (double) fs));
        const auto e = 1.0 / (1.0 / d + 1.0);
        a1 = (1.0 - 1.0 / d) * e;
        b0 = e;
        b1 = e;
    }

    /** Time constant of the stage's input coupling, in seconds. */
    static constexpr double couplingTimeConstant = 0.011;

    /** The stage's input coupling, H(s) = 0.01 s / (0.011 s + 1), bilinear without pre-warping. */
    void setCouplingHighPass (float fs) noexcept
    {
        const auto K = 2.0 * (double) fs;
        const auto m = 1.0 / (couplingTimeConstant * K + 1.0);
        a1 = (1.0 - couplingTimeConstant * K) * m;
        b0 = 0.01 * K * m;
        b1 = -b0;
    }

    /** Corner of the output DC blocker, Hz. */
    static constexpr double dcBlockerHz = 16.0;

    /** The 16 Hz output DC blocker, H(s) = (s / wc) / (1 + s / wc), bilinear, pre-warped. */
    void setDCBlocker (float fs) noexcept
    {
        constexpr auto wc = juce::MathConstants<double>::twoPi * dcBlockerHz;
        const auto K = wc / std::tan (wc / (2.0 * (double) fs));
        const auto h = K / wc;
        const auto i = 1.0 / (1.0 + h);
        a1 = (1.0 - h) * i;
        b0 = h * i;
        b1 = -h * i;
    }
};

/** Control laws of the fuzz drive's knobs (0..1 to physical values). */
const juce::NormalisableRange<float>& harmonicsRange(); // cut-off in Hz, 1200 Hz at the middle
const juce::NormalisableRange<float>& sustainRange(); // input gain, 1.0 at the middle
const juce::NormalisableRange<float>& levelRange(); // output level in dB, -9 dB at the middle

/** Output make-up gain of the stage chain (about +13 dB); a level at the range's bottom is silence. */
[[nodiscard]] float levelToGain (float levelDB) noexcept;

/** 1 / thermal voltage: the diode exponent of an unmodified stage. */
constexpr float defaultDiodeExponent = 1.0f / 0.02585f;

/** What the clipping stage reads per sample: the capacitor's companion conductance and the two diode exponents. */
struct StageControls
{
    float G;
    float expPos;
    float expNeg;
};

/**
    One inverting transistor stage (gain 66.67, bias 0.7 V) with a capacitor,
    a 470 kOhm resistor and an anti-parallel diode pair in its feedback, per
    channel: the last solution (the next sample's starting guess) and the
    capacitor's trapezoidal history.
*/
struct ClippingStage
{
    std::array<FirstOrderSection, 2> coupling;
    std::array<float, 2> v {};
    std::array<float, 2> s {};

    /**
        Largest diode exponent argument the solver evaluates: single-precision
        exp overflows a little above 88, and a hot input drives the first
        guesses of a sample far past it.
    */
    static constexpr float maxExponent = 80.0f;

    /** Largest change of the output voltage one Newton step makes; steady-state steps are orders of magnitude smaller. */
    static constexpr float maxStep = 1.0f;

    /**
        A Newton step this small (volts) ends processBlock's steps early: the
        steps converge quadratically with a factor of at most half the largest
        diode exponent (2 / Vt), so the next one would move the solution by
        less than 4e-9 V, below the rounding of a single-precision output,
        and the fixed count's remaining steps only stir that rounding.
    */
    static constexpr float convergedStep = 1.0e-5f;

    void prepare (float fs) noexcept
    {
        for (auto& c : coupling)
        {
            c.setCouplingHighPass (fs);
            c.clear();
        }
        v = {};
        s = {};
    }

    /**
        The stage's output at rest on silence, where the capacitor carries no
        current and the coupling passes nothing: the transistor's bias against
        the resistor and the diodes alone, solved to convergence.
    */
    static float restOutput (float expPos, float expNeg) noexcept
    {
        auto y = 0.7;
        for (int k = 0; k < 100; ++k)
        {
            const auto a = y - 0.7;
            const auto ep = std::exp ((double) expPos * a);
            const auto en = std::exp (-(double) expNeg * a);
            const auto F = -66.666664 * 100000.0 * (a * 2.1276596e-6 + 5.04e-9 * (0.5 * ep - 0.5 * en)) - y;
            const auto dF = -66.666664 * 100000.0 * (2.1276596e-6 + 5.04e-9 * (0.5 * (double) expPos * ep + 0.5 * (double) expNeg * en)) - 1.0;
            const auto step = F / dF;
            y -= step;
            if (std::abs (step) < 1.0e-12)
                break;
        }
        return (float) y;
    }

    /**
        Puts a channel of the stage at rest on silence: the output at its bias,
        the capacitor charged to it, and the coupling settled on the constant
        input it sees (0 for the first stage, the previous stage's rest output
        after it). Charging from empty, the coupling's 11 ms and the feedback
        gain of 66 take a hundred milliseconds and more per stage to settle.
    */
    void presetOperatingPoint (size_t ch, float restInput, float G, float expPos, float expNeg) noexcept
    {
        const auto y = restOutput (expPos, expNeg);
        v[ch] = y;
        s[ch] = G * (y - 0.7f);
        coupling[ch].settleAt ((double) restInput);
    }

    /**
        Solves one sample of a channel by a fixed number of Newton steps.
        G is the capacitor's companion conductance; expPos and expNeg scale
        the exponents of the diode conducting on the positive and the negative
        side of the feedback voltage.
    */
    inline float processSample (size_t ch, float x, float G, float expPos, float expNeg, int numIterations) noexcept
    {
        const auto u0 = coupling[ch].processSample (x);
        auto y = v[ch];
        const auto sc = s[ch];

        for (int k = 0; k < numIterations; ++k)
        {
            const auto a = y - 0.7f;
            const auto ep = std::exp (std::clamp (expPos * a, -maxExponent, maxExponent));
            // With equal exponents (the drive's stages, both clip controls alike) one exponential serves both diodes.
            const auto en = expPos == expNeg ? 1.0f / ep : std::exp (std::clamp (-expNeg * a, -maxExponent, maxExponent));
            const auto current = G * a - sc + a * 2.1276596e-6f + 5.04e-9f * (0.5f * ep - 0.5f * en);
            const auto F = -66.666664f * (100000.0f * current + u0) - y;
            const auto dF = -66.666664f * 100000.0f * (G + 2.1276596e-6f + 5.04e-9f * (0.5f * expPos * ep + 0.5f * expNeg * en)) - 1.0f;
            y -= std::clamp (F / dF, -maxStep, maxStep);
        }

        auto sNext = 2.0f * G * (y - 0.7f) - sc;
        if (! std::isfinite (y) || ! std::isfinite (sNext) || ! std::isfinite (coupling[ch].z))
        {
            // A non-finite input must not stay in the state until the next prepare.
            y = 0.0f;
            sNext = 0.0f;
            coupling[ch].clear();
        }

        s[ch] = sNext;
        v[ch] = y;
        return y;
    }

    /**
        A block of both channels through the stage (x1 null: channel 0 alone,
        channel 1's state untouched): the same Newton steps as processSample,
        with the two channels' solves side by side in one register and both
        diodes' exponentials of both channels in one fastExp, so the chain of
        dependent steps is walked once for the pair; the steps end early once
        both channels have converged (convergedStep), at most numIterations.
        controls (n) gives the StageControls of sample n.
    */
    template <typename Controls>
    void processBlock (float* x0, float* x1, int numSamples, int numIterations, Controls&& controls) noexcept
    {
        using ferrox::FloatLanes;
        const bool stereo = x1 != nullptr;
        const size_t second = stereo ? 1 : 0;
        // Lanes: channel 0, channel 1, channel 0, channel 1; the upper pair
        // evaluates the diode conducting on the negative side.
        auto pairOf = [] (float a, float b) { return FloatLanes (_mm_setr_ps (a, b, a, b)); };
        auto y = pairOf (v[0], v[second]);
        auto sc = pairOf (s[0], s[second]);

        for (int n = 0; n < numSamples; ++n)
        {
            const StageControls c = controls (n);
            const auto u0First = coupling[0].processSample (x0[n]);
            const auto u0 = pairOf (u0First, stereo ? coupling[1].processSample (x1[n]) : u0First);
            const FloatLanes exponent = _mm_setr_ps (c.expPos, c.expPos, -c.expNeg, -c.expNeg);
            const FloatLanes G (c.G);
            const FloatLanes halfExpPos (0.5f * c.expPos), halfExpNeg (0.5f * c.expNeg);

            for (int k = 0; k < numIterations; ++k)
            {
                const auto a = y - FloatLanes (0.7f);
                const auto e = ferrox::fastExp (xsimd::clip (a * exponent, FloatLanes (-maxExponent), FloatLanes (maxExponent)));
                const FloatLanes ep = _mm_movelh_ps (e, e);
                const FloatLanes en = _mm_movehl_ps (e, e);
                const auto current = G * a - sc + a * FloatLanes (2.1276596e-6f) + FloatLanes (5.04e-9f) * (FloatLanes (0.5f) * ep - FloatLanes (0.5f) * en);
                const auto F = FloatLanes (-66.666664f) * (FloatLanes (100000.0f) * current + u0) - y;
                const auto dF = FloatLanes (-66.666664f * 100000.0f) * (G + FloatLanes (2.1276596e-6f) + FloatLanes (5.04e-9f) * (halfExpPos * ep + halfExpNeg * en))
                                - FloatLanes (1.0f);
                const auto step = xsimd::clip (F / dF, FloatLanes (-maxStep), FloatLanes (maxStep));
                y -= step;
                if (xsimd::all (xsimd::abs (step) <= FloatLanes (convergedStep)))
                    break;
            }

            auto sNext = FloatLanes (2.0f) * G * (y - FloatLanes (0.7f)) - sc;
            const auto nonFinite = xsimd::isnan ((y - y) + (sNext - sNext));
            if (xsimd::any (nonFinite) || ! std::isfinite (coupling[0].z) || ! std::isfinite (coupling[second].z))
            {
                // A non-finite input must not stay in the state until the next prepare.
                alignas (16) float ys[4], ss[4];
                y.store_aligned (ys);
                sNext.store_aligned (ss);
                for (size_t ch = 0; ch <= second; ++ch)
                    if (! std::isfinite (ys[ch]) || ! std::isfinite (ss[ch]) || ! std::isfinite (coupling[ch].z))
                    {
                        ys[ch] = ss[ch] = 0.0f;
                        coupling[ch].clear();
                    }
                if (! stereo)
                    ys[1] = ys[0], ss[1] = ss[0];
                y = pairOf (ys[0], ys[1]);
                sNext = pairOf (ss[0], ss[1]);
            }
            sc = sNext;

            x0[n] = _mm_cvtss_f32 (y);
            if (stereo)
                x1[n] = _mm_cvtss_f32 (_mm_shuffle_ps (y, y, _MM_SHUFFLE (1, 1, 1, 1)));
        }

        alignas (16) float ys[4], ss[4];
        y.store_aligned (ys);
        sc.store_aligned (ss);
        for (size_t ch = 0; ch <= second; ++ch)
        {
            v[ch] = ys[ch];
            s[ch] = ss[ch];
        }
    }
};

/**
    What sits around the clipping stages: the "Harmonics" input low-pass with
    its geometric cut-off ramp, the "Sustain" input gain, the DC blocker and
    the output gain. One or two channels; a mono block leaves channel 1's
    sections alone.
*/
class StageFrame
{
public:
    static constexpr double rampSeconds = 0.02;

    void prepare (double sampleRate, float harmonics01)
    {
        fs = (float) sampleRate;
        cutoff.reset ((int) std::floor (rampSeconds * sampleRate));
        cutoff.setCurrentAndTargetValue (harmonicsRange().convertFrom0to1 (harmonics01));
        for (auto& lp : lowPass)
        {
            lp.setLowPass (cutoff.getTargetValue(), fs);
            lp.clear();
        }
        for (auto& dc : dcBlocker)
        {
            dc.setDCBlocker (fs);
            dc.clear();
        }
        for (auto* gain : { &inputGain, &outputGain })
        {
            gain->prepare ({ sampleRate, (juce::uint32) 512, 2 });
            gain->setRampDurationSeconds (rampSeconds);
        }
    }

    void processInput (juce::AudioBuffer<float>& buffer, int numChannels, float harmonics01, float sustain01) noexcept
    {
        const auto numSamples = buffer.getNumSamples();
        cutoff.setTargetValue (harmonicsRange().convertFrom0to1 (harmonics01));
        if (cutoff.isSmoothing())
        {
            for (int n = 0; n < numSamples; ++n)
            {
                const auto fc = cutoff.getNextValue();
                for (int ch = 0; ch < numChannels; ++ch)
                {
                    lowPass[(size_t) ch].setLowPass (fc, fs);
                    auto* x = buffer.getWritePointer (ch);
                    x[n] = lowPass[(size_t) ch].processSample (x[n]);
                }
            }
        }
        else
        {
            for (int ch = 0; ch < numChannels; ++ch)
            {
                lowPass[(size_t) ch].setLowPass (cutoff.getTargetValue(), fs);
                lowPass[(size_t) ch].process (buffer.getWritePointer (ch), numSamples);
            }
        }

        inputGain.setGainLinear (sustainRange().convertFrom0to1 (sustain01));
        applyGain (inputGain, buffer, numChannels);
    }

    void processOutput (juce::AudioBuffer<float>& buffer, int numChannels, float gain) noexcept
    {
        for (int ch = 0; ch < numChannels; ++ch)
            dcBlocker[(size_t) ch].process (buffer.getWritePointer (ch), buffer.getNumSamples());

        outputGain.setGainLinear (gain);
        applyGain (outputGain, buffer, numChannels);
    }

    /** Puts a channel's DC blocker at rest on the constant that the last stage gives it on silence. */
    void presetDCBlocker (size_t ch, float restInput) noexcept { dcBlocker[ch].settleAt ((double) restInput); }

    [[nodiscard]] float getCutoffHz() const noexcept { return cutoff.getCurrentValue(); }
    [[nodiscard]] float getSampleRate() const noexcept { return fs; }
    [[nodiscard]] const FirstOrderSection& getLowPass (int ch) const noexcept { return lowPass[(size_t) ch]; }

private:
    static void applyGain (juce::dsp::Gain<float>& gain, juce::AudioBuffer<float>& buffer, int numChannels) noexcept
    {
        auto block = juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, (size_t) numChannels);
        gain.process (juce::dsp::ProcessContextReplacing<float> (block));
    }

    float fs = 48000.0f;
    std::array<FirstOrderSection, 2> lowPass;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> cutoff { 1.0f };
    juce::dsp::Gain<float> inputGain;
    std::array<FirstOrderSection, 2> dcBlocker;
    juce::dsp::Gain<float> outputGain;
};
/**
    How long the fuzz's stages take to settle from a playing state, in
    seconds: the settling time of its slowest network (the stages' input
    coupling or the DC blocker). The same at every rate.
*/
constexpr double stageSettlingSeconds() noexcept
{
    return settlingSeconds (std::max (FirstOrderSection::couplingTimeConstant, firstOrderTimeConstant (FirstOrderSection::dcBlockerHz)));
}
} // namespace ferrox::drive::muff
