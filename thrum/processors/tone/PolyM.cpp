/*
 * Splits audio into three filtered outputs in stages that hand over through shared row buffers.
 * prepare fixes the core rate and sizes those buffers. processChunk smooths the controls, raises
 * the input to the core rate, then runs computeControlTerms, advanceIntegrators and solveChannel
 * in that order. The first writes the gains of each core sample, the second steps the linear
 * filter and records its states and estimates, and the third refines those estimates into the
 * nonlinear result. Of these three only advanceIntegrators carries state from sample to sample, so
 * it alone must run strictly in time order.
 */
#include "PolyM.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>

#include <xsimd/xsimd.hpp>

#include <algorithm>
#include <type_traits>

namespace
{
// Sets how hard the saturators are driven: an input of 0.2 enters the core as 1. outputGain undoes
// it, so small signals keep their level.
constexpr float inputGain = 5.0f;
constexpr float outputGain = 1.0f / inputGain;
constexpr float minCutoffHz = 20.0f;
// Keeps the argument of rationalTan at or below pi * 0.075 = 0.236, far from the pole of the
// tangent at pi / 2.
constexpr float maxCutoffPerOversampledRate = 0.075f;
constexpr int maxSolvePasses = 25;
// In core units, so after outputGain it amounts to 2e-6 at the output.
constexpr float solveTolerance = 1.0e-5f;

using Batch = xsimd::batch<float, xsimd::sse2>;
constexpr int batchSize = (int) Batch::size;

/** The rational tangent on a float or on four lanes (the same operations in the same order). */
template <typename Value>
Value rationalTan (Value w) noexcept
{
    const auto w2 = w * w;
    const auto w4 = w2 * w2;
    const auto w6 = w4 * w2;
    return w * (135135.0f - 17325.0f * w2 + 378.0f * w4 - w6) / (135135.0f - 62370.0f * w2 + 3150.0f * w4 - 28.0f * w6);
}

/** fc < minCutoffHz ? minCutoffHz : jmin (fc, maxCutoff), on a float or on four lanes. */
inline float limitCutoff (float fc, float maxCutoff) noexcept
{
    return fc < minCutoffHz ? minCutoffHz : juce::jmin (fc, maxCutoff);
}

// The comparisons follow the order of the scalar version, so a sample gets the same limit whether
// it falls in a batch or in the scalar tail.
inline Batch limitCutoff (Batch fc, Batch maxCutoff) noexcept
{
    return xsimd::select (fc < Batch (minCutoffHz), Batch (minCutoffHz), xsimd::select (maxCutoff < fc, maxCutoff, fc));
}

// The ids here must match the strings the constructor binds its smoothers to.
ParameterList createParameterLayout()
{
    using namespace ferrox::ParamUtils;
    ParameterList params;
    createOnOffParameter (params, true);
    createFreqParameter (params, juce::ParameterID { "freq", 0 }, "Cutoff", 20.0f, 20000.0f, 2000.0f, 1000.0f);
    createPercentParameter (params, juce::ParameterID { "k1", 0 }, "Resonance", 0.5f);
    // dampingToK2 assumes this range of -12 to 12 dB; a value below -12 would give std::pow a
    // negative base and a NaN.
    createGainDBParameter (params, juce::ParameterID { "k2", 0 }, "Damping", -12.0f, 12.0f, 0.0f, -1000.0f);
    createBipolarPercentParameter (params, juce::ParameterID { "mod_depth", 0 }, "Mod.Depth", 0.5f);
    return params;
}

} // namespace

