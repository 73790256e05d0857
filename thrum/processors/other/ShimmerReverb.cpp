/*
 * Builds a reverb tail from one feedback delay network per channel and mixes it with the dry
 * input. The constructor declares the parameters and ties shift, size and decay to smoothers,
 * while the mix is read directly. The networks exist from prepare until releaseMemory, and
 * processAudio has no effect outside that span. Inside processAudio the smoothers run once for the
 * whole block, then each stretch of up to 32 samples takes its delay, decay and pitch ratio from
 * its first smoothed values. The dry copy is taken before the buffer is overwritten and blended
 * back last.
 */
#include "ShimmerReverb.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/core/ProjectLinks.h>

#include <cmath>
#include <random>

namespace
{
/** The seeds of the two networks' line lengths. */
constexpr std::array<std::uint32_t, 2> layoutSeeds { 1u, 2u };

ParameterList createParameterLayout()
{
    using namespace ferrox::ParamUtils;
    ParameterList params;
    createOnOffParameter (params, true);
    createShiftParameter (
        params,
        "shift",
        juce::NormalisableRange<float> { -12.0f, 12.0f },
        -12.0f,
        [] (float value) { return juce::String (value, 2); },
        [] (const juce::String& text) { return ferrox::ParamUtils::parseFloatText (text); });
    createPercentParameter (params, juce::ParameterID { "size", 0 }, "Size", 1.0f);
    createPercentParameter (params, juce::ParameterID { "feedback", 0 }, "Decay", 1.0f);
    createPercentParameter (params, juce::ParameterID { "mix", 0 }, "Mix", 0.5f);
    return params;
}
} // namespace

ShimmerReverb::ShimmerReverb (juce::UndoManager* undoManager)
    : BaseProcessor ("Shimmer Reverb", createParameterLayout(), undoManager)
{
    // A dynamic_cast gives null for a missing ID or another parameter type, so the IDs must match
    // createParameterLayout; the assertion reports a mismatch in debug builds only. Mix alone is
    // kept in a member, because the smoothers take over the other three.
    auto& tree = getVTS();
    auto* shiftParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("shift"));
    auto* sizeParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("size"));
    auto* decayParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("feedback"));
    mixParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("mix"));
    jassert (shiftParam != nullptr && sizeParam != nullptr && decayParam != nullptr && mixParam != nullptr);

    // 0xFFE9967A with each of red, green and blue divided by 1.2.
    uiOptions.backgroundColour = juce::Colour { 0xFFD3D3D3 };
    uiOptions.powerColour = juce::Colour { 0xFFC27D65 };
    uiOptions.description = "A pitch-shifting reverb effect.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
    uiOptions.infoLink = ferrox::projectWebPage;

    // The mappings turn the 0 to 1 parameters into milliseconds, so the buffers processAudio reads
    // already hold times. Both results stay above zero, which a multiplicative ramp needs because
    // it moves by ratios. Shift has no mapping and ramps in semitones.
    sizeSmoother.mapping = [] (float x) { return sizeToDelayMs (x); };
    decaySmoother.mapping = [] (float x) { return decayToT60Ms (x); };
    shiftSmoother.attachParameter (shiftParam);
    sizeSmoother.attachParameter (sizeParam);
    decaySmoother.attachParameter (decayParam);
}

ShimmerReverb::~ShimmerReverb() = default;

float ShimmerReverb::sizeToDelayMs (float size) noexcept
{
    // Size 0 gives 50 ms, 0.5 about 112 ms and 1 gives 250 ms: equal steps of the control multiply
    // the delay by equal factors.
    return 50.0f * std::pow (5.0f, size);
}

float ShimmerReverb::decayToT60Ms (float decay) noexcept
{
    // Decay 0 gives 1 s, 0.5 about 3.16 s and 1 gives 10 s.
    return 1000.0f * std::pow (10.0f, decay);
}

void ShimmerReverb::ShimmerFDNConfig::prepare (double sampleRate)
{
    pitchShifter.prepare (sampleRate);
    highPass.reset();
    lowPass.reset();
    lowPass.setCorner (6000.0f, (float) sampleRate);
    highPass.setCorner (50.0f, (float) sampleRate);
    // This override replaces the base version, so the base has to be called explicitly;
    // delayLineFilters, the last step of processLines, belongs to it.
    DefaultFDNConfig::prepare (sampleRate);
}

