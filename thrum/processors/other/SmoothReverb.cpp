/*
 * Runs a stereo reverb in an internal buffer and publishes that buffer on output slot 0 instead of
 * writing to the one passed in. processAudio copies the input, hands the copy to the mixer as the
 * dry signal, lets processSubBlock overwrite it with the wet signal in pieces of up to 32 samples,
 * then filters and mixes. The input level measured in each piece stretches the pre-delays for that
 * piece. prepare must come first because it allocates the core; without one, both process methods
 * withdraw the output slot and return. Bypassing clears the tail once, with tailCleared as the
 * marker.
 */
#include "SmoothReverb.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/core/ProjectLinks.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace
{
/** The seeds of the diffuser's and the network's line lengths. */
constexpr std::uint32_t diffuserLayoutSeed = 1u;
// The network has a generator of its own, so a change in how many numbers the diffuser draws
// leaves the network's layout alone.
constexpr std::uint32_t networkLayoutSeed = 2u;

constexpr float preDelay1Seconds = 0.043f;
constexpr float preDelay2Seconds = 0.077f;

// Damping of the two sections of a fourth-order Butterworth (Q 1.3065630 and 0.5411961).
constexpr float butterworth4K1 = 0.76536685f;
constexpr float butterworth4K2 = 1.8477591f;
// Damping 1 / Q of a single second-order Butterworth section (Q 0.7071). The low cut is one such
// section and falls at 12 dB per octave; the high cut has two sections and falls at 24.
constexpr float butterworth2K = 1.4142135f;

ParameterList createParameterLayout()
{
    using namespace ferrox::ParamUtils;
    ParameterList params;
    createOnOffParameter (params, true);
    // The skew puts 1500 ms at mid-travel.
    createTimeMsParameter (params, juce::ParameterID { "decay", 0 }, "Decay", juce::NormalisableRange<float> { 500.0f, 5000.0f, 0.0f, 0.46084541f }, 1500.0f);
    createPercentParameter (params, juce::ParameterID { "relax", 0 }, "Relax", 0.5f);
    createFreqParameter (params, juce::ParameterID { "low_cut", 0 }, "Low Cut", 20.0f, 2000.0f, 200.0f, 200.0f);
    createFreqParameter (params, juce::ParameterID { "high_cut", 0 }, "High Cut", 500.0f, 20000.0f, 8000.0f, 8000.0f);
    createPercentParameter (params, juce::ParameterID { "mix", 0 }, "Mix", 0.5f);
    return params;
}

// Clears the two integrator states per channel and leaves cutoff and damping alone, so the filter
// can go on without being set up again.
void zeroStates (ferrox::TPTStateVariableFilter<float>& filter)
{
    std::fill (filter.ic1eq.begin(), filter.ic1eq.end(), 0.0f);
    std::fill (filter.ic2eq.begin(), filter.ic2eq.end(), 0.0f);
}
} // namespace

SmoothReverb::SmoothReverb (juce::UndoManager* undoManager)
    : BaseProcessor ("Smooth Reverb", createParameterLayout(), undoManager)
{
    auto& tree = getVTS();
    decayParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("decay"));
    relaxParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("relax"));
    lowCutParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("low_cut"));
    highCutParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("high_cut"));
    mixParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("mix"));
    jassert (decayParam != nullptr && relaxParam != nullptr && lowCutParam != nullptr && highCutParam != nullptr && mixParam != nullptr);

    uiOptions.backgroundColour = juce::Colour { 0xFF8BBBD5 };
    uiOptions.powerColour = juce::Colour { 0xFFCC4514 };
    uiOptions.description = "A smooth reverb effect.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
    uiOptions.infoLink = ferrox::projectWebPage;

    // The two sections run in series and together form the fourth-order response. All lanes share
    // the damping; the cutoffs differ per lane and are set in prepare.
    preDelayFilter[0].k = Batch (butterworth4K1);
    preDelayFilter[1].k = Batch (butterworth4K2);

    lowCut.k = butterworth2K;
    highCut[0].k = butterworth4K1;
    highCut[1].k = butterworth4K2;
}