// The output ports are declared in the order of the oversampled buffers (high-pass, band-pass,
// low-pass), because processChunk uses one port number to index both.
PolyM::PolyM (juce::UndoManager* undoManager)
    : TwoInputFilter ("Poly-M",
                      createParameterLayout(),
                      PortType::Modulation,
                      PortTypeList { PortType::Audio, PortType::Audio, PortType::Audio },
                      { "Highpass Output", "Bandpass Output", "Lowpass Output" },
                      undoManager)
{
    k1Smoother.mapping = [] (float x) { return resonanceToK1 (x); };
    k2Smoother.mapping = [] (float x) { return dampingToK2 (x); };
    // Turns depth into octaves: at depth 1 a control value of 1 multiplies the cutoff by 2^4 = 16,
    // so 500 Hz becomes 8000 Hz before limiting.
    depthSmoother.mapping = [] (float d) { return 4.0f * d; };

    bindSmoother (cutoffSmoother, "freq", 0.001);
    bindSmoother (k1Smoother, "k1", 0.025);
    bindSmoother (k2Smoother, "k2", 0.025);
    bindSmoother (depthSmoother, "mod_depth", 0.025);

    // The depth only acts through a cable on the modulation input.
    enabledWhenConnected[controlPort] = juce::StringArray { "mod_depth" };

    // Dodger blue darkened by 0.1, white smoke.
    uiOptions.backgroundColour = juce::Colour { 0xff1b82e7 };
    uiOptions.powerColour = juce::Colour { 0xfff5f5f5 };
    uiOptions.description = "Emulation of a filter circuit borrowing from both the Oberheim SEM VCF and Polivoks VCF.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
}

// Both limits are inclusive: 48 kHz runs at 144 kHz and 96 kHz at 192 kHz, while 192 kHz stays as
// it is.
int PolyM::oversamplingFactorFor (double sampleRate) noexcept
{
    if (sampleRate <= 48000.0)
        return 3;
    if (sampleRate <= 96000.0)
        return 2;
    return 1;
}

// Gives 10800 Hz at 48 kHz and 14400 Hz at 96 kHz, so the top of the "Cutoff" range is out of
// reach there. computeControlTerms derives the same limit from fsOS; the two must stay in step.
float PolyM::maxCutoffFor (double sampleRate) noexcept
{
    return maxCutoffPerOversampledRate * (float) oversamplingFactorFor (sampleRate) * (float) sampleRate;
}

// k1 is the damping term of the linear filter, so more resonance means a smaller k1: 0 gives 1,
// 0.5 gives 0.575 and 1 gives 0.15. It stays above zero, which keeps the linear recurrence stable.
float PolyM::resonanceToK1 (float resonance) noexcept
{
    return 1.0f - 0.85f * resonance;
}

// The exponent puts the middle of the range at unity: 0 dB gives 0.25 + 3.75 * 0.5^2.32193 = 1,
// and the ends give 0.25 and 4. In the linear filter the resonant frequency scales with sqrt (k2),
// here 0.5 to 2 times the cutoff, and the low-pass gain at DC is 1 / k2.
float PolyM::dampingToK2 (float dampingDB) noexcept
{
    return 0.25f + 3.75f * std::pow ((dampingDB + 12.0f) / 24.0f, 2.32193f);
}

float PolyM::tanApprox (float w) noexcept
{
    return rationalTan (w);
}

void PolyM::prepare (double sampleRate, int samplesPerBlock)
{
    factor = oversamplingFactorFor (sampleRate);
    fsOS = (float) factor * (float) sampleRate;
    const auto oversampledBlock = samplesPerBlock * factor;

    // These three are read once per core sample, so they ramp at the oversampled rate; the depth
    // scales the control at the host rate.
    cutoffSmoother.prepare ((double) fsOS, oversampledBlock);
    k1Smoother.prepare ((double) fsOS, oversampledBlock);
    k2Smoother.prepare ((double) fsOS, oversampledBlock);
    depthSmoother.prepare (sampleRate, samplesPerBlock);

    upsampler.prepare ({ sampleRate, (juce::uint32) samplesPerBlock, (juce::uint32) maxChannels }, factor);
    // Six streams: three ports for each of two channels, matching the state numbers processChunk
    // hands out.
    downsampler.prepare ({ (double) fsOS, (juce::uint32) oversampledBlock, (juce::uint32) (3 * maxChannels) }, factor);

    prepareBuffers (samplesPerBlock);
    // Room for the solve's last group of lanes.
    const auto paddedBlock = (oversampledBlock + solveLanes - 1) / solveLanes * solveLanes;
    // The solve loads and stores whole groups of 16, so 100 host samples at 3x, which make 300
    // core samples, need rows of 304. Without the padding the last group would run past the end of
    // the row.
    for (auto& buffer : oversampled)
    {
        buffer.setSize (maxChannels, paddedBlock);
        buffer.clear();
    }
    controlTerms.setSize (numControlRows, paddedBlock);
    controlTerms.clear();
    solveStates.setSize (2 * maxChannels, paddedBlock);
    solveStates.clear();

    // The integrators carry on: only the sample period changes.
    for (auto& channel : channels)
        channel.T = 1.0f / fsOS;
}

