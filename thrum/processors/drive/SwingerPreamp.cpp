/*
 * Runs a block of up to two channels through a tube preamp chain in place, each step finishing the
 * whole block before the next begins. prepare settles the tube stages first, because the tone
 * stack starts from the first stage's resting plate voltage, and ends by running silence through
 * processAudio itself. In processAudio the smoothed bass and treble advance once per block for
 * both channels, while the drive sets two gains on either side of the second tube stage. Circuit
 * and filter states carry over from block to block, so prepare has to come before the first one.
 */
#include "SwingerPreamp.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/core/ProjectLinks.h>
#include <thrum/processors/common/CanuckLNF.h>
#include <thrum/processors/common/SmoothedControls.h>
#include <thrum/processors/common/WarmUp.h>

namespace
{
// The ids here are looked up again as strings in the constructor, so the two places must change
// together.
ParameterList createParameterLayout()
{
    using namespace ferrox::ParamUtils;
    ParameterList params;
    createOnOffParameter (params, true);
    createPercentParameter (params, juce::ParameterID { "bass", 0 }, "Bass", 0.5f);
    createPercentParameter (params, juce::ParameterID { "treble", 0 }, "Treble", 0.5f);
    createPercentParameter (params, juce::ParameterID { "drive", 0 }, "Drive", 0.5f);
    return params;
}

// -100 dB and below becomes exact silence: -100 gives 0, while 20 gives 10.
float decibelsToGain (float dB) noexcept { return dB > -100.0f ? std::pow (10.0f, dB / 20.0f) : 0.0f; }

// At 50 ms, a ramp fits about four times into the 10000 / 48000 s warm-up, so the gains' first
// ramps end inside it.
constexpr double rampSeconds = 0.05;
} // namespace

SwingerPreamp::SwingerPreamp (juce::UndoManager* undoManager)
    : BaseProcessor ("Reroriz Uva", createParameterLayout(), undoManager)
{
    ferrox::processors::attachSmoothers (getVTS(), { { &treble, "treble" }, { &bass, "bass" } }, rampSeconds);

    // processAudio reads through this pointer in every block, so the lookup must succeed.
    driveParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("drive"));
    jassert (driveParam != nullptr);

    // Equal ramp lengths let the two gains move over the same time when the drive changes.
    for (auto* gain : { &driveGain, &outputGain })
        gain->smoothing.setRampLengthSeconds (rampSeconds);

    uiOptions.backgroundColour = juce::Colour (0xffc9b792);
    uiOptions.powerColour = juce::Colour (0xffb80000);
    uiOptions.description = "Virtual analog emulation of the pre-amp circuit from the Garnet S90 \"Swinger\" amplifier.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
    uiOptions.infoLink = ferrox::projectWebPage;
}

float SwingerPreamp::outputGainDecibels (float driveGainLinear) noexcept
{
    // The floor keeps log10 away from zero and the result finite: a gain of 0 counts as -100 dB
    // and yields 133 dB.
    const auto driveDecibels = driveGainLinear > 0.0f ? juce::jmax (20.0f * std::log10 (driveGainLinear), -100.0f) : -100.0f;
    return netGainDecibels - driveDecibels;
}

// The bilinear transform puts s = k (1 - z^-1) / (1 + z^-1) into H(s). At DC the k2 terms cancel
// and beta0 / alpha0 leaves unity gain; at Nyquist beta2 / alpha2, about 3.98, leaves +12 dB.
ferrox::BiquadCascade<1>::Coefficients SwingerPreamp::designHighShelf (double sampleRate) noexcept
{
    // H(s) = (A^2/w0^2 s^2 + A sqrt(A)/(Q w0) s + A) / (s^2/w0^2 + sqrt(A)/(Q w0) s + A), A = 10^(6/20), Q = 1/sqrt(2).
    constexpr auto alpha2 = 1.1257908e-8f, alpha1 = 2.1195509e-4f, alpha0 = 1.9952624f;
    constexpr auto beta2 = 4.481854e-8f, beta1 = 4.2290601e-4f, beta0 = 1.9952624f;
    constexpr auto w0 = 9424.778f;

    const auto fs = (float) sampleRate;
    // Prewarping makes the digital response at w0 (1.5 kHz) equal the analog one. The rate must
    // stay above 3 kHz, where the tangent's argument reaches pi/2.
    const auto k = w0 / std::tan (w0 / (2.0f * fs));
    const auto k2 = k * k;
    // Dividing by D, the denominator at s = k, normalises a0 to 1.
    const auto D = alpha2 * k2 + alpha1 * k + alpha0;

    ferrox::BiquadCascade<1>::Coefficients c;
    c.a0 = 1.0f;
    c.a1 = 2.0f * (alpha0 - alpha2 * k2) / D;
    c.a2 = (alpha2 * k2 - alpha1 * k + alpha0) / D;
    c.b0 = (beta2 * k2 + beta1 * k + beta0) / D;
    c.b1 = 2.0f * (beta0 - beta2 * k2) / D;
    c.b2 = (beta2 * k2 - beta1 * k + beta0) / D;
    return c;
}