SmoothReverb::~SmoothReverb() = default;

// Close to tanh for moderate input: x = 1 gives 152839 / 200683, about 0.7616. The result is not
// bounded, since for large x it grows like x / 28; x = 10 already gives about 1.009.
float SmoothReverb::saturate (float x) noexcept
{
    const auto x2 = x * x;
    const auto x4 = x2 * x2;
    const auto x6 = x4 * x2;
    return x * (135135.0f + 17325.0f * x2 + 378.0f * x4 + x6) / (135135.0f + 62370.0f * x2 + 3150.0f * x4 + 28.0f * x6);
}

// With relax at 0 or silence at the input the stretch is exactly 1. Decay 5000 ms, relax 1 and
// level 1 give 3.5; decay 1500 ms, relax 0.5 and level 0.2 give about 1.056.
float SmoothReverb::preDelayStretch (float decayMs, float relax, float level) noexcept
{
    return 1.0f + relax * 2.5f * std::pow (decayMs / 5000.0f, 1.25f) * level;
}

void SmoothReverb::prepare (double sampleRate, int samplesPerBlock)
{
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) samplesPerBlock, 2 };

    preDelay1.prepare (spec);
    preDelay2.prepare (spec);
    // Lane 0 filters the first pre-delay and lane 1 the second; the other two lanes carry no
    // signal. load_aligned requires the 16-byte alignment.
    alignas (16) const float preDelayCutoffs[4] = { 3000.0f, 2000.0f, 0.0f, 0.0f };
    for (auto& section : preDelayFilter)
    {
        section.prepare (spec);
        section.setCutoffFrequency (Batch::load_aligned (preDelayCutoffs));
    }

    // Has to be set before setPreDelays, which converts seconds to samples with it.
    fs = (float) sampleRate;
    setPreDelays (1.0f);

    // A fresh, zeroed core. Its diffuser and network lengths are drawn from
    // fixed seeds: the layout decides the level a phrase gets (by a dB and
    // more between layouts), so every preparation, at every rate and after
    // every reload, draws the same one.
    core.reset();
    core = std::make_unique<ReverbCore>();
    std::mt19937 diffuserSeeds { diffuserLayoutSeed };
    core->diffuser.prepare (sampleRate, diffuserSeeds);
    core->diffuser.sizeMultipliers.fill (1.0f);
    std::mt19937 networkSeeds { networkLayoutSeed };
    core->fdn.prepare (sampleRate, networkSeeds);

    levelDetector.prepare (sampleRate, samplesPerBlock);
    levelDetector.setParameters (20.0f, 2000.0f);

    lowCut.prepare (spec);
    lowCut.setCutoffFrequency (lowCutParam->getCurrentValue());
    for (auto& section : highCut)
    {
        section.prepare (spec);
        section.setCutoffFrequency (highCutParam->getCurrentValue());
    }

    // The rule and the mix go in before the mixer's prepare, which jumps to
    // them: a freshly prepared reverb starts at its mix instead of ramping
    // from the mixer's own default.
    dryWet.setMixingRule (juce::dsp::DryWetMixingRule::sin3dB);
    dryWet.setWetMixProportion (juce::jlimit (0.0f, 1.0f, mixParam->getCurrentValue()));
    dryWet.prepare (spec);

    if (output.getNumChannels() != 2 || output.getNumSamples() != samplesPerBlock)
        output.setSize (2, samplesPerBlock);

    // Makes the next bypassed block clear the state once more.
    tailCleared = false;
}

void SmoothReverb::releaseMemory()
{
    preDelay1.releaseMemory();
    preDelay2.releaseMemory();
    core.reset();
    output.setSize (0, 0);
}

