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

/** True when at least one lane of |a - b| is at most the refinement tolerance. */
inline bool anyLaneSettled (Lanes next, Lanes y) noexcept
{
    const auto change = _mm_andnot_ps (splat (-0.0f), sub (next, y));
    return _mm_movemask_ps (_mm_cmple_ps (change, splat (SV_SVF::refinementTolerance))) != 0;
}

inline bool allFinite (Lanes y) noexcept
{
    // y - y is 0 for a finite value and NaN for an infinite or NaN one.
    return _mm_movemask_ps (_mm_cmpeq_ps (sub (y, y), _mm_setzero_ps())) == 0xf;
}

inline Lanes select (bool condition, Lanes ifTrue, Lanes ifFalse) noexcept
{
    const auto mask = _mm_castsi128_ps (_mm_set1_epi32 (condition ? -1 : 0));
    return _mm_or_ps (_mm_and_ps (mask, ifTrue), _mm_andnot_ps (mask, ifFalse));
}

/** The linear predictor and the refinement's constants for one stage gain and feedback, shared by the channels. */
struct Predictor
{
    Lanes B, A1, A2, A3, A4; // times g / den
    Lanes g, twoK;
    bool bassBoost = false;

    void set (float gain, float k, bool withBassBoost) noexcept
    {
        const auto G = 1.0f + gain;
        const auto G2 = G * G;
        const auto g2 = gain * gain;
        const auto inverseDen = 1.0f / (G2 * G2 + k * g2 * g2);
        const auto E = -3.0f * (g2 + gain) - 1.0f - g2 * gain * (k + 1.0f);

        B = _mm_setr_ps (G2 * G, gain * G2, g2 * G, g2 * gain);
        A1 = _mm_setr_ps (E, G2, gain * G, g2);
        A2 = _mm_setr_ps (-k * g2, E, G2, gain * G);
        A3 = _mm_setr_ps (-k * gain * G, -k * g2, E, G2);
        A4 = _mm_setr_ps (-k * G2, -k * gain * G, -k * g2, E);
        if (withBassBoost)
            B = mul (B, splat (k - 1.0f));

        // Every entry divided by den and times g, once here rather than per sample.
        const auto scale = splat (gain * inverseDen);
        B = mul (B, scale);
        A1 = mul (A1, scale);
        A2 = mul (A2, scale);
        A3 = mul (A3, scale);
        A4 = mul (A4, scale);
        g = splat (gain);
        twoK = splat (2.0f * k);
        bassBoost = withBassBoost;
    }

    /** The linear cascade's zero-delay estimate of the stage outputs. */
    [[nodiscard]] Lanes predict (Lanes s, Lanes x) const noexcept
    {
        const auto sum = add (add (add (mul (B, x), mul (A1, broadcast<0> (s))), add (mul (A2, broadcast<1> (s)), mul (A3, broadcast<2> (s)))),
                              mul (A4, broadcast<3> (s)));
        return add (s, sum);
    }

    /**
        One refinement pass from the estimate y (x broadcast): returns v, the
        new estimate being s + v. Written for a short dependency chain: each
        pass waits for the last, and the chain through the passes is what a
        sample costs.
    */
    [[nodiscard]] Lanes refine (Lanes y, Lanes x) const noexcept
    {
        // The feedback saturates half the last stage (less the input with
        // bass boost): p = h/2 (1 + 0.18342824 (h/2)^2), fb = p / sqrt (1 + p^2).
        const auto h = sub (broadcast<3> (y), bassBoost ? x : _mm_setzero_ps());
        const auto p = mul (mul (splat (0.5f), h), add (splat (1.0f), mul (splat (0.25f * 0.18342824f), mul (h, h))));
        const auto a = add (splat (1.0f), mul (p, p));
        const auto r0 = _mm_rsqrt_ps (a);
        // 2 k fb = 2 k p r0 (1.5 - a r0^2 / 2): the estimate r0 and one Newton-Raphson step.
        const auto twoKfb = mul (mul (mul (twoK, p), r0), sub (splat (1.5f), mul (mul (splat (0.5f), a), mul (r0, r0))));

        // (x, y1, y2, y3) - y, less 2 k fb in the first lane.
        const auto previous = _mm_move_ss (_mm_shuffle_ps (y, y, _MM_SHUFFLE (2, 1, 0, 0)), x);
        const auto R = _mm_sub_ss (sub (previous, y), twoKfb);

        // tanh as sinh / sqrt (1 + sinh^2), sinh by an odd polynomial
        // q = R (1 + c1 R^2 + R^4 (c2 + c3 R^2)).
        const auto R2 = mul (R, R);
        const auto R4 = mul (R2, R2);
        const auto poly = add (add (splat (1.0f), mul (splat (0.16676994f), R2)), mul (R4, add (splat (0.008181999f), mul (splat (0.00024315329f), R2))));
        const auto q = mul (R, poly);
        const auto aq = add (splat (1.0f), mul (q, q));
        const auto rq = _mm_rsqrt_ps (aq);
        const auto step = sub (splat (1.5f), mul (mul (splat (0.5f), aq), mul (rq, rq)));
        const auto qr = mul (q, rq);
        const auto t = mul (qr, step);
        const auto gt = mul (mul (g, qr), step);
        const auto tR = mul (mul (qr, R), step);

        // g (t + (1 - t^2) R) as (g t + g R) - (g t) (t R).
        return sub (add (gt, mul (g, R)), mul (gt, tR));
    }

