#include "SV_SVF.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/BoolParameter.h>
#include <thrum/core/ParamUtils.h>

#include <emmintrin.h>
#include <xmmintrin.h>

#include <cstdint>
#include <limits>

namespace
{
constexpr float minCutoffHz = 20.0f;
constexpr float maxCutoffPerOversampledRate = 0.075f;
constexpr float cutoffScale = 0.55f;
constexpr float maxWarpedGain = 0.9f;
constexpr float dcBlockerHz = 2.0f;
constexpr double driveRampSeconds = 0.05;

ParameterList createParameterLayout()
{
    using namespace ferrox::ParamUtils;
    ParameterList params;
    createOnOffParameter (params, true);
    createFreqParameter (params, juce::ParameterID { "freq", 0 }, "Cutoff", 20.0f, 20000.0f, 2000.0f, 1000.0f);
    createPercentParameter (params, juce::ParameterID { "res", 0 }, "Resonance", 0.5f);
    createGainDBParameter (params, juce::ParameterID { "drive", 0 }, "Drive", -36.0f, 24.0f, 0.0f, -1000.0f);
    createBipolarPercentParameter (params, juce::ParameterID { "mod_depth", 0 }, "Mod.Depth", 0.5f);
    params.push_back (std::make_unique<ferrox::BoolParameter> (juce::ParameterID { "bass_boost", 0 }, "Bass Boost", true));
    return params;
}
} // namespace

SV_SVF::SV_SVF (juce::UndoManager* undoManager)
    : TwoInputFilter ("SV-SVF", createParameterLayout(), PortType::Modulation, PortTypeList { PortType::Audio, PortType::Audio, PortType::Audio },
                      { "2nd-Order LPF Output", "3rd-Order Output", "4th-Order Output" }, undoManager)
{
    resSmooth.mapping = [] (float x) { return 4.0f * x; };
    modDepthSmooth.mapping = [] (float d) { return 4.0f * d; };

    bindSmoother (freqSmooth, "freq", 0.001);
    bindSmoother (resSmooth, "res", 0.025);
    bindSmoother (modDepthSmooth, "mod_depth", 0.025);

    driveParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("drive"));
    jassert (driveParam != nullptr);
    bassBoostParam = getVTS().getRawParameterValue ("bass_boost");
    driveGain.smoothing.setRampLengthSeconds (driveRampSeconds);

    addPopupMenuParameter ("bass_boost");
    // The depth only acts through a cable on the modulation input.
    enabledWhenConnected[controlPort] = juce::StringArray { "mod_depth" };

    uiOptions.backgroundColour = juce::Colours::whitesmoke.darker (0.05f);
    uiOptions.powerColour = juce::Colours::mediumvioletred.brighter (0.1f);
    uiOptions.description = "Emulation of a filter circuit based on a classic "
                            "filter design from Silicon Valley.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
}

int SV_SVF::oversamplingFactorFor (double sampleRate) noexcept
{
    if (sampleRate <= 48000.0)
        return 3;
    if (sampleRate <= 96000.0)
        return 2;
    return 1;
}

float SV_SVF::stageGain (float cutoffHz, float oversampledRate) noexcept
{
    const auto scaled = cutoffHz < minCutoffHz ? cutoffScale * minCutoffHz : cutoffScale * juce::jmin (cutoffHz, maxCutoffPerOversampledRate * oversampledRate);
    const auto w = juce::jmin (maxWarpedGain, juce::MathConstants<float>::pi * scaled / oversampledRate);
    return w * (1.0f + 0.42643923f * w * w);
}