void SmoothReverb::setPreDelays (float stretch) noexcept
{
    // At 48 kHz and stretch 1 the delays are 2064 and 3696 samples. The level is not capped at 1,
    // so the stretch has no upper bound of its own and the limit keeps the delays within the
    // lines' capacity of 262144 samples.
    const auto limit = (float) maxPreDelaySamples;
    preDelay1.setDelay (juce::jlimit (0.0f, limit, preDelay1Seconds * fs * stretch));
    preDelay2.setDelay (juce::jlimit (0.0f, limit, preDelay2Seconds * fs * stretch));
}

void SmoothReverb::processAudio (juce::AudioBuffer<float>& buffer)
{
    // Without a core (after releaseMemory, before a new prepare) the input
    // passes as it is rather than touching freed memory.
    if (core == nullptr)
    {
        // An earlier block may have left the slot pointing at output, which releaseMemory has
        // emptied.
        outputBufferSlot (0) = nullptr;
        return;
    }

    tailCleared = false;

    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();

    // The last argument keeps the existing allocation when it is large enough, so blocks up to the
    // size given to prepare need no new memory on the audio thread.
    output.setSize (2, numSamples, false, false, true);
    output.copyFrom (0, 0, buffer, 0, 0, numSamples);
    // The modulo picks channel 1 of a stereo input and channel 0 of a mono one (1 % 1 = 0). It
    // also means the buffer needs at least one channel.
    output.copyFrom (1, 0, buffer, 1 % numChannels, 0, numSamples);

    dryWet.setWetMixProportion (juce::jlimit (0.0f, 1.0f, mixParam->getCurrentValue()));
    juce::dsp::AudioBlock<float> block { output };
    dryWet.pushDrySamples (block);

    auto* left = output.getWritePointer (0);
    auto* right = output.getWritePointer (1);
    for (int start = 0; start < numSamples; start += subBlockSize)
        processSubBlock (left + start, right + start, juce::jmin (subBlockSize, numSamples - start));

    // These cutoffs are refreshed once per block, unlike the decay and relax values, which are
    // read per sub-block.
    lowCut.setCutoffFrequency (lowCutParam->getCurrentValue());
    for (auto& section : highCut)
        section.setCutoffFrequency (highCutParam->getCurrentValue());

    for (int ch = 0; ch < 2; ++ch)
    {
        auto* x = output.getWritePointer (ch);
        for (int n = 0; n < numSamples; ++n)
        {
            auto y = lowCut.processSample (ch, x[n]).highpass;
            y = highCut[0].processSample (ch, y).lowpass;
            x[n] = highCut[1].processSample (ch, y).lowpass;
        }
    }

    // Comes after the cuts, so they shape only the wet signal and the dry input keeps its full
    // band.
    dryWet.mixWetSamples (block);
    outputBufferSlot (0) = &output;
}

