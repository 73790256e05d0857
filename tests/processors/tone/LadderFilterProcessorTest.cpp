/*
 * Checks the ladder filter against a closed-form model and against limits on its output and state.
 * makeLadder builds a prepared processor from a Settings value, and linearMagnitude predicts the
 * gain of the same settings by multiplying a high-pass and a low-pass ladder. That prediction
 * leaves out the drive, so the tests add the drive gain or the saturator's slope themselves.
 * Further tests cover loud input, self-oscillation, low sample rates, mono use and empty blocks.
 */
#include <gtest/gtest.h>

#include <thrum/processors/tone/LadderFilterProcessor.h>

#include "ToneFilterTestSupport.h"

using namespace ferrox::test;
using namespace ferrox::test::tone;

namespace
{
// The closed form in ladder uses this rate, so its predictions fit processors prepared at 48 kHz,
// the default of makeLadder.
constexpr double fs = 48000.0;

// The tests fill this by position, so the order of the members matters. The defaults open both
// filters fully, and drive 0.5 is the midpoint between -24 dB and +24 dB, which is unity gain.
struct Settings
{
    float hpCutoff = 0.0f, hpRes = 0.0f, lpCutoff = 1.0f, lpRes = 0.0f, drive = 0.5f;
    bool oscillating = false;
};

std::unique_ptr<LadderFilterProcessor> makeLadder (const Settings& s, double sampleRate = fs)
{
    // The parameters are set before prepareProcessing, so the processor is prepared with them in
    // place.
    auto proc = std::make_unique<LadderFilterProcessor>();
    setParameter (*proc, "HP_CUTOFF", s.hpCutoff);
    setParameter (*proc, "HP_RESONANCE", s.hpRes);
    setParameter (*proc, "LP_CUTOFF", s.lpCutoff);
    setParameter (*proc, "LP_RESONANCE", s.lpRes);
    setParameter (*proc, "DRIVE", s.drive);
    setParameter (*proc, "FILTER_MODE", s.oscillating ? 1.0f : 0.0f);
    proc->prepareProcessing (sampleRate, 480);
    return proc;
}

// Ten octaves around 640 Hz: 0 gives 20 Hz, 0.5 gives 640 Hz and 1 gives 20480 Hz.
double knobHz (double x)
{
    return 640.0 * std::exp2 (10.0 * x - 5.0);
}

/** Four pre-warped one-poles in a loop with feedback k from the last stage's
 * output, output scaled by 1 + k. */
std::complex<double> ladder (double cutoffHz, double k, double freqHz, bool highpass)
{
    const auto pi = juce::MathConstants<double>::pi;
    // Frequency relative to the cutoff, with both warped as the bilinear transform does. At the
    // cutoff s is j, and four stages of either kind give p4 = -0.25.
    const std::complex<double> s { 0.0, std::tan (pi * freqHz / fs) / std::tan (pi * cutoffHz / fs) };
    const auto stage = highpass ? s / (1.0 + s) : 1.0 / (1.0 + s);
    const auto p4 = stage * stage * stage * stage;
    // The factor 1 + k keeps the passband at unity, where p4 is 1. At the cutoff the denominator
    // is 1 - k / 4, which reaches zero at k = 4, the point of self-oscillation.
    return (1.0 + k) * p4 / (1.0 + k * p4);
}

double linearMagnitude (const Settings& s, double freqHz)
{
    const auto hp = ladder (knobHz (s.hpCutoff), LadderFilterProcessor::resonanceToFeedback (s.hpRes, s.oscillating), freqHz, true);
    const auto lp = ladder (knobHz (s.lpCutoff), LadderFilterProcessor::resonanceToFeedback (s.lpRes, s.oscillating), freqHz, false);
    return std::abs (hp * lp);
}

// Sums squares over the half-open range from..to; the caller must keep to within the vector.
double energy (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (auto n = from; n < to; ++n)
        sum += (double) x[n] * x[n];
    return sum;
}
} // namespace

TEST (LadderFilter, Identity)
{
    LadderFilterProcessor proc;
    EXPECT_EQ (proc.getName(), "Ladder Filter");
    EXPECT_EQ (proc.getUIOptions().backgroundColour.getARGB(), 0xff426eb9u);
    EXPECT_EQ (proc.getUIOptions().powerColour.getARGB(), 0xffd73340u);
    EXPECT_EQ (proc.getUIOptions().description, "Resonant 4-pole ladder high-pass and low-pass,\n capable of "
                                                "self-oscillation. With nonlinear drive.");
}