namespace
{
// The four stages (or the two channels of the up-sampler) as one SSE vector.
using Lanes = __m128;

inline Lanes splat (float x) noexcept { return _mm_set1_ps (x); }
inline Lanes add (Lanes a, Lanes b) noexcept { return _mm_add_ps (a, b); }
inline Lanes sub (Lanes a, Lanes b) noexcept { return _mm_sub_ps (a, b); }
inline Lanes mul (Lanes a, Lanes b) noexcept { return _mm_mul_ps (a, b); }

template <int Lane>
inline Lanes broadcast (Lanes v) noexcept
{
    return _mm_shuffle_ps (v, v, _MM_SHUFFLE (Lane, Lane, Lane, Lane));
}

inline Lanes load (const float* p) noexcept { return _mm_loadu_ps (p); }
inline void store (float* p, Lanes v) noexcept { _mm_storeu_ps (p, v); }

/** 1 / sqrt (a): the hardware estimate r0 and one Newton-Raphson step, -0.5 r0 (a r0^2 - 3). */
inline Lanes reciprocalSqrtStep (Lanes a) noexcept
{
    const auto r0 = _mm_rsqrt_ps (a);
    return mul (mul (splat (-0.5f), r0), sub (mul (mul (a, r0), r0), splat (3.0f)));
}

constexpr float sinhC1 = 0.16676994f, sinhC2 = 0.008181999f, sinhC3 = 0.00024315329f;
constexpr float feedbackCubic = 0.125f * 0.18342824f; // p = h/2 (1 + 0.18342824 (h/2)^2) = h/2 + this h^3

/**
    The linear predictor and the refinement's constants for one stage gain
    and feedback, shared by the channels. The predictor is kept as
    y = B x + C s (C the identity plus the cascade's state coefficients,
    everything already divided by den and times g), and again with its
    lanes in the packed layout of two channels (see solvePair).
*/
struct Predictor
{
    Lanes B, C0, C1, C2, C3; // B x + sum C_i s_i
    Lanes packedA[5], packedB[5]; // C0 to C3 and B for the packed layout's lanes
    Lanes g, gTimes1_5, gTimes0_5, k, kTimes3;
    bool bassBoost = false;

    void set (float gain, float feedback, bool withBassBoost) noexcept
    {
        const auto G = 1.0f + gain;
        const auto G2 = G * G;
        const auto g2 = gain * gain;
        const auto E = -3.0f * (g2 + gain) - 1.0f - g2 * gain * (feedback + 1.0f);
        const auto scale = splat (gain / (G2 * G2 + feedback * g2 * g2));
        const auto one = splat (1.0f);

        // B = (G^3, g G^2, g^2 G, g^3) as (G, g, g, g) (G, G, g, g) (G, G, G, g).
        const auto gv = splat (gain), Gv = splat (G);
        const auto Gggg = _mm_move_ss (gv, Gv);
        const auto GGgg = _mm_shuffle_ps (Gv, gv, _MM_SHUFFLE (0, 0, 0, 0));
        const auto GGGg = _mm_shuffle_ps (Gv, Gggg, _MM_SHUFFLE (1, 0, 0, 0));
        B = mul (mul (mul (Gggg, GGgg), GGGg), withBassBoost ? mul (scale, splat (feedback - 1.0f)) : scale);

        // A1 = (E, G^2, g G, g^2); A2, A3 and A4 are it rotated by one, two and
        // three lanes, the lanes that wrap around times -k.
        const auto A1 = mul (_mm_setr_ps (E, G2, gain * G, g2), scale);
        const auto minusK = splat (-feedback);
        const auto wrap1 = _mm_move_ss (one, minusK); // (-k, 1, 1, 1)
        const auto wrap2 = _mm_shuffle_ps (minusK, one, _MM_SHUFFLE (0, 0, 0, 0)); // (-k, -k, 1, 1)
        const auto wrap3 = _mm_shuffle_ps (minusK, wrap1, _MM_SHUFFLE (1, 0, 0, 0)); // (-k, -k, -k, 1)
        const auto A2 = mul (_mm_shuffle_ps (A1, A1, _MM_SHUFFLE (2, 1, 0, 3)), wrap1);
        const auto A3 = mul (_mm_shuffle_ps (A1, A1, _MM_SHUFFLE (1, 0, 3, 2)), wrap2);
        const auto A4 = mul (_mm_shuffle_ps (A1, A1, _MM_SHUFFLE (0, 3, 2, 1)), wrap3);

        C0 = add (A1, _mm_setr_ps (1.0f, 0.0f, 0.0f, 0.0f));
        C1 = add (A2, _mm_setr_ps (0.0f, 1.0f, 0.0f, 0.0f));
        C2 = add (A3, _mm_setr_ps (0.0f, 0.0f, 1.0f, 0.0f));
        C3 = add (A4, _mm_setr_ps (0.0f, 0.0f, 0.0f, 1.0f));
        const Lanes columns[5] = { C0, C1, C2, C3, B };
        for (size_t i = 0; i < 5; ++i)
        {
            packedA[i] = _mm_shuffle_ps (columns[i], columns[i], _MM_SHUFFLE (3, 3, 2, 1));
            packedB[i] = _mm_shuffle_ps (columns[i], columns[i], _MM_SHUFFLE (2, 1, 0, 0));
        }

        g = gv;
        gTimes1_5 = splat (1.5f * gain);
        gTimes0_5 = splat (0.5f * gain);
        k = splat (feedback);
        kTimes3 = splat (3.0f * feedback);
        bassBoost = withBassBoost;
    }