void SmoothReverb::processSubBlock (float* left, float* right, int numSamples) noexcept
{
    // The detector runs over the whole piece before the main loop, because that loop overwrites
    // left and right in place. Only its last value is used. It follows the squared sum of both
    // channels, so two samples of 0.5 feed it 1, while equal samples of opposite sign feed it 0.
    float level = 0.0f;
    for (int n = 0; n < numSamples; ++n)
    {
        const auto sum = left[n] + right[n];
        level = levelDetector.processSample (sum * sum);
    }

    const auto decayMs = decayParam->getCurrentValue();
    setPreDelays (preDelayStretch (decayMs, relaxParam->getCurrentValue(), level));

    // The diffuser size grows more slowly than the decay: 500 ms gives about 2, 1500 ms about 4.5
    // and 5000 ms about 11.2.
    core->diffuser.setDelaySize (std::pow (0.005f * decayMs, 0.75f));
    auto& fdn = core->fdn;
    // The network delay is nearly proportional to the decay: 500 ms gives about 79, 1500 ms about
    // 226 and 5000 ms about 708.
    fdn.setDelayTime (std::pow (0.2f * decayMs, 0.95f));
    // Lows die away in 1.25 times the Decay time, the band above 750 Hz in half of it.
    fdn.setDecayTimes (1.25f * decayMs, 0.5f * decayMs, 750.0f);

    alignas (16) float lanes[4] = {};
    ferrox::Reverb::FDN<ferrox::Reverb::DefaultFDNConfig<float, 12>>::LineValues fdnInputs {};
    ferrox::Reverb::ChannelDiffuser::Frame diffuserInput {};

    for (int n = 0; n < numSamples; ++n)
    {
        // Both lines are read before this iteration's samples are pushed below, so the echoes hold
        // earlier input only. Each line uses just its channel 0, the first for left and the second
        // for right.
        lanes[0] = preDelay1.popSample (0);
        lanes[1] = preDelay2.popSample (0);
        // One batch filters both echoes in a single pass, each in its own lane with its own
        // cutoff.
        auto filtered = preDelayFilter[0].processSample (0, Batch::load_aligned (lanes)).lowpass;
        filtered = preDelayFilter[1].processSample (0, filtered).lowpass;
        filtered.store_aligned (lanes);
        const auto eL = lanes[0];
        const auto eR = lanes[1];

        const auto tL = saturate (left[n]);
        const auto tR = saturate (right[n]);
        preDelay1.pushSample (0, tL);
        preDelay2.pushSample (0, tR);

        // The first four diffuser channels take the left sample and the last four the right one.
        diffuserInput = { tL, tL, tL, tL, tR, tR, tR, tR };
        const auto& d = core->diffuser.processFrame (diffuserInput);

        fdnInputs[0] = 0.5f * eL;
        fdnInputs[1] = 0.5f * eR;
        fdnInputs[2] = tL;
        fdnInputs[3] = tR;
        for (size_t k = 0; k < 4; ++k)
        {
            fdnInputs[4 + k] = 0.25f * d[4 + k];
            fdnInputs[8 + k] = 0.25f * d[k];
        }
        fdn.processSample (fdnInputs);

        const auto& out = fdn.lineOutputs;
        // Even lines feed the left output and odd lines the right, which gives two different
        // signals from one network. The echo and one diffuser channel are added directly, so early
        // sound does not wait for the network's lines.
        left[n] = 0.45f * (out[0] + out[2] + out[4] + out[6] + out[8] + out[10]) + 0.2f * eL + 0.3f * d[0];
        right[n] = 0.45f * (out[1] + out[3] + out[5] + out[7] + out[9] + out[11]) + 0.2f * eR + 0.3f * d[1];
    }
}

// Zeroes every stage that holds past audio. A stage added to the signal path has to be cleared
// here too, or its remainder sounds after a bypass.
void SmoothReverb::clearTail() noexcept
{
    preDelay1.reset();
    preDelay2.reset();
    for (auto& section : preDelayFilter)
    {
        std::fill (section.ic1eq.begin(), section.ic1eq.end(), Batch (0.0f));
        std::fill (section.ic2eq.begin(), section.ic2eq.end(), Batch (0.0f));
    }
    levelDetector.reset();

    if (core != nullptr)
    {
        for (auto& stage : core->diffuser.stages)
            for (auto& ring : stage.rings)
                ring.fill (0.0f);
        for (auto& line : core->fdn.lines)
            line.fill (0.0f);
        // Clears the state of the loop's own filters, which would otherwise feed old signal back
        // into the emptied lines.
        core->fdn.config.reset();
    }

    zeroStates (lowCut);
    for (auto& section : highCut)
        zeroStates (section);
}

void SmoothReverb::processAudioBypassed (juce::AudioBuffer<float>& buffer)
{
    if (core == nullptr)
    {
        outputBufferSlot (0) = nullptr;
        return;
    }

    // Nothing may ring on when the reverb is switched back on.
    if (! tailCleared)
    {
        // The flag keeps this to the first bypassed block, as filling all the delay memory on each
        // block would be costly.
        clearTail();
        tailCleared = true;
    }

    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();
    output.setSize (numChannels, numSamples, false, false, true);
    for (int ch = 0; ch < numChannels; ++ch)
        output.copyFrom (ch, 0, buffer, ch, 0, numSamples);
    outputBufferSlot (0) = &output;
}

FERROX_PROCESSOR_FACTORY (SmoothReverb);
