/*
 * Drives a simulated tube stage with a smoothed gain, then trims and high-passes the result, on at
 * most two channels. The gain sits ahead of the nonlinear circuit and so sets how hard it
 * distorts, while the fixed trim behind it only sets the level. Both channels follow one color
 * ramp, but each has its own circuit and filter state. prepare ends by running processAudio on
 * silence, so the smoothers, circuits and filter must be ready by then.
 */
#include "StingerFuzz.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/core/ProjectLinks.h>
#include <thrum/processors/common/CanuckLNF.h>
#include <thrum/processors/common/WarmUp.h>

namespace
{
ParameterList createParameterLayout()
{
    using namespace ferrox::ParamUtils;
    ParameterList params;
    createOnOffParameter (params, true);
    createPercentParameter (params, juce::ParameterID { "drive", 0 }, "Drive", 0.5f);
    createPercentParameter (params, juce::ParameterID { "color", 0 }, "Color", 0.5f);
    return params;
}

// At -100 dB or below the result is exactly 0. Drive from 0 to 1 stays far above that: 0 gives -9
// dB or about 0.355, 0.5 gives 0 dB or 1, and 1 gives +9 dB or about 2.82.
float decibelsToGain (float dB) noexcept { return dB > -100.0f ? std::pow (10.0f, 0.05f * dB) : 0.0f; }

constexpr double rampSeconds = 0.05;
} // namespace

StingerFuzz::StingerFuzz (juce::UndoManager* undoManager)
    : BaseProcessor ("Derivuv Ovud", createParameterLayout(), undoManager)
{
    driveParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("drive"));
    auto* colorParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("color"));
    jassert (driveParam != nullptr && colorParam != nullptr);

    color.setRampLengthSeconds (rampSeconds);
    color.attachParameter (colorParam);
    inputGain.smoothing.setRampLengthSeconds (rampSeconds);

    uiOptions.backgroundColour = juce::Colour (0xff9c9881);
    uiOptions.powerColour = juce::Colour (0xffb80000);
    uiOptions.description = "Virtual analog emulation of the fuzz circuit from the Garnet B.T.O. Bass 260 Amplifier.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
    uiOptions.infoLink = ferrox::projectWebPage;
}

void StingerFuzz::prepare (double sampleRate, int samplesPerBlock)
{
    // Sized for the warm-up's passes as well as the host's blocks.
    const auto passLength = ferrox::processors::warmUpPassLength (samplesPerBlock);
    // processAudio also runs on the warm-up's passes, so the ramp buffers must hold the longer of
    // the two lengths.
    const auto maxBlock = juce::jmax (samplesPerBlock, passLength);

    color.prepare (sampleRate, maxBlock);
    color.setRampLengthSeconds (rampSeconds);
    inputGain.smoothing.prepare (sampleRate, maxBlock);
    inputGain.smoothing.setRampLengthSeconds (rampSeconds);

    const auto fs = (float) sampleRate;
    // Both channels' circuits are set up together and share their operating point: one settle serves them.
    circuits[0].prepare (sampleRate);
    ferrox::wdft::prepareLike (circuits[1], circuits[0], sampleRate);

    // The states are kept across prepares and flushed by the warm-up.
    highPass.setCorner (highPassCorner, fs);

    // Silence in passes of the block size (512 for a block size of 0, so the loop ends).
    ferrox::processors::warmUpOnSilenceInBlocks (warmUpScratch, samplesPerBlock, ferrox::processors::samplesForSettling (warmUpSeconds, sampleRate), [this] (auto& pass) { processAudio (pass); });
}

void StingerFuzz::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());

    // Sets only the target, once per block; the smoother moves the applied gain towards it, so a
    // turn of the knob does not step the level.
    inputGain.gain = decibelsToGain (inputGainDecibels (driveParam->getCurrentValue()));
    inputGain.process ({ buffer.getArrayOfWritePointers(), numChannels, numSamples });

    // Advanced once, outside the channel loop: a second call for the other channel would move the
    // ramp on twice per block and give the channels different colors.
    color.process (numSamples);
    const auto* colorRamp = color.getBuffer();

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& circuit = circuits[(size_t) ch];
        auto* x = buffer.getWritePointer (ch);

        if (! color.isRamping())
        {
            // With the color at rest one update per block is enough, which spares the per-sample
            // update of the loop below. It is still made for each channel, as each circuit holds
            // its own setting.
            circuit.setColor (color.getCurrentValue());
            for (int n = 0; n < numSamples; ++n)
                x[n] = (float) circuit.processSample ((double) x[n]);
            continue;
        }

        for (int n = 0; n < numSamples; ++n)
        {
            // Set before the sample is solved, so that sample already uses its own point of the
            // ramp.
            circuit.setColor (colorRamp[n]);
            x[n] = (float) circuit.processSample ((double) x[n]);
        }
    }

    for (int ch = 0; ch < numChannels; ++ch)
    {
        // The two trims add up to -18.36 dB, a factor of about 0.121.
        juce::FloatVectorOperations::multiply (buffer.getWritePointer (ch), trimGain, numSamples);
        highPass.process (buffer.getWritePointer (ch), numSamples, ch);
    }
}

juce::LookAndFeel* StingerFuzz::getCustomLookAndFeel() const { return CanuckLNF::getShared(); }

FERROX_PROCESSOR_FACTORY (StingerFuzz);