    /** The linear cascade's zero-delay estimate of the stage outputs from the states s. */
    [[nodiscard]] Lanes predict (Lanes s, Lanes x) const noexcept
    {
        return add (add (mul (B, x), add (mul (C0, broadcast<0> (s)), mul (C1, broadcast<1> (s)))),
                    add (mul (C2, broadcast<2> (s)), mul (C3, broadcast<3> (s))));
    }

    /**
        The estimate of two channels' stages in the packed layout (see
        solvePair) from their states there: each lane's sum of the
        predictor's terms, the states of its own channel broadcast.
    */
    void predictPacked (Lanes sA, Lanes sB, Lanes xA, Lanes xB, Lanes& yA, Lanes& yB) const noexcept
    {
        const auto t2 = _mm_shuffle_ps (sA, sB, _MM_SHUFFLE (2, 2, 0, 0)); // (a0, a0, b2, b2)
        const auto t3 = _mm_shuffle_ps (sA, sB, _MM_SHUFFLE (3, 3, 1, 1)); // (a1, a1, b3, b3)
        yA = add (add (add (mul (packedA[4], xA), mul (packedA[0], _mm_shuffle_ps (sB, sB, _MM_SHUFFLE (1, 0, 0, 0)))),
                       add (mul (packedA[1], _mm_shuffle_ps (t2, t2, _MM_SHUFFLE (2, 0, 0, 0))), mul (packedA[2], _mm_shuffle_ps (t3, t3, _MM_SHUFFLE (2, 0, 0, 0))))),
                  mul (packedA[3], _mm_shuffle_ps (sA, sA, _MM_SHUFFLE (3, 2, 2, 2))));
        yB = add (add (add (mul (packedB[4], xB), mul (packedB[0], _mm_shuffle_ps (sB, sB, _MM_SHUFFLE (1, 1, 1, 0)))),
                       add (mul (packedB[1], _mm_shuffle_ps (t2, t2, _MM_SHUFFLE (2, 2, 2, 0))), mul (packedB[2], _mm_shuffle_ps (t3, t3, _MM_SHUFFLE (2, 2, 2, 0))))),
                  mul (packedB[3], _mm_shuffle_ps (sA, sA, _MM_SHUFFLE (3, 3, 3, 2))));
    }

    /**
        A stage's new output from its input difference R and state s:
        s + g (t + (1 - t^2) R), t = tanh R as q / sqrt (1 + q^2), q = sinh R
        by an odd polynomial, the reciprocal square root r0 from the hardware
        estimate with one Newton-Raphson step, r0 (1.5 - 0.5 (1 + q^2) r0^2).
        The step is multiplied out, so that g t and t R are one subtraction
        after r0^2, and the sum is s + g R + g t - (g t) (t R).
    */
    [[nodiscard]] Lanes stage (Lanes R, Lanes s) const noexcept
    {
        const auto R2 = mul (R, R);
        const auto R4 = mul (R2, R2);
        // q = R + c1 R^3 + R^4 (c2 R + c3 R^3)
        const auto q = add (add (R, mul (mul (splat (sinhC1), R), R2)), mul (R4, add (mul (splat (sinhC2), R), mul (mul (splat (sinhC3), R), R2))));
        const auto d = add (splat (1.0f), mul (q, q));
        const auto r0 = _mm_rsqrt_ps (d);
        const auto r02 = mul (r0, r0);
        const auto gt = sub (mul (mul (gTimes1_5, q), r0), mul (mul (mul (mul (gTimes0_5, q), d), r0), r02));
        const auto qR = mul (q, R);
        const auto tR = sub (mul (mul (splat (1.5f), qR), r0), mul (mul (mul (mul (splat (0.5f), qR), d), r0), r02));
        return sub (add (add (s, mul (g, R)), gt), mul (gt, tR));
    }