TEST (LadderFilter, Maps)
{
    EXPECT_NEAR (LadderFilterProcessor::cutoffToHz (0.0f), 20.0f, 1.0e-4f);
    EXPECT_NEAR (LadderFilterProcessor::cutoffToHz (0.5f), 640.0f, 1.0e-3f);
    EXPECT_NEAR (LadderFilterProcessor::cutoffToHz (1.0f), 20480.0f, 0.01f);

    // Normal mode stops at 3.5346, short of the 4 that sustains oscillation. The map is already
    // flat at 0.98, and at 0.5 both modes agree.
    EXPECT_NEAR (LadderFilterProcessor::resonanceToFeedback (1.0f, false), 3.5346f, 1.0e-4f);
    EXPECT_FLOAT_EQ (LadderFilterProcessor::resonanceToFeedback (1.0f, true), 4.0f);
    EXPECT_EQ (LadderFilterProcessor::resonanceToFeedback (0.98f, false), LadderFilterProcessor::resonanceToFeedback (1.0f, false));
    EXPECT_LT (LadderFilterProcessor::resonanceToFeedback (0.95f, false), LadderFilterProcessor::resonanceToFeedback (1.0f, false));
    EXPECT_EQ (LadderFilterProcessor::resonanceToFeedback (0.5f, false), LadderFilterProcessor::resonanceToFeedback (0.5f, true));

    // The saturator: odd, slope about 1.0043 at 0, tending to about 1.0081.
    EXPECT_NEAR (LadderFilterProcessor::saturate (1.0e-4f) / 1.0e-4f, 2.4555075f / 2.4450665f, 1.0e-4f);
    EXPECT_NEAR (LadderFilterProcessor::saturate (1.0e6f), 0.82122666f / 0.8146427f, 1.0e-4f);
    EXPECT_EQ (LadderFilterProcessor::saturate (-0.7f), -LadderFilterProcessor::saturate (0.7f));
}

TEST (LadderFilter, SmallSignalsFollowTheLaddersClosedForm)
{
    // At a small level the saturator is linear with slope 1.0043, so the
    // half-blended output gains 1.00213.
    const auto blendedSlope = 0.5 * (1.0 + 2.4555075 / 2.4450665);
    const Settings settings[] {
        {},
        { 0.5f, 0.0f, 0.7f, 0.0f },
        { 0.3f, 0.6f, 0.8f, 0.8f },
        { 0.2f, 0.0f, 0.6f, 1.0f, 0.5f, false },
    };
    for (const auto& s : settings)
    {
        auto proc = makeLadder (s);
        for (const auto freq : { 100.0, 400.0, 1000.0, 2500.0, 8000.0 })
        {
            SCOPED_TRACE (juce::String (s.hpCutoff) + "/" + juce::String (s.hpRes) + " " + juce::String (s.lpCutoff) + "/" + juce::String (s.lpRes)
                          + " at " + juce::String (freq) + " Hz");
            const auto expected = 1.0e-3 * blendedSlope * linearMagnitude (s, freq);
            const auto w = juce::MathConstants<double>::twoPi * freq / fs;
            // Half a second is played and the first 0.4 s skipped as settling time. The 4800
            // samples fitted hold whole cycles at every test frequency, for example 10 at 100 Hz.
            const auto out = playMono (
                *proc, [w] (int n) { return 1.0e-3f * (float) std::sin (w * n); }, 24000);
            // The small absolute term keeps the tolerance usable where the filters leave almost
            // nothing of the signal.
            EXPECT_NEAR (fitSine (out.data() + 19200, 4800, freq / fs).amplitude, expected, 0.01 * expected + 1.0e-9);
        }
    }
}

