/*
 * Derives a sub-octave from the block in place and adds the untouched input back at the end.
 * processAudio() saves a dry copy, low-passes and boosts the buffer, measures its envelope, flips
 * signs with a flip-flop per channel, multiplies by the envelope, then filters and scales the
 * result. Filter states, flip-flops and the smoothed gain carry over from block to block, so
 * blocks must arrive in order. prepare() must run first, as it sets up the filters, the follower
 * and the buffers.
 */
#include "Octaver.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/core/ProjectLinks.h>

namespace
{
constexpr float envelopeAttackMs = 0.1f;
constexpr float envelopeReleaseMs = 15.0f;
constexpr double octaveGainRampSeconds = 0.05;
constexpr float filterAScale = 0.33f;
constexpr float filteredGain = 4.0f;

// Butterworth section dampings 2 cos (theta) of the 4th and 8th order.
constexpr std::array<float, 2> fourthOrderDampings { 0.76536685f, 1.8477592f };
constexpr std::array<float, 4> eighthOrderDampings { 0.39018059f, 1.1111406f, 1.6629394f, 1.9615705f };

ParameterList createParameterLayout()
{
    using namespace ferrox::ParamUtils;
    ParameterList params;
    createOnOffParameter (params, true);
    createFreqParameter (params, { "tracking", 0 }, "Tracking", 300.0f, 1000.0f, 650.0f, 650.0f);
    createFreqParameter (params, { "cutoff", 0 }, "Cutoff", 500.0f, 2000.0f, 1000.0f, 2000.0f);
    createPercentParameter (params, { "mix", 0 }, "Mix", 0.75f);
    return params;
}
} // namespace

template <size_t numSections>
Octaver::LowPass<numSections>::LowPass (std::array<float, numSections> dampings)
{
    for (size_t i = 0; i < numSections; ++i)
    {
        sections[i].k = dampings[i];
        sections[i].resonance = 1.0f / dampings[i];
    }
}

template <size_t numSections>
void Octaver::LowPass<numSections>::prepare (const juce::dsp::ProcessSpec& spec)
{
    for (auto& section : sections)
        section.prepare (spec);
}

// Runs the sections in series, each over all channels before the next starts. The cutoff is
// applied once per call, so the coefficients stay constant within a block.
template <size_t numSections>
void Octaver::LowPass<numSections>::process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, float cutoffHz) noexcept
{
    for (auto& section : sections)
    {
        section.setCutoffFrequency (cutoffHz);
        const auto a1 = section.a1, a2 = section.a2, a3 = section.a3;
        for (int ch = 0; ch < numChannels; ++ch)
        {
            // The section's low-pass step with its states held in registers:
            // the samples written could otherwise alias them.
            auto s1 = section.ic1eq[(size_t) ch];
            auto s2 = section.ic2eq[(size_t) ch];
            auto* x = buffer.getWritePointer (ch);
            for (int n = 0; n < numSamples; ++n)
            {
                // One trapezoidal state-variable step, which keeps unity gain for a constant
                // input: with x = 1, s1 = 0 and s2 = 1, u and band are 0, low is 1, and both
                // states stay as they are.
                const auto u = x[n] - s2;
                const auto band = a1 * s1 + a2 * u;
                const auto low = s2 + a2 * s1 + a3 * u;
                s1 = 2.0f * band - s1;
                s2 = 2.0f * low - s2;
                x[n] = low;
            }
            // The states go back to the section so that the next block continues where this one
            // ended.
            section.ic1eq[(size_t) ch] = s1;
            section.ic2eq[(size_t) ch] = s2;
        }
    }
}

Octaver::Octaver (juce::UndoManager* undoManager)
    : BaseProcessor ("Octaver", createParameterLayout(), undoManager),
      inputFilterA (fourthOrderDampings),
      inputFilterB (eighthOrderDampings),
      outputFilter (fourthOrderDampings)
{
    auto& tree = getVTS();
    const auto lookUp = [&tree] (const char* id) { return dynamic_cast<ferrox::FloatParameter*> (tree.getParameter (id)); };
    trackingParam = lookUp ("tracking");
    cutoffParam = lookUp ("cutoff");
    mixParam = lookUp ("mix");
    jassert (trackingParam != nullptr && cutoffParam != nullptr && mixParam != nullptr);

    // The smoother's source is a linear gain kept in this class, not the "mix" parameter, whose
    // 0..1 value is not a gain.
    octaveGain.smoothing.attachParameter (&octaveGainTarget);

    uiOptions.backgroundColour = juce::Colour { 0xFF5C96AC };
    uiOptions.powerColour = juce::Colour { 0xFFD8D737 };
    uiOptions.description = "A sub-octave effect in the style of the classic analogue octave-down pedals.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
    uiOptions.infoLink = ferrox::projectWebPage;
}