    /**
        The first stages' input differences of two channels, x - y1 - 2 k fb,
        in lanes 0 and 1 (the other two unused), from the packed estimates:
        fb saturates half the last stage (less the input with bass boost),
        p = h/2 (1 + 0.18342824 (h/2)^2), fb = p / sqrt (1 + p^2) with the
        same reciprocal square root, the step multiplied out again.
    */
    [[nodiscard]] Lanes firstDifference (Lanes yA, Lanes yB, Lanes x, Lanes feedbackOffset) const noexcept
    {
        const auto h = sub (_mm_shuffle_ps (yA, yA, _MM_SHUFFLE (3, 2, 3, 2)), feedbackOffset);
        const auto p = add (mul (splat (0.5f), h), mul (mul (splat (feedbackCubic), h), mul (h, h)));
        const auto a = add (splat (1.0f), mul (p, p));
        const auto r0 = _mm_rsqrt_ps (a);
        // 2 k fb = 3 k p r0 - k p a r0 r0^2
        return add (sub (sub (x, yB), mul (mul (kTimes3, p), r0)), mul (mul (mul (mul (k, p), a), r0), mul (r0, r0)));
    }

    /** One refinement pass of two channels, packed: the next estimates from (yA, yB). */
    void pass (Lanes sA, Lanes sB, Lanes x, Lanes feedbackOffset, Lanes yA, Lanes yB, Lanes& nextA, Lanes& nextB) const noexcept
    {
        // B: (x0 - y1 - 2 k fb, x1 - y1 - 2 k fb, y1 - y2, y2 - y3).
        const auto first = firstDifference (yA, yB, x, feedbackOffset);
        const auto rest = sub (_mm_shuffle_ps (yB, yB, _MM_SHUFFLE (2, 1, 0, 0)), yB);
        nextB = stage (_mm_shuffle_ps (first, rest, _MM_SHUFFLE (3, 2, 1, 0)), sB);
        // A: (y1 - y2, y2 - y3, y3 - y4, y3 - y4).
        const auto previous = _mm_shuffle_ps (yA, yB, _MM_SHUFFLE (3, 0, 1, 0)); // (a0, a1, b0, b3)
        nextA = stage (sub (_mm_shuffle_ps (previous, previous, _MM_SHUFFLE (3, 1, 0, 2)), yA), sA);
    }
};

inline Lanes select (Lanes mask, Lanes ifTrue, Lanes ifFalse) noexcept { return _mm_or_ps (_mm_and_ps (mask, ifTrue), _mm_andnot_ps (mask, ifFalse)); }

/** The lanes of |next - y| that are at most the refinement tolerance, as bits. */
inline int settledLanes (Lanes next, Lanes y) noexcept
{
    const auto change = _mm_andnot_ps (splat (-0.0f), sub (next, y));
    return _mm_movemask_ps (_mm_cmple_ps (change, splat (SV_SVF::refinementTolerance)));
}

/**
    Two channels' stages packed in two vectors, so that each pass's feedback
    starts as soon as the last stages are out: A holds (stage 2, 3, 4 of
    channel 0, stage 4 of channel 1), B (stage 1 of channel 0, stage 1, 2,
    3 of channel 1). A pass takes the feedback from A, then the first
    stages' differences, while A's own stages go on; each lane's result is
    that of a whole pass.
*/
inline Lanes packA (Lanes c0, Lanes c1) noexcept
{
    return _mm_shuffle_ps (c0, _mm_shuffle_ps (c0, c1, _MM_SHUFFLE (3, 3, 3, 3)), _MM_SHUFFLE (2, 0, 2, 1));
}

inline Lanes packB (Lanes c0, Lanes c1) noexcept
{
    return _mm_shuffle_ps (_mm_shuffle_ps (c0, c1, _MM_SHUFFLE (0, 0, 0, 0)), c1, _MM_SHUFFLE (2, 1, 2, 0));
}

inline Lanes unpackChannel0 (Lanes a, Lanes b) noexcept
{
    return _mm_shuffle_ps (_mm_shuffle_ps (b, a, _MM_SHUFFLE (0, 0, 0, 0)), a, _MM_SHUFFLE (2, 1, 2, 0));
}

inline Lanes unpackChannel1 (Lanes a, Lanes b) noexcept
{
    return _mm_shuffle_ps (b, _mm_shuffle_ps (b, a, _MM_SHUFFLE (3, 3, 3, 3)), _MM_SHUFFLE (2, 0, 2, 1));
}

/** The packed layout's lanes of channel 0 and 1 as masks, for each pair of flags (bit 0 channel 0, bit 1 channel 1). */
struct ChannelMasks
{
    alignas (16) std::int32_t a[4][4];
    alignas (16) std::int32_t b[4][4];