void PolyM::processChunk (int start, int numSamples, bool hasAudio)
{
    const auto numOversampled = numSamples * factor;
    cutoffSmoother.process (numOversampled);
    k1Smoother.process (numOversampled);
    k2Smoother.process (numOversampled);
    depthSmoother.process (numSamples);

    // Must come before computeControlTerms, which reads the control already scaled to octaves.
    scaleControlByDepth (depthSmoother, start, numSamples);

    // By now the smoothers have advanced, so their ramps keep time through a stretch without
    // audio. The integrators hold their values meanwhile.
    if (! hasAudio)
        return;

    const auto& input = getInputBuffer (audioPort);
    const auto numChannels = getNumAudioChannels();

    std::array<float*, maxChannels> inputPointers {};
    for (int ch = 0; ch < numChannels; ++ch)
        inputPointers[(size_t) ch] = const_cast<float*> (input.getReadPointer (ch, start));

    const auto up = upsampler.process (ferrox::BlockView { inputPointers.data(), numChannels, numSamples });

    // The order is fixed: the integrators need the gains, and the solve needs the scaled input,
    // states and estimates that advanceIntegrators leaves behind.
    computeControlTerms (numSamples, getControl().getReadPointer (0, start));
    if (numChannels == 1)
        advanceIntegrators<1> (up, numOversampled);
    else
        advanceIntegrators<2> (up, numOversampled);
    for (int ch = 0; ch < numChannels; ++ch)
        solveChannel (ch, numOversampled);

    // Every port of every channel lowered at once: the six filters run side by side.
    std::array<const float*, 3 * maxChannels> streams {};
    std::array<float*, 3 * maxChannels> lowered {};
    std::array<int, 3 * maxChannels> states {};
    int numStreams = 0;
    for (int port = 0; port < 3; ++port)
        for (int ch = 0; ch < numChannels; ++ch)
        {
            streams[(size_t) numStreams] = oversampled[(size_t) port].getReadPointer (ch);
            lowered[(size_t) numStreams] = getOutput (port).getWritePointer (ch, start);
            // The number depends on channel and port alone, not on the stream count: mono uses 0,
            // 2 and 4, stereo 0 to 5. Each filter history thus stays with its own signal when the
            // channel count changes.
            states[(size_t) numStreams] = ch + 2 * port;
            ++numStreams;
        }
    downsampler.process (streams.data(), lowered.data(), states.data(), numStreams, numOversampled);

    for (int i = 0; i < numStreams; ++i)
        juce::FloatVectorOperations::multiply (lowered[(size_t) i], outputGain, numSamples);
}

namespace
{
/** What the linear solution takes from the controls alone, on a float or on four lanes. */
template <typename Value>
struct LinearTerms
{
    Value H, H2, I, bpFeedback, lpFeedback;
};

template <typename Value>
LinearTerms<Value> linearTerms (Value cutoff, Value octaveFactor, Value k1, Value k2, Value maxCutoff, Value T) noexcept
{
    // Limited after the modulation, so the product is what stays in range: 2000 Hz raised by 4
    // octaves is 32000 Hz and becomes 10800 Hz at a 48 kHz host rate.
    const auto fc = limitCutoff (cutoff * octaveFactor, maxCutoff);
    const Value H = rationalTan (juce::MathConstants<float>::pi * fc * T);
    const Value H2 = H * H;
    return { H, H2, 1.0f / (1.0f + k1 * H + k2 * H2), k1 + k2 * H, k2 * H2 };
}
} // namespace