Octaver::~Octaver() = default;

float Octaver::octaveGainFor (float mix) noexcept
{
    // A mix of 0.75 gives 12 dB, a gain of about 3.98. The smallest non-zero mixes already give
    // -24 dB, about 0.063, so the gain steps there rather than growing from 0; the smoother turns
    // that step into a ramp.
    return mix < 0.000001f ? 0.0f : juce::Decibels::decibelsToGain (48.0f * mix - 24.0f, -1000.0f);
}

void Octaver::prepare (double sampleRate, int samplesPerBlock)
{
    // Allocating for a full block here lets processAudio() resize these buffers without
    // allocating, as long as blocks are no longer than samplesPerBlock.
    dryBuffer.setSize (maxChannels, samplesPerBlock);
    envelopeBuffer.setSize (1, samplesPerBlock);

    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) samplesPerBlock, (juce::uint32) maxChannels };
    inputFilterA.prepare (spec);
    inputFilterB.prepare (spec);
    outputFilter.prepare (spec);

    envelopeFollower.prepare (sampleRate, samplesPerBlock);
    envelopeFollower.setParameters (envelopeAttackMs, envelopeReleaseMs);

    // The gain jumps to its last target; a new processor holds 0 and fades in.
    octaveGainTarget.store (octaveGain.gain, std::memory_order_relaxed);
    octaveGain.smoothing.setRampLengthSeconds (octaveGainRampSeconds);
    octaveGain.smoothing.prepare (sampleRate, samplesPerBlock);

    flipFlops.fill ({});
}

void Octaver::processAudio (juce::AudioBuffer<float>& buffer)
{
    jassert (buffer.getNumChannels() <= maxChannels);
    const auto numChannels = juce::jmin (buffer.getNumChannels(), maxChannels);
    const auto numSamples = buffer.getNumSamples();
    if (numChannels == 0)
        return;

    // The copy has to come first, because every later step overwrites the buffer.
    dryBuffer.setSize (numChannels, numSamples, false, false, true);
    for (int ch = 0; ch < numChannels; ++ch)
        dryBuffer.copyFrom (ch, 0, buffer, ch, 0, numSamples);

    const auto tracking = trackingParam->getCurrentValue();
    // With tracking at 650 Hz the first filter cuts at 214.5 Hz and the second at 650 Hz.
    inputFilterA.process (buffer, numChannels, numSamples, filterAScale * tracking);
    inputFilterB.process (buffer, numChannels, numSamples, tracking);
    // This gain comes before the follower and the crossing test, so it raises both. A filtered
    // sample needs to exceed only 0.000025 here to pass armLevel afterwards.
    for (int ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::multiply (buffer.getWritePointer (ch), filteredGain, numSamples);

    envelopeBuffer.setSize (1, numSamples, false, false, true);
    auto* envelope = envelopeBuffer.getWritePointer (0);
    // One envelope is made from all processed channels and later multiplies each of them.
    envelopeFollower.processBlock (ferrox::BlockView { buffer.getArrayOfWritePointers(), numChannels, numSamples }, envelope);

    // Every positive-going crossing toggles the sign: the pattern repeats every two cycles.
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& flipFlop = flipFlops[(size_t) ch];
        auto* x = buffer.getWritePointer (ch);
        for (int n = 0; n < numSamples; ++n)
        {
            // "armed" remembers whether the previous sample was above the level, across blocks
            // too, so a long positive stretch toggles only once. From rest, -0.2, 0.1, 0.3, -0.1,
            // 0.2 becomes 0.2, 0.1, 0.3, -0.1, -0.2: the toggle turns on at 0.1 and off at the
            // last 0.2.
            const auto above = x[n] > armLevel;
            if (above && ! flipFlop.armed)
                flipFlop.toggle = ! flipFlop.toggle;
            flipFlop.armed = above;
            x[n] = flipFlop.toggle ? x[n] : -x[n];
        }
        juce::FloatVectorOperations::multiply (x, envelope, numSamples);
    }

    outputFilter.process (buffer, numChannels, numSamples, cutoffParam->getCurrentValue());

    octaveGain.gain = octaveGainFor (mixParam->getCurrentValue());
    octaveGain.process (ferrox::BlockView { buffer.getArrayOfWritePointers(), numChannels, numSamples });

    // The dry signal is added after the gain stage, so "mix" changes only the sub-octave's level.
    for (int ch = 0; ch < numChannels; ++ch)
        buffer.addFrom (ch, 0, dryBuffer, ch, 0, numSamples);
}

FERROX_PROCESSOR_FACTORY (Octaver);
