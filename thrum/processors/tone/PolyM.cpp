#include "PolyM.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>

#include <xsimd/xsimd.hpp>

namespace
{
constexpr float inputGain = 5.0f;
constexpr float outputGain = 1.0f / inputGain;
constexpr float minCutoffHz = 20.0f;
constexpr float maxCutoffPerOversampledRate = 0.075f;
constexpr int maxSolvePasses = 25;
constexpr float solveTolerance = 1.0e-5f;

ParameterList createParameterLayout()
{
    using namespace ferrox::ParamUtils;
    ParameterList params;
    createOnOffParameter (params, true);
    createFreqParameter (params, juce::ParameterID { "freq", 0 }, "Cutoff", 20.0f, 20000.0f, 2000.0f, 1000.0f);
    createPercentParameter (params, juce::ParameterID { "k1", 0 }, "Resonance", 0.5f);
    createGainDBParameter (params, juce::ParameterID { "k2", 0 }, "Damping", -12.0f, 12.0f, 0.0f, -1000.0f);
    createBipolarPercentParameter (params, juce::ParameterID { "mod_depth", 0 }, "Mod.Depth", 0.5f);
    return params;
}

} // namespace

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

int PolyM::oversamplingFactorFor (double sampleRate) noexcept
{
    if (sampleRate <= 48000.0)
        return 3;
    if (sampleRate <= 96000.0)
        return 2;
    return 1;
}

float PolyM::maxCutoffFor (double sampleRate) noexcept
{
    return maxCutoffPerOversampledRate * (float) oversamplingFactorFor (sampleRate) * (float) sampleRate;
}

float PolyM::resonanceToK1 (float resonance) noexcept
{
    return 1.0f - 0.85f * resonance;
}

float PolyM::dampingToK2 (float dampingDB) noexcept
{
    return 0.25f + 3.75f * std::pow ((dampingDB + 12.0f) / 24.0f, 2.32193f);
}

float PolyM::tanApprox (float w) noexcept
{
    const auto w2 = w * w;
    const auto w4 = w2 * w2;
    const auto w6 = w4 * w2;
    return w * (135135.0f - 17325.0f * w2 + 378.0f * w4 - w6) / (135135.0f - 62370.0f * w2 + 3150.0f * w4 - 28.0f * w6);
}

void PolyM::prepare (double sampleRate, int samplesPerBlock)
{
    factor = oversamplingFactorFor (sampleRate);
    fsOS = (float) factor * (float) sampleRate;
    const auto oversampledBlock = samplesPerBlock * factor;

    cutoffSmoother.prepare ((double) fsOS, oversampledBlock);
    k1Smoother.prepare ((double) fsOS, oversampledBlock);
    k2Smoother.prepare ((double) fsOS, oversampledBlock);
    depthSmoother.prepare (sampleRate, samplesPerBlock);

    upsampler.prepare ({ sampleRate, (juce::uint32) samplesPerBlock, (juce::uint32) maxChannels }, factor);
    downsampler.prepare ({ (double) fsOS, (juce::uint32) oversampledBlock, (juce::uint32) (3 * maxChannels) }, factor);

    prepareBuffers (samplesPerBlock);
    // Room for the solve's last group of lanes.
    const auto paddedBlock = (oversampledBlock + solveLanes - 1) / solveLanes * solveLanes;
    for (auto& buffer : oversampled)
    {
        buffer.setSize (maxChannels, paddedBlock);
        buffer.clear();
    }
    solveStart.setSize (numSolveRows, paddedBlock);
    solveStart.clear();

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

    scaleControlByDepth (depthSmoother, start, numSamples);

    if (! hasAudio)
        return;

    const auto& input = getInputBuffer (audioPort);
    const auto numChannels = getNumAudioChannels();

    std::array<float*, maxChannels> inputPointers {};
    for (int ch = 0; ch < numChannels; ++ch)
        inputPointers[(size_t) ch] = const_cast<float*> (input.getReadPointer (ch, start));

    const auto up = upsampler.process (ferrox::BlockView { inputPointers.data(), numChannels, numSamples });
    const auto* controlValues = getControl().getReadPointer (0, start);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* hp = oversampled[0].getWritePointer (ch);
        juce::FloatVectorOperations::multiply (hp, up.getReadPointer (ch), inputGain, numOversampled);
        processChannel (ch, numOversampled, controlValues);
    }

    // Every port of every channel lowered at once: the six filters run side by side.
    std::array<const float*, 3 * maxChannels> streams {};
    std::array<float*, 3 * maxChannels> outputs {};
    std::array<int, 3 * maxChannels> states {};
    int numStreams = 0;
    for (int port = 0; port < 3; ++port)
        for (int ch = 0; ch < numChannels; ++ch)
        {
            streams[(size_t) numStreams] = oversampled[(size_t) port].getReadPointer (ch);
            outputs[(size_t) numStreams] = getOutput (port).getWritePointer (ch, start);
            states[(size_t) numStreams] = ch + 2 * port;
            ++numStreams;
        }
    downsampler.process (streams.data(), outputs.data(), states.data(), numStreams, numOversampled);

    for (int i = 0; i < numStreams; ++i)
        juce::FloatVectorOperations::multiply (outputs[(size_t) i], outputGain, numSamples);
}