    constexpr ChannelMasks() : a(), b()
    {
        for (int flags = 0; flags < 4; ++flags)
        {
            const std::int32_t m0 = (flags & 1) ? -1 : 0, m1 = (flags & 2) ? -1 : 0;
            a[flags][0] = a[flags][1] = a[flags][2] = m0;
            a[flags][3] = m1;
            b[flags][0] = m0;
            b[flags][1] = b[flags][2] = b[flags][3] = m1;
        }
    }

    [[nodiscard]] Lanes maskA (int flags) const noexcept { return _mm_load_ps (reinterpret_cast<const float*> (a[flags])); }
    [[nodiscard]] Lanes maskB (int flags) const noexcept { return _mm_load_ps (reinterpret_cast<const float*> (b[flags])); }
};

constexpr ChannelMasks channelMasks;

/** Bit 0: a lane of channel 0 in (a, b) as bits; bit 1: one of channel 1. */
inline int anyOfChannels (int bitsA, int bitsB) noexcept
{
    return (((bitsA & 0x7) | (bitsB & 0x1)) != 0 ? 1 : 0) | (((bitsA & 0x8) | (bitsB & 0xe)) != 0 ? 2 : 0);
}

/** Bit 0: every lane of channel 0 in (a, b) is set; bit 1: every one of channel 1. */
inline int allOfChannels (int bitsA, int bitsB) noexcept
{
    return ((bitsA & 0x7) == 0x7 && (bitsB & 0x1) != 0 ? 1 : 0) | ((bitsA & 0x8) != 0 && (bitsB & 0xe) == 0xe ? 2 : 0);
}

inline int finiteLanes (Lanes y) noexcept
{
    // y - y is 0 for a finite value and NaN for an infinite or NaN one.
    return _mm_movemask_ps (_mm_cmpeq_ps (sub (y, y), _mm_setzero_ps()));
}

/**
    One sample of two channels, packed: the estimates (yA, yB) (the
    predictor's in, the refined outputs out) for states (sA, sB) and inputs
    x = (x0, x1, x0, x1). Each channel stops where it would alone: its
    result is latched at the pass where one of its lanes settled, off the
    chain of passes. A non-finite result clears the channel's outputs and
    states. Returns the passes channel 0 took.
*/
inline int solvePair (const Predictor& predictor, Lanes& sA, Lanes& sB, Lanes x, Lanes& yA, Lanes& yB) noexcept
{
    const auto feedbackOffset = predictor.bassBoost ? x : _mm_setzero_ps();

    auto runA = yA, runB = yB;
    auto active = 3;
    auto passes0 = 0;

    const auto pass = [&] (bool first)
    {
        Lanes nextA, nextB;
        predictor.pass (sA, sB, x, feedbackOffset, runA, runB, nextA, nextB);
        const auto settled = anyOfChannels (settledLanes (nextA, runA), settledLanes (nextB, runB));
        if (first)
        {
            yA = nextA;
            yB = nextB;
        }
        else
        {
            yA = select (channelMasks.maskA (active), nextA, yA);
            yB = select (channelMasks.maskB (active), nextB, yB);
        }
        passes0 += active & 1;
        runA = nextA;
        runB = nextB;
        active &= ~settled;
    };

    // Two passes always (most samples need them; a channel that settled in
    // the first keeps its first result), more while either refines.
    pass (true);
    pass (false);
    for (int passes = 2; active != 0 && passes < SV_SVF::maxRefinementPasses; ++passes)
        pass (false);

    const auto finite = allOfChannels (finiteLanes (yA), finiteLanes (yB));
    if (finite != 3)
    {
        // A non-finite value would otherwise stay in the states for good.
        yA = _mm_and_ps (yA, channelMasks.maskA (finite));
        yB = _mm_and_ps (yB, channelMasks.maskB (finite));
        sA = _mm_and_ps (sA, channelMasks.maskA (finite));
        sB = _mm_and_ps (sB, channelMasks.maskB (finite));
    }
    return passes0;
}

/** The coefficients of the resamplers' elliptic low-pass, one value broadcast per lane. */
struct LanedCascade
{
    static constexpr int numSections = 4;
    struct Section
    {
        Lanes b0, b1, b2, a1, a2;
    };
    Section sections[numSections];