void PolyM::computeControlTerms (int numSamples, const float* controlValues) noexcept
{
    const auto numOversampled = numSamples * factor;

    // One control value (and so one 2^m) serves factor consecutive core samples.
    auto* octaveFactors = controlTerms.getWritePointer (octaveRow);
    for (int hostIndex = 0, k = 0; hostIndex < numSamples; ++hostIndex)
    {
        const auto octaveFactor = fastExp2 (controlValues[hostIndex]);
        for (int sub = 0; sub < factor; ++sub, ++k)
            octaveFactors[k] = octaveFactor;
    }

    const auto* cutoff = cutoffSmoother.getBuffer();
    const auto* k1Values = k1Smoother.getBuffer();
    const auto* k2Values = k2Smoother.getBuffer();
    auto* gains = controlTerms.getWritePointer (gainRow);
    auto* squaredGains = controlTerms.getWritePointer (squaredGainRow);
    auto* denominators = controlTerms.getWritePointer (denominatorRow);
    auto* bpFeedbacks = controlTerms.getWritePointer (bpFeedbackRow);
    auto* lpFeedbacks = controlTerms.getWritePointer (lpFeedbackRow);
    auto* k1Row = controlTerms.getWritePointer (resonanceRow);
    auto* k2Row = controlTerms.getWritePointer (dampingRow);

    const auto maxCutoff = maxCutoffPerOversampledRate * fsOS;
    const auto T = channels[0].T;

    // Writes one column or four, depending on whether the terms are floats or batches, so both
    // loops below share the row layout.
    const auto store = [&] (int k, const auto& terms) noexcept
    {
        using Value = std::decay_t<decltype (terms.H)>;
        if constexpr (std::is_same_v<Value, float>)
        {
            gains[k] = terms.H;
            squaredGains[k] = terms.H2;
            denominators[k] = terms.I;
            bpFeedbacks[k] = terms.bpFeedback;
            lpFeedbacks[k] = terms.lpFeedback;
        }
        else
        {
            terms.H.store_unaligned (gains + k);
            terms.H2.store_unaligned (squaredGains + k);
            terms.I.store_unaligned (denominators + k);
            terms.bpFeedback.store_unaligned (bpFeedbacks + k);
            terms.lpFeedback.store_unaligned (lpFeedbacks + k);
        }
    };

    int k = 0;
    for (; k + batchSize <= numOversampled; k += batchSize)
    {
        const auto k1 = Batch::load_unaligned (k1Values + k);
        const auto k2 = Batch::load_unaligned (k2Values + k);
        // The solve reads k1 and k2 from these rows, not from the smoothers, because the rows are
        // zero-padded to whole groups.
        k1.store_unaligned (k1Row + k);
        k2.store_unaligned (k2Row + k);
        store (k, linearTerms (Batch::load_unaligned (cutoff + k), Batch::load_unaligned (octaveFactors + k), k1, k2, Batch (maxCutoff), Batch (T)));
    }
    // Takes the up to three samples left over when the count is not a multiple of four.
    for (; k < numOversampled; ++k)
    {
        k1Row[k] = k1Values[k];
        k2Row[k] = k2Values[k];
        store (k, linearTerms (cutoff[k], octaveFactors[k], k1Values[k], k2Values[k], maxCutoff, T));
    }

    // The solve's last group of lanes sees silence at rest, which settles in one pass.
    const auto numPadded = (numOversampled + solveLanes - 1) / solveLanes * solveLanes;
    for (int row = 0; row < numControlRows; ++row)
        std::fill (controlTerms.getWritePointer (row) + numOversampled, controlTerms.getWritePointer (row) + numPadded, 0.0f);
}