void PolyM::processChannel (int channel, int numSamples, const float* control) noexcept
{
    auto& state = channels[(size_t) channel];
    auto* hpOut = oversampled[0].getWritePointer (channel); // holds the scaled input on entry
    auto* bpOut = oversampled[1].getWritePointer (channel);
    auto* lpOut = oversampled[2].getWritePointer (channel);

    auto* gains = solveStart.getWritePointer (gainRow);
    auto* s1Values = solveStart.getWritePointer (s1Row);
    auto* s2Values = solveStart.getWritePointer (s2Row);

    const auto* cutoff = cutoffSmoother.getBuffer();
    const auto* k1Values = k1Smoother.getBuffer();
    const auto* k2Values = k2Smoother.getBuffer();
    const auto maxCutoff = maxCutoffPerOversampledRate * fsOS;

    // The integrators advance by the linear (trapezoidal) solution alone, so
    // the states of the whole block come first; the nonlinear solve of each
    // sample starts from that sample's linear solution and feeds nothing
    // back, so the solves of the block are independent of one another and
    // run several samples at a time below.
    // One control value (and so one 2^m) serves factor consecutive core samples.
    for (int hostIndex = 0, k = 0; k < numSamples; ++hostIndex)
    {
        const auto octaveFactor = fastExp2 (control[hostIndex]);
        for (int sub = 0; sub < factor; ++sub, ++k)
        {
            const auto x = hpOut[k];
            const auto k1 = k1Values[k];
            const auto k2 = k2Values[k];

            auto fc = cutoff[k] * octaveFactor;
            fc = fc < minCutoffHz ? minCutoffHz : juce::jmin (fc, maxCutoff);

            const auto H = tanApprox (juce::MathConstants<float>::pi * fc * state.T);
            const auto H2 = H * H;

            // lp = s2 + H bp over the common denominator; its last term holds
            // the low-pass state s2 (with s1 there the filter would not be the
            // state-variable filter it reduces to at small signals).
            const auto I = 1.0f / (1.0f + k1 * H + k2 * H2);
            const auto K = (x - (k1 + k2 * H) * state.s1 - k2 * state.s2) * I;
            const auto J = H2 * x + H * state.s1 - k2 * H2 * state.s2;

            gains[k] = H;
            s1Values[k] = state.s1;
            s2Values[k] = state.s2;
            bpOut[k] = state.s1 + H * K;
            lpOut[k] = state.s2 + I * J;

            state.s1 += 2.0f * H * K;
            state.s2 += 2.0f * I * J;
            state.H = H;
            state.H2 = H2;
        }
    }

    // The last group of lanes is filled up with silence at rest, which settles in one pass.
    const auto numPadded = (numSamples + solveLanes - 1) / solveLanes * solveLanes;
    for (int k = numSamples; k < numPadded; ++k)
        hpOut[k] = bpOut[k] = lpOut[k] = gains[k] = s1Values[k] = s2Values[k] = 0.0f;

    using Batch = xsimd::batch<float, xsimd::sse2>;
    const Batch one (1.0f), tolerance (solveTolerance);

    /** tanh (y) as q / sqrt (1 + q^2) with a polynomial q of y, on four lanes. */
    const auto saturateLanes = [&one] (Batch y) noexcept
    {
        const auto y2 = y * y;
        const auto q = y * (one + y2 * (Batch (0.16676994f) + y2 * (Batch (0.008181999f) + y2 * Batch (0.00024315329f))));
        return q / xsimd::sqrt (one + q * q);
    };

    // Two groups of four side by side: one group's square roots and
    // divisions wait for the last ones, the other's fill the gaps.
    constexpr int numGroups = solveLanes / (int) Batch::size;
    for (int k = 0; k < numPadded; k += solveLanes)
    {
        std::array<Batch, numGroups> x, H, s1, s2, k1, k2, bp, lp, hp;
        std::array<xsimd::batch_bool<float, xsimd::sse2>, numGroups> solving;
        for (int g = 0; g < numGroups; ++g)
        {
            const auto i = k + g * (int) Batch::size;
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
            for (int g = 0; g < numGroups; ++g)
            {
                const auto hpPass = x[g] - k1[g] * bp[g] - k2[g] * lp[g];
                const auto tanhBp = saturateLanes (bp[g]);
                const auto F1 = bp[g] - H[g] * saturateLanes (hpPass) - s1[g];
                const auto dL = (tanhBp * tanhBp - one) * H[g] * F1 - (lp[g] - H[g] * tanhBp - s2[g]);
                hp[g] = xsimd::select (solving[g], hpPass, hp[g]);
                bp[g] = xsimd::select (solving[g], bp[g] - F1, bp[g]);
                lp[g] = xsimd::select (solving[g], lp[g] + dL, lp[g]);
                solving[g] = solving[g] && ! (xsimd::max (xsimd::abs (F1), xsimd::abs (dL)) <= tolerance);
                anySolving = anySolving || xsimd::any (solving[g]);
            }
            if (! anySolving)
                break;
        }

        for (int g = 0; g < numGroups; ++g)
        {
            const auto i = k + g * (int) Batch::size;
            hp[g].store_unaligned (hpOut + i);
            bp[g].store_unaligned (bpOut + i);
            lp[g].store_unaligned (lpOut + i);
        }
    }
}

FERROX_PROCESSOR_FACTORY (PolyM);