    /** One sample of one channel: estimate, refinement and state update; returns the stage outputs. */
    Lanes process (Lanes& s, float xValue, int* passesTaken = nullptr) const noexcept
    {
        const auto x = splat (xValue);
        auto y = predict (s, x);
        auto v = sub (y, s);
        int passes = 0;
        while (passes < SV_SVF::maxRefinementPasses)
        {
            ++passes;
            v = refine (y, x);
            const auto next = add (s, v);
            const auto settled = anyLaneSettled (next, y);
            y = next;
            if (settled)
                break;
        }
        if (passesTaken != nullptr)
            *passesTaken = passes;

        if (! allFinite (y))
        {
            // A non-finite value would otherwise stay in the states for good.
            s = _mm_setzero_ps();
            return s;
        }
        s = add (s, mul (splat (2.0f), v));
        return y;
    }

    /**
        One sample of two channels, refined side by side: each channel stops
        refining where it would alone, so the results are those of two
        process() calls.
    */
    void processPair (Lanes& s0, Lanes& s1, float x0Value, float x1Value, Lanes& y0, Lanes& y1) const noexcept
    {
        const auto x0 = splat (x0Value);
        const auto x1 = splat (x1Value);
        // Both channels refine until both have settled; a channel's result is
        // latched at the pass where it settled, off the chain of passes.
        auto run0 = predict (s0, x0);
        auto run1 = predict (s1, x1);
        auto v0 = sub (run0, s0);
        auto v1 = sub (run1, s1);
        y0 = run0;
        y1 = run1;
        auto active0 = true, active1 = true;
        const auto pass = [&]
        {
            const auto w0 = refine (run0, x0);
            const auto w1 = refine (run1, x1);
            const auto next0 = add (s0, w0);
            const auto next1 = add (s1, w1);
            const auto settled0 = anyLaneSettled (next0, run0);
            const auto settled1 = anyLaneSettled (next1, run1);
            v0 = select (active0, w0, v0);
            y0 = select (active0, next0, y0);
            v1 = select (active1, w1, v1);
            y1 = select (active1, next1, y1);
            run0 = next0;
            run1 = next1;
            active0 = active0 & ! settled0;
            active1 = active1 & ! settled1;
        };

        // Two passes always (most samples need them; a channel that settled
        // in the first keeps its first result), more while either refines.
        pass();
        pass();
        for (int passes = 2; (active0 | active1) && passes < SV_SVF::maxRefinementPasses; ++passes)
            pass();

        if (allFinite (y0))
            s0 = add (s0, mul (splat (2.0f), v0));
        else
            y0 = s0 = _mm_setzero_ps();
        if (allFinite (y1))
            s1 = add (s1, mul (splat (2.0f), v1));
        else
            y1 = s1 = _mm_setzero_ps();
    }
};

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
    return toArray (predictor.refine (toLanes (y), splat (x)));
}

Eigen::Array4f SV_SVF::Stages::process (float x, float g, float k, bool bassBoost, int* passesTaken) noexcept
{
    Predictor predictor;
    predictor.set (g, k, bassBoost);
    auto state = toLanes (s);
    const auto y = predictor.process (state, x, passesTaken);
    s = toArray (state);
    return toArray (y);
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
    auto s0 = toLanes (channelStates[0].s);
    auto s1 = toLanes (channelStates[1].s);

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

            alignas (16) float xs[4];
            _mm_store_ps (xs, x);
            if (NumChannels > 1)
                predictor.processPair (s0, s1, xs[0], xs[1], y0, y1);
            else
                y0 = predictor.process (s0, xs[0]);

            if (factor > 1)
            {
                y0 = downsampler.tick (downZ0, y0);
                if (NumChannels > 1)
                    y1 = downsampler.tick (downZ1, y1);
            }
        }

        // Every factor-th filtered sample, through the high-pass; stages 2, 3
        // and 4 are the outputs.
        alignas (16) float h[4];
        _mm_store_ps (h, highPass.tick (hp0s1, hp0s2, y0));
        for (size_t port = 0; port < 3; ++port)
            out0[port][m] = h[port + 1];
        if (NumChannels > 1)
        {
            _mm_store_ps (h, highPass.tick (hp1s1, hp1s2, y1));
            for (size_t port = 0; port < 3; ++port)
                out1[port][m] = h[port + 1];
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
    channelStates[0].s = toArray (s0);
    channelStates[1].s = toArray (s1);
}

template void SV_SVF::processSamples<1> (int, int) noexcept;
template void SV_SVF::processSamples<2> (int, int) noexcept;

FERROX_PROCESSOR_FACTORY (SV_SVF);