template <int numChannels>
void PolyM::advanceIntegrators (const ferrox::BlockView& up, int numSamples) noexcept
{
    const auto* gains = controlTerms.getReadPointer (gainRow);
    const auto* squaredGains = controlTerms.getReadPointer (squaredGainRow);
    const auto* denominators = controlTerms.getReadPointer (denominatorRow);
    const auto* bpFeedbacks = controlTerms.getReadPointer (bpFeedbackRow);
    const auto* lpFeedbacks = controlTerms.getReadPointer (lpFeedbackRow);
    const auto* k2Values = controlTerms.getReadPointer (dampingRow);

    constexpr auto lanes = (size_t) numChannels;
    std::array<const float*, lanes> in {};
    std::array<float*, lanes> xOut {}, bpOut {}, lpOut {}, s1Out {}, s2Out {};
    std::array<float, lanes> s1 {}, s2 {};
    for (size_t ch = 0; ch < lanes; ++ch)
    {
        in[ch] = up.getReadPointer ((int) ch);
        xOut[ch] = oversampled[0].getWritePointer ((int) ch); // the scaled input, until the solve writes the high-pass
        bpOut[ch] = oversampled[1].getWritePointer ((int) ch);
        lpOut[ch] = oversampled[2].getWritePointer ((int) ch);
        s1Out[ch] = solveStates.getWritePointer (s1Row ((int) ch));
        s2Out[ch] = solveStates.getWritePointer (s2Row ((int) ch));
        s1[ch] = channels[ch].s1;
        s2[ch] = channels[ch].s2;
    }

    // The integrators advance by the linear (trapezoidal) solution alone:
    // lp = s2 + H bp over the common denominator I; its last term holds the
    // low-pass state s2 (with s1 there the filter would not be the
    // state-variable filter it reduces to at small signals). The channels'
    // recurrences run side by side; each sample's linear solution is where
    // its nonlinear solve starts.
    for (int k = 0; k < numSamples; ++k)
    {
        const auto H = gains[k];
        const auto H2 = squaredGains[k];
        const auto I = denominators[k];
        const auto bpFeedback = bpFeedbacks[k];
        const auto lpFeedback = lpFeedbacks[k];
        const auto k2 = k2Values[k];
        for (size_t ch = 0; ch < lanes; ++ch)
        {
            const auto x = in[ch][k] * inputGain;
            // K is the high-pass value of the linear filter, and I * J below equals H times the
            // new band-pass, so neither needs the other's result.
            const auto K = (x - bpFeedback * s1[ch] - k2 * s2[ch]) * I;
            const auto J = H2 * x + H * s1[ch] - lpFeedback * s2[ch];

            xOut[ch][k] = x;
            // Saved before the update below: the solve needs the states this sample started from.
            s1Out[ch][k] = s1[ch];
            s2Out[ch][k] = s2[ch];
            bpOut[ch][k] = s1[ch] + H * K;
            lpOut[ch][k] = s2[ch] + I * J;

            // The trapezoidal step, new state = 2 * output - old state, written as an increment:
            // bp is s1 + H K, so 2 bp - s1 is s1 + 2 H K.
            s1[ch] += 2.0f * H * K;
            s2[ch] += 2.0f * I * J;
        }
    }

    const auto numPadded = (numSamples + solveLanes - 1) / solveLanes * solveLanes;
    for (size_t ch = 0; ch < lanes; ++ch)
    {
        auto& state = channels[ch];
        state.s1 = s1[ch];
        state.s2 = s2[ch];
        // An empty block would otherwise read index -1.
        if (numSamples > 0)
        {
            state.H = gains[numSamples - 1];
            state.H2 = squaredGains[numSamples - 1];
        }
        for (auto* row : { xOut[ch], bpOut[ch], lpOut[ch], s1Out[ch], s2Out[ch] })
            std::fill (row + numSamples, row + numPadded, 0.0f);
    }
}