    explicit LanedCascade (const ferrox::EllipticLowpass<8>& design) noexcept
    {
        for (int i = 0; i < numSections; ++i)
        {
            const auto& c = design.getCoefficients (i);
            sections[i] = { splat (c.b0), splat (c.b1), splat (c.b2), splat (c.a1), splat (c.a2) };
        }
    }

    /** One sample through the four sections, the cascade's own step on vectors; z holds z1, z2 of each section. */
    Lanes tick (Lanes* z, Lanes x) const noexcept
    {
        for (size_t i = 0; i < (size_t) numSections; ++i)
            x = ferrox::biquadTick (sections[i], z[2 * i], z[2 * i + 1], x);
        return x;
    }
};

/** The 2 Hz high-pass on a vector: the state-variable filter's own step, high-pass output. */
struct LanedHighPass
{
    Lanes a1, a2, a3, ak;

    explicit LanedHighPass (const ferrox::TPTStateVariableFilter<float>& filter) noexcept
        : a1 (splat (filter.a1)), a2 (splat (filter.a2)), a3 (splat (filter.a3)), ak (splat (filter.ak))
    {
    }

    Lanes tick (Lanes& s1, Lanes& s2, Lanes x) const noexcept { return ferrox::tptStep (a1, a2, a3, ak, s1, s2, x).highpass; }
};

Lanes toLanes (const Eigen::Array4f& a) noexcept { return load (a.data()); }

Eigen::Array4f toArray (Lanes v) noexcept
{
    Eigen::Array4f a;
    store (a.data(), v);
    return a;
}
} // namespace

Eigen::Array4f SV_SVF::reciprocalSqrt (const Eigen::Array4f& a) noexcept
{
    return toArray (reciprocalSqrtStep (toLanes (a)));
}

Eigen::Array4f SV_SVF::Stages::predict (float x, float g, float k, bool bassBoost) const noexcept
{
    Predictor predictor;
    predictor.set (g, k, bassBoost);
    return toArray (predictor.predict (toLanes (s), splat (x)));
}

Eigen::Array4f SV_SVF::Stages::refine (const Eigen::Array4f& y, float x, float g, float k, bool bassBoost) const noexcept
{
    Predictor predictor;
    predictor.set (g, k, bassBoost);
    // The pair's pass with the same channel twice.
    const auto states = toLanes (s), estimate = toLanes (y), input = splat (x);
    Lanes nextA, nextB;
    predictor.pass (packA (states, states), packB (states, states), input, bassBoost ? input : _mm_setzero_ps(), packA (estimate, estimate),
                    packB (estimate, estimate), nextA, nextB);
    return toArray (sub (unpackChannel0 (nextA, nextB), states));
}

Eigen::Array4f SV_SVF::Stages::process (float x, float g, float k, bool bassBoost, int* passesTaken) noexcept
{
    Predictor predictor;
    predictor.set (g, k, bassBoost);
    // The pair's solve with the same channel twice.
    const auto states = toLanes (s), input = splat (x);
    auto sA = packA (states, states), sB = packB (states, states);
    Lanes yA, yB;
    predictor.predictPacked (sA, sB, input, input, yA, yB);
    const auto passes = solvePair (predictor, sA, sB, input, yA, yB);
    if (passesTaken != nullptr)
        *passesTaken = passes;
    s = toArray (unpackChannel0 (sub (add (yA, yA), sA), sub (add (yB, yB), sB)));
    return toArray (unpackChannel0 (yA, yB));
}