TEST (LadderFilter, DriveGainsAndSaturates)
{
    // DRIVE 0: -24 dB and no saturation, even for a loud input.
    {
        auto proc = makeLadder ({ 0.0f, 0.0f, 1.0f, 0.0f, 0.0f });
        const auto expected = std::pow (10.0, -24.0 / 20.0) * linearMagnitude ({}, 1000.0);
        // The tolerance of 0.1 % is tighter than the saturator's slope error, 0.21 % when half
        // blended, so a saturator left in the path would show.
        EXPECT_NEAR (settledSineGain (*proc, 1000.0, fs), expected, 1.0e-3 * expected);
    }

    // DRIVE 1: +24 dB into the whole saturator, which holds the output near 1.
    {
        auto proc = makeLadder ({ 0.0f, 0.0f, 1.0f, 0.0f, 1.0f });
        const auto w = juce::MathConstants<double>::twoPi * 1000.0 / fs;
        // +24 dB is a factor of about 15.8, so the 0.5 sine is driven to about 7.9, deep into
        // saturation.
        const auto out = playMono (
            *proc, [w] (int n) { return 0.5f * (float) std::sin (w * n); }, 9600);
        const auto peak = juce::FloatVectorOperations::findMaximum (out.data() + 4800, 4800);
        EXPECT_GT (peak, 0.9f);
        EXPECT_LT (peak, 1.01f);
    }
}

TEST (LadderFilter, AtFullResonanceAnImpulseDecaysInNormalAndRingsOnInOscillating)
{
    for (const auto oscillating : { false, true })
    {
        SCOPED_TRACE (oscillating ? "Oscillating" : "Normal");
        // The low-pass sits at 640 Hz with full resonance. Drive 0 keeps the saturator out, so the
        // feedback alone decides whether the ringing lasts.
        auto proc = makeLadder ({ 0.0f, 0.0f, 0.5f, 1.0f, 0.0f, oscillating });
        const auto out = playMono (
            *proc, [] (int n) { return n == 0 ? 1.0f : 0.0f; }, 48000);
        // Compares the first and last 0.1 s of one second. Oscillating must keep over a tenth of
        // the energy, while Normal must fall by more than 90 dB.
        const auto early = energy (out, 0, 4800);
        const auto late = energy (out, 43200, 48000);
        ASSERT_GT (early, 0.0);
        if (oscillating)
            EXPECT_GT (late, 0.1 * early) << "rings on";
        else
            EXPECT_LT (late, 1.0e-9 * early);
    }
}

TEST (LadderFilter, FiniteAtEveryRateWithTheCutoffAtTheTop)
{
    // At 22.05, 32 and 40 kHz the top cutoff of 20480 Hz lies above half the sample rate, where
    // the tangent used for warping has passed its pole.
    for (const auto rate : { 22050.0, 32000.0, 40000.0, 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        auto proc = makeLadder ({ 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, true }, rate);
        juce::Random random (7);
        const auto out = playMono (
            *proc, [&random] (int) { return random.nextFloat() - 0.5f; }, (int) rate);
        for (const auto y : out)
            ASSERT_TRUE (std::isfinite (y));
        // The cutoff is limited to maxCutoffRatio times the sample rate, which bounds this value
        // at every rate; the added 1.0e-9 allows for rounding.
        EXPECT_LE (proc->getLowpass (0).g, std::tan (juce::MathConstants<double>::pi * LadderFilterProcessor::maxCutoffRatio) + 1.0e-9);
    }

    // At 44.1 kHz and above the top of the range is used as it is.
    auto proc = makeLadder ({}, 44100.0);
    playMono (
        *proc, [] (int) { return 0.0f; }, 480);
    // 20480 / 44100 is about 0.464, so the expected tangent is about 8.9, with no limiting
    // applied.
    EXPECT_NEAR (proc->getLowpass (0).g, std::tan (juce::MathConstants<double>::pi * 20480.0 / 44100.0), 1.0e-3);
}

TEST (LadderFilter, MonoUsesOnlyChannelZeroAndAnEmptyBlockChangesNothing)
{
    auto proc = makeLadder ({ 0.3f, 0.5f, 0.6f, 0.5f });
    playMono (
        *proc, [] (int n) { return std::sin (0.1f * (float) n); }, 960);
    // This is a copy, so the comparison after the empty block is against the earlier state and not
    // against itself.
    const auto s0 = proc->getLowpass (0).s;
    EXPECT_NE (s0[3], 0.0);
    // The extra parentheses stop the macro from splitting its arguments at the comma inside the
    // template type.
    EXPECT_EQ (proc->getLowpass (1).s, (std::array<double, 4> {}));
    EXPECT_EQ (proc->getHighpass (1).s, (std::array<double, 4> {}));

    juce::AudioBuffer<float> empty (2, 0);
    proc->processAudio (empty);
    EXPECT_EQ (proc->getLowpass (0).s, s0);
}