// Refines one channel in place: each row is read as input or estimate and overwritten with the
// result, so advanceIntegrators must refill the rows before another solve.
void PolyM::solveChannel (int channel, int numSamples) noexcept
{
    auto* hpOut = oversampled[0].getWritePointer (channel); // holds the scaled input on entry
    auto* bpOut = oversampled[1].getWritePointer (channel);
    auto* lpOut = oversampled[2].getWritePointer (channel);
    const auto* gains = controlTerms.getReadPointer (gainRow);
    const auto* k1Values = controlTerms.getReadPointer (resonanceRow);
    const auto* k2Values = controlTerms.getReadPointer (dampingRow);
    const auto* s1Values = solveStates.getReadPointer (s1Row (channel));
    const auto* s2Values = solveStates.getReadPointer (s2Row (channel));

    const Batch one (1.0f), tolerance (solveTolerance);

    /** tanh (y) as q / sqrt (1 + q^2) with a polynomial q of y, on four lanes. */
    const auto saturateLanes = [&one] (Batch y) noexcept
    {
        const auto y2 = y * y;
        // q approximates sinh (y), and tanh = sinh / sqrt (1 + sinh^2). For y = 1, q is 1.1752 and
        // the result 0.7616.
        const auto q = y * (one + y2 * (Batch (0.16676994f) + y2 * (Batch (0.008181999f) + y2 * Batch (0.00024315329f))));
        return q / xsimd::sqrt (one + q * q);
    };

    // The solves of a block are independent of one another: groups of four
    // side by side, so one group's square roots and divisions wait for the
    // last ones while the others' fill the gaps.
    constexpr auto numGroups = (size_t) (solveLanes / batchSize);
    const auto numPadded = (numSamples + solveLanes - 1) / solveLanes * solveLanes;
    for (int k = 0; k < numPadded; k += solveLanes)
    {
        std::array<Batch, numGroups> x, H, s1, s2, k1, k2, bp, lp, hp;
        std::array<xsimd::batch_bool<float, xsimd::sse2>, numGroups> solving;
        for (size_t g = 0; g < numGroups; ++g)
        {
            const auto i = k + (int) g * batchSize;
            x[g] = Batch::load_unaligned (hpOut + i);
            H[g] = Batch::load_unaligned (gains + i);
            s1[g] = Batch::load_unaligned (s1Values + i);
            s2[g] = Batch::load_unaligned (s2Values + i);
            k1[g] = Batch::load_unaligned (k1Values + i);
            k2[g] = Batch::load_unaligned (k2Values + i);
            bp[g] = Batch::load_unaligned (bpOut + i);
            lp[g] = Batch::load_unaligned (lpOut + i);
            hp[g] = Batch (0.0f);
            solving[g] = one == one;
        }

        // Each lane runs the passes of its own sample and stops where that
        // sample would: a settled lane keeps the values of its last pass.
        for (int pass = 0; pass < maxSolvePasses; ++pass)
        {
            auto anySolving = false;
            for (size_t g = 0; g < numGroups; ++g)
            {
                const auto hpPass = x[g] - k1[g] * bp[g] - k2[g] * lp[g];
                const auto tanhBp = saturateLanes (bp[g]);
                // F1 is the error of the first integrator's equation, so bp - F1 below is simply
                // s1 + H tanh (hp). With x = 1, H = 0.1, k1 = k2 = 1 and zero states, bp goes from
                // 0.0901 to 0.0717 in the first pass.
                const auto F1 = bp[g] - H[g] * saturateLanes (hpPass) - s1[g];
                // Corrects lp for its own error and, through the slope 1 - tanh^2, for the step bp
                // is about to take. In the same example lp goes from 0.0090 to 0.0072, already
                // close to H tanh of the new bp.
                const auto dL = (tanhBp * tanhBp - one) * H[g] * F1 - (lp[g] - H[g] * tanhBp - s2[g]);
                hp[g] = xsimd::select (solving[g], hpPass, hp[g]);
                bp[g] = xsimd::select (solving[g], bp[g] - F1, bp[g]);
                lp[g] = xsimd::select (solving[g], lp[g] + dL, lp[g]);
                // Updated after the selects, so the pass that meets the tolerance still counts.
                // Both corrections must be small; a lane still solving after the last pass keeps
                // its latest values.
                solving[g] = solving[g] && ! (xsimd::max (xsimd::abs (F1), xsimd::abs (dL)) <= tolerance);
                anySolving = anySolving || xsimd::any (solving[g]);
            }
            // The passes go on until all 16 lanes have settled, so the slowest sample sets the
            // cost of its group.
            if (! anySolving)
                break;
        }

        for (size_t g = 0; g < numGroups; ++g)
        {
            const auto i = k + (int) g * batchSize;
            hp[g].store_unaligned (hpOut + i);
            bp[g].store_unaligned (bpOut + i);
            lp[g].store_unaligned (lpOut + i);
        }
    }
}

FERROX_PROCESSOR_FACTORY (PolyM);