void SV_SVF::prepare (double sampleRate, int samplesPerBlock)
{
    osFactor = oversamplingFactorFor (sampleRate);
    osSampleRate = (float) osFactor * (float) sampleRate;
    const auto oversampledBlock = samplesPerBlock * osFactor;

    freqSmooth.prepare ((double) osSampleRate, oversampledBlock);
    resSmooth.prepare ((double) osSampleRate, oversampledBlock);
    modDepthSmooth.prepare (sampleRate, samplesPerBlock);

    // The resamplers' low-passes: passband edges at 0.995 of the host rate's
    // Nyquist frequency, at the oversampled rate.
    upsamplerDesign.setCutoff (0.5f * (float) sampleRate * 0.995f, (float) sampleRate * (float) osFactor);
    downsamplerDesign.setCutoff ((osSampleRate / (float) osFactor) * 0.5f * 0.995f, osSampleRate);
    upsamplerState.fill (0.0f);
    downsamplerState.fill (0.0f);

    // The drive keeps its gain across prepare: only the first blocks fade in.
    driveGain.smoothing.prepare ((double) osSampleRate, oversampledBlock);

    noiseBlock.setSize (maxChannels, oversampledBlock);
    noiseBlock.clear();

    dcBlocker.prepare ({ sampleRate, (juce::uint32) samplesPerBlock, 1 });
    dcBlocker.setCutoffFrequency (dcBlockerHz);
    dcBlockerState.fill (0.0f);

    prepareBuffers (samplesPerBlock);
    // The stage states carry on.
}

void SV_SVF::fillNoise (int numOversampled) noexcept
{
    // Channel 0's samples first, then channel 1's.
    for (int ch = 0; ch < maxChannels; ++ch)
    {
        auto* noise = noiseBlock.getWritePointer (ch);
        for (int n = 0; n < numOversampled; ++n)
            noise[n] = noiseLevel * (2.0f * random.nextFloat() - 1.0f);
    }
}

void SV_SVF::processChunk (int start, int numSamples, bool hasAudio)
{
    const auto numOversampled = numSamples * osFactor;
    freqSmooth.process (numOversampled);
    resSmooth.process (numOversampled);
    modDepthSmooth.process (numSamples);
    scaleControlByDepth (modDepthSmooth, start, numSamples);

    if (! hasAudio)
        return;

    fillNoise (numOversampled);

    const auto driveDB = driveParam->getCurrentValue();
    driveGain.gain = driveDB > -100.0f ? juce::Decibels::decibelsToGain (driveDB, -1000.0f) : 0.0f;
    driveGain.smoothing.process (driveGain.gain, numOversampled);

    if (getNumAudioChannels() > 1)
        processSamples<2> (start, numSamples);
    else
        processSamples<1> (start, numSamples);
}