void ShimmerReverb::ShimmerFDNConfig::reset()
{
    pitchShifter.reset();
    lowPass.reset();
    highPass.reset();
    DefaultFDNConfig::reset();
}

void ShimmerReverb::prepare (double sampleRate, int samplesPerBlock)
{
    shiftSmoother.setRampLengthSeconds (0.05);
    shiftSmoother.prepare (sampleRate, samplesPerBlock);
    sizeSmoother.setRampLengthSeconds (0.2);
    sizeSmoother.prepare (sampleRate, samplesPerBlock);
    decaySmoother.setRampLengthSeconds (0.05);
    decaySmoother.prepare (sampleRate, samplesPerBlock);

    // A fresh, zeroed pair. Its line lengths are drawn from fixed seeds, one
    // sequence per channel: the layout decides the level a phrase gets (by
    // 2 dB and more between layouts), so every preparation, at every rate,
    // after every reload, draws the same one.
    networks.reset();
    // The reset above frees the old pair first, so a repeated prepare does not hold two pairs in
    // memory at once.
    networks = std::make_unique<std::array<Network, 2>>();
    for (size_t ch = 0; ch < networks->size(); ++ch)
    {
        // Each channel restarts its own generator from its own seed, so left and right draw
        // different sequences.
        std::mt19937 seeds { layoutSeeds[ch] };
        (*networks)[ch].prepare (sampleRate, seeds);
    }

    // Before the mixer's prepare, which jumps to them (no ramp from the mixer's default).
    dryWet.setMixingRule (juce::dsp::DryWetMixingRule::sin3dB);
    dryWet.setWetMixProportion (juce::jlimit (0.0f, 1.0f, mixParam->getCurrentValue()));
    dryWet.prepare ({ sampleRate, (juce::uint32) samplesPerBlock, 2 });
}

void ShimmerReverb::releaseMemory()
{
    // Nothing here locks, so this must not run while processAudio is using the pair.
    networks.reset();
}

void ShimmerReverb::processAudio (juce::AudioBuffer<float>& buffer)
{
    // Without networks (after releaseMemory, before a new prepare) the input
    // passes as it is rather than touching freed memory.
    if (networks == nullptr)
        return;

    const auto numSamples = buffer.getNumSamples();
    // A mono buffer runs the first network only; channels beyond the second are left as they came.
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());

    shiftSmoother.process (numSamples);
    sizeSmoother.process (numSamples);
    decaySmoother.process (numSamples);
    const auto* shift = shiftSmoother.getBuffer();
    const auto* sizeMs = sizeSmoother.getBuffer();
    const auto* decayMs = decaySmoother.getBuffer();

    auto block = juce::dsp::AudioBlock<float> { buffer }.getSubsetChannelBlock (0, (size_t) numChannels);
    dryWet.setWetMixProportion (juce::jlimit (0.0f, 1.0f, mixParam->getCurrentValue()));
    dryWet.pushDrySamples (block);

    Network::LineValues inputs {};
    for (int start = 0; start < numSamples; start += subBlockSize)
    {
        // The last stretch may be shorter: 100 samples run as 32, 32, 32 and 4.
        const auto length = juce::jmin (subBlockSize, numSamples - start);
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto& network = (*networks)[(size_t) ch];
            network.setDelayTime (sizeMs[start]);
            // The band above 800 Hz dies away in three quarters of the Decay time.
            network.setDecayTimes (decayMs[start], 0.75f * decayMs[start], 800.0f);
            // Semitones become a frequency ratio: -12 gives 0.5, 0 gives 1 and 7 gives about
            // 1.498.
            network.config.pitchShifter.setRatio (std::exp2 (shift[start] / 12.0f));

            auto* x = buffer.getWritePointer (ch, start);
            for (int n = 0; n < length; ++n)
            {
                // All twelve lines receive the same input sample.
                inputs.fill (x[n]);
                network.processSample (inputs);

                float sum = 0.0f;
                for (const auto value : network.lineOutputs)
                    sum += value;
                // Dividing by the number of lines makes the wet sample their average, so the sum
                // of twelve does not raise the level twelvefold.
                x[n] = sum / 12.0f;
            }
        }
    }

    dryWet.mixWetSamples (block);
}

FERROX_PROCESSOR_FACTORY (ShimmerReverb);