void SwingerPreamp::prepare (double sampleRate, int samplesPerBlock)
{
    // Sized for the warm-up's passes as well as the host's blocks.
    const auto passLength = ferrox::processors::warmUpPassLength (samplesPerBlock);
    const auto maxBlock = juce::jmax (samplesPerBlock, passLength);

    for (auto* smoothed : { &treble, &bass })
    {
        smoothed->prepare (sampleRate, maxBlock);
        smoothed->setRampLengthSeconds (rampSeconds);
    }

    const auto fs = (float) sampleRate;
    // Both channels' stages of a kind are set up together and share their operating point: one settle serves them.
    firstStages[0].prepare (sampleRate);
    ferrox::wdft::prepareLike (firstStages[1], firstStages[0], sampleRate);
    secondStages[0].prepare (sampleRate);
    ferrox::wdft::prepareLike (secondStages[1], secondStages[0], sampleRate);

    // The first stage is coupled to the stack straight from its plate: the stack's input capacitor starts charged to it.
    for (size_t ch = 0; ch < toneStacks.size(); ++ch)
    {
        // The order counts: prepare clears the capacitors, setControls sets the pots, and only
        // then can the rest state be imposed. restOutput is the first stage's last sample, so that
        // stage must be prepared already.
        toneStacks[ch].prepare (fs);
        toneStacks[ch].setControls (bass.getCurrentValue(), treble.getCurrentValue());
        toneStacks[ch].startAtRest ((float) firstStages[ch].restOutput());
    }

    for (auto* gain : { &driveGain, &outputGain })
    {
        gain->smoothing.prepare (sampleRate, maxBlock);
        gain->smoothing.setRampLengthSeconds (rampSeconds);
    }

    // The filter states are kept across prepares and flushed by the warm-up.
    highShelf.setNumChannels (2);
    highShelf.coefficients (0) = designHighShelf (sampleRate);
    highPass.setCorner (highPassCorner, fs);

    // Silence in passes of the block size (512 for a block size of 0, so the loop ends).
    ferrox::processors::warmUpOnSilenceInBlocks (warmUpScratch, samplesPerBlock, ferrox::processors::samplesForSettling (warmUpSeconds, sampleRate), [this] (auto& pass) { processAudio (pass); });
}

void SwingerPreamp::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    // There are circuits for two channels; further channels pass through untouched.
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());
    const ferrox::BlockView block { buffer.getArrayOfWritePointers(), numChannels, numSamples };

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& stage = firstStages[(size_t) ch];
        auto* x = buffer.getWritePointer (ch);
        // The input is doubled ahead of the grid. The result still rides on the plate's DC
        // voltage, which the stack's input capacitor blocks.
        for (int n = 0; n < numSamples; ++n)
            x[n] = (float) stage.processSample ((double) (2.0f * x[n]));
    }

    treble.process (numSamples);
    bass.process (numSamples);
    // One moving control is enough to send both through the per-sample path.
    const auto ramping = treble.isRamping() || bass.isRamping();

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& stack = toneStacks[(size_t) ch];
        auto* x = buffer.getWritePointer (ch);

        if (! ramping)
        {
            // Each setControls call recomputes the junction even for unchanged values, so steady
            // knobs get one call per block.
            stack.setControls (bass.getCurrentValue(), treble.getCurrentValue());
            for (int n = 0; n < numSamples; ++n)
                x[n] = stack.processSample (x[n]);
            continue;
        }

        const auto* bassRamp = bass.getBuffer();
        const auto* trebleRamp = treble.getBuffer();
        for (int n = 0; n < numSamples; ++n)
        {
            stack.setControls (bassRamp[n], trebleRamp[n]);
            x[n] = stack.processSample (x[n]);
        }
    }

    // The drive is read once per block, and the gain's own smoothing bridges the step.
    driveGain.gain = decibelsToGain (driveGainDecibels (driveParam->getCurrentValue()));
    driveGain.process (block);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& stage = secondStages[(size_t) ch];
        auto* x = buffer.getWritePointer (ch);
        for (int n = 0; n < numSamples; ++n)
            x[n] = (float) stage.processSample ((double) x[n]);
    }

    // Needs the drive gain set above in the same block. At drive 0.5 that is 13.5 dB, leaving 19.5
    // dB here: more drive pushes the tube harder while the two gains still total 33 dB.
    outputGain.gain = decibelsToGain (outputGainDecibels (driveGain.gain));
    outputGain.process (block);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        // The channel index selects the filter state, which keeps left and right apart.
        highShelf.processBlock (buffer.getWritePointer (ch), numSamples, ch);
        highPass.process (buffer.getWritePointer (ch), numSamples, ch);
        juce::FloatVectorOperations::multiply (buffer.getWritePointer (ch), levelTrim, numSamples);
    }
}

juce::LookAndFeel* SwingerPreamp::getCustomLookAndFeel() const { return CanuckLNF::getShared(); }

FERROX_PROCESSOR_FACTORY (SwingerPreamp);