template <int NumChannels>
void SV_SVF::processSamples (int start, int numSamples) noexcept
{
    const auto factor = osFactor;
    const auto& input = getInputBuffer (audioPort);
    const auto* in0 = input.getReadPointer (0, start);
    const auto* in1 = NumChannels > 1 ? input.getReadPointer (1, start) : nullptr;
    const auto* noise0 = noiseBlock.getReadPointer (0);
    const auto* noise1 = noiseBlock.getReadPointer (1);
    const auto* controlValues = getControl().getReadPointer (0, start);
    const auto* cutoff = freqSmooth.getBuffer();
    const auto* kValues = resSmooth.getBuffer();
    const auto driveRamps = driveGain.smoothing.isRamping();
    const auto* driveRamp = driveGain.smoothing.getBuffer();
    const auto driveConstant = driveGain.smoothing.getCurrentValue();
    const auto bassBoost = bassBoostParam->load (std::memory_order_relaxed) >= 0.5f;

    std::array<float*, 3> out0 {}, out1 {};
    for (int port = 0; port < 3; ++port)
    {
        out0[(size_t) port] = getOutput (port).getWritePointer (0, start);
        if (NumChannels > 1)
            out1[(size_t) port] = getOutput (port).getWritePointer (1, start);
    }

    const LanedCascade upsampler (upsamplerDesign);
    const LanedCascade downsampler (downsamplerDesign);
    const LanedHighPass highPass (dcBlocker);
    const auto upsamplerGain = splat ((float) factor);

    Lanes upZ[8], downZ0[8], downZ1[8];
    for (size_t i = 0; i < 8; ++i)
    {
        upZ[i] = load (upsamplerState.data() + 4 * i);
        downZ0[i] = load (downsamplerState.data() + 4 * i);
        downZ1[i] = load (downsamplerState.data() + 32 + 4 * i);
    }
    auto hp0s1 = load (dcBlockerState.data()), hp0s2 = load (dcBlockerState.data() + 4);
    auto hp1s1 = load (dcBlockerState.data() + 8), hp1s2 = load (dcBlockerState.data() + 12);
    // The channels' stage states, packed (a mono input runs its channel twice).
    const auto states0 = toLanes (channelStates[0].s);
    const auto states1 = NumChannels > 1 ? toLanes (channelStates[1].s) : states0;
    auto sA = packA (states0, states1), sB = packB (states0, states1);

    Predictor predictor;
    auto lastCutoff = -1.0f, lastK = -1.0f;

    for (int m = 0; m < numSamples; ++m)
    {
        const auto octaves = fastExp2 (controlValues[m]);
        const auto hostSample = _mm_setr_ps (in0[m], NumChannels > 1 ? in1[m] : 0.0f, 0.0f, 0.0f);
        Lanes y0 = _mm_setzero_ps(), y1 = _mm_setzero_ps();

        for (int r = 0; r < factor; ++r)
        {
            const auto j = m * factor + r;

            // Up-sampled (zeros between the host samples), noise, drive.
            auto x = hostSample;
            if (factor > 1)
                x = mul (upsampler.tick (upZ, r == 0 ? hostSample : _mm_setzero_ps()), upsamplerGain);
            x = add (x, _mm_setr_ps (noise0[j], noise1[j], 0.0f, 0.0f));
            x = mul (x, splat (driveRamps ? driveRamp[j] : driveConstant));

            const auto fc = cutoff[j] * octaves;
            const auto k = kValues[j];
            if (fc != lastCutoff || k != lastK)
            {
                predictor.set (stageGain (fc, osSampleRate), k, bassBoost);
                lastCutoff = fc;
                lastK = k;
            }

            // (x0, x1, x0, x1) and the packed layout's (x0, x0, x0, x1) and (x0, x1, x1, x1).
            const auto xs = NumChannels > 1 ? _mm_movelh_ps (x, x) : broadcast<0> (x);
            predictor.predictPacked (sA, sB, _mm_shuffle_ps (xs, xs, _MM_SHUFFLE (1, 0, 0, 0)), _mm_shuffle_ps (xs, xs, _MM_SHUFFLE (1, 1, 1, 0)), y0, y1);
            solvePair (predictor, sA, sB, xs, y0, y1);
            sA = sub (add (y0, y0), sA);
            sB = sub (add (y1, y1), sB);

            if (factor > 1)
            {
                y0 = downsampler.tick (downZ0, y0);
                if (NumChannels > 1)
                    y1 = downsampler.tick (downZ1, y1);
            }
        }

        // Every factor-th filtered sample, through the high-pass; stages 2, 3
        // and 4 are the outputs: channel 0's the first three lanes of the
        // packed A, channel 1's the last two of B and the last of A.
        alignas (16) float a[4], b[4];
        _mm_store_ps (a, highPass.tick (hp0s1, hp0s2, y0));
        for (size_t port = 0; port < 3; ++port)
            out0[port][m] = a[port];
        if (NumChannels > 1)
        {
            _mm_store_ps (b, highPass.tick (hp1s1, hp1s2, y1));
            out1[0][m] = b[2];
            out1[1][m] = b[3];
            out1[2][m] = a[3];
        }
    }

    for (size_t i = 0; i < 8; ++i)
    {
        store (upsamplerState.data() + 4 * i, upZ[i]);
        store (downsamplerState.data() + 4 * i, downZ0[i]);
        store (downsamplerState.data() + 32 + 4 * i, downZ1[i]);
    }
    store (dcBlockerState.data(), hp0s1);
    store (dcBlockerState.data() + 4, hp0s2);
    store (dcBlockerState.data() + 8, hp1s1);
    store (dcBlockerState.data() + 12, hp1s2);
    channelStates[0].s = toArray (unpackChannel0 (sA, sB));
    if (NumChannels > 1)
        channelStates[1].s = toArray (unpackChannel1 (sA, sB));
}

template void SV_SVF::processSamples<1> (int, int) noexcept;
template void SV_SVF::processSamples<2> (int, int) noexcept;

FERROX_PROCESSOR_FACTORY (SV_SVF);
