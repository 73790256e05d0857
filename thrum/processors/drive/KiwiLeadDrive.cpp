/*
 * Runs each buffer through a smoothed input gain, then per channel through one to three triode
 * stages in series, each with its own shelf, high-pass and fixed attenuation, and last through a
 * smoothed make-up gain. The constructor looks up the two parameters that steer this, and each
 * block reads them afresh. Preparing settles one stage, starts the others from it and designs the
 * filters, then sends noise and silence through the normal processing path, so gains, stages and
 * filters must all be ready before that warm-up.
 */
#include "KiwiLeadDrive.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/processors/common/WarmUp.h>

namespace
{
ParameterList createParameterLayout()
{
    using namespace ferrox::ParamUtils;
    ParameterList params;
    createOnOffParameter (params, true);
    createPercentParameter (params, juce::ParameterID { "drive", 0 }, "Drive", 0.5f);
    createChoiceParameter (params, "n_stages", "# Stages", { "1 Stage", "2 Stages", "3 Stages" }, 1);
    return params;
}

// Levels at or below -100 dB become exactly zero; -20 dB gives 0.1.
float decibelsToGain (float dB) noexcept { return dB > -100.0f ? std::pow (10.0f, dB / 20.0f) : 0.0f; }
} // namespace

KiwiLeadDrive::KiwiLeadDrive (juce::UndoManager* undoManager)
    : BaseProcessor ("Rirovuzur Izuvi", createParameterLayout(), undoManager)
{
    // The IDs and types must match the layout above: a failed lookup or cast leaves a null
    // pointer, and processAudio dereferences both without a check.
    driveParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("drive"));
    stagesParam = dynamic_cast<ferrox::ChoiceParameter*> (getVTS().getParameter ("n_stages"));
    jassert (driveParam != nullptr && stagesParam != nullptr);

    for (auto* gain : { &inputGain, &makeUpGain })
        gain->smoothing.setRampLengthSeconds (0.05);

    uiOptions.backgroundColour = juce::Colour (0xffee4266);
    uiOptions.powerColour = juce::Colour (0xff21ffff);
    uiOptions.description = "Virtual analog emulation of a tube amp circuit based on the drive stage from the Fountain Mustang.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
}

float KiwiLeadDrive::outputGainDecibels (float drive, int activeStages) noexcept
{
    // Counts below one are treated as one stage and counts above two as three. At drive 0.5 the
    // results are -1.5, -2 and -3.5 dB.
    if (activeStages <= 1)
        return -3.0f * drive;
    if (activeStages == 2)
        return -4.0f * drive;
    return -5.0f * drive - 1.0f;
}

void KiwiLeadDrive::TrebleShelf::design (float sampleRate) noexcept
{
    // H(s) = (A^2/w^2 s^2 + A sqrt(A)/(Q w) s + A) / (s^2/w^2 + sqrt(A)/(Q w) s + A): 1.2 kHz, Q 0.7071, +18 dB.
    constexpr auto b2s = 1.3972617e-7f, b1s = 8.874789e-4f, b0s = 2.818383f;
    constexpr auto a2s = 1.7590482e-8f, a1s = 3.1488939e-4f, a0s = 2.818383f;
    constexpr auto w = 7539.8228f;
    // Bilinear transform: the tangent prewarps K so that 1.2 kHz stays in place at every sample
    // rate. Gain is b0s / a0s = 1 at DC and b2s / a2s = 7.94, or +18 dB, at Nyquist.
    const auto K = w / std::tan (w / (2.0f * sampleRate));
    const auto K2 = K * K;
    // Dividing by D scales the leading feedback coefficient to 1, which is why process needs no
    // a0.
    const auto D = a2s * K2 + a1s * K + a0s;
    a1 = 2.0f * (a0s - a2s * K2) / D;
    a2 = (a2s * K2 - a1s * K + a0s) / D;
    b0 = (b2s * K2 + b1s * K + b0s) / D;
    b1 = 2.0f * (b0s - b2s * K2) / D;
    b2 = (b2s * K2 - b1s * K + b0s) / D;
}

void KiwiLeadDrive::TrebleShelf::process (float* x, int numSamples, int channel) noexcept
{
    auto& [z1, z2] = state[(size_t) channel];
    for (int n = 0; n < numSamples; ++n)
    {
        const auto in = x[n];
        const auto y = b0 * in + z1;
        // z1 takes the old z2, so it has to be updated first; swapping these two lines would drop
        // a sample of delay.
        z1 = b1 * in - a1 * y + z2;
        z2 = b2 * in - a2 * y;
        x[n] = y;
    }
}

void KiwiLeadDrive::prepare (double sampleRate, int samplesPerBlock)
{
    const auto fs = (float) sampleRate;
    // Every stage is the same circuit and shares its operating point: one settle serves them all.
    stages[0][0].prepare (sampleRate);
    // The other five stages take their start from the one just settled, which is skipped by
    // address.
    for (auto& channelStages : stages)
        for (auto& stage : channelStages)
            if (&stage != &stages[0][0])
                ferrox::wdft::prepareLike (stage, stages[0][0], sampleRate);

    // Sized for the warm-up's passes as well as the host's blocks.
    const auto maxBlock = juce::jmax (samplesPerBlock, ferrox::processors::warmUpPassLength (samplesPerBlock));
    for (auto* gain : { &inputGain, &makeUpGain })
        gain->smoothing.prepare (sampleRate, maxBlock);

    // Filter states are kept across prepares; only the coefficients follow the rate.
    for (int s = 0; s < numStages; ++s)
    {
        shelves[(size_t) s].design (fs);
        dcBlockers[(size_t) s].setCorner (5.0f, fs);
    }

    // While this is set, processAudio runs all three stages whatever the parameter selects, so the
    // unselected ones are warmed up too.
    const auto wasWarmingUp = std::exchange (warmingUp, true);
    auto noise = ferrox::processors::makeWarmUpNoise (warmUpSeed);
    const auto process = [this] (juce::AudioBuffer<float>& pass) { processAudio (pass); };
    ferrox::processors::warmUpOnNoise (warmUpScratch, samplesPerBlock, ferrox::processors::samplesForSettling (warmUpSeconds, sampleRate), noise, process);
    // The noise's own answer rings out before the first block, which would otherwise start with it.
    ferrox::processors::warmUpOnSilenceInBlocks (warmUpScratch, samplesPerBlock, ferrox::processors::samplesForSettling (noiseTailSeconds, sampleRate), process);
    warmingUp = wasWarmingUp;
}

void KiwiLeadDrive::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    // Stages and filter states exist for two channels; further channels pass through unchanged.
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());
    const ferrox::BlockView block { buffer.getArrayOfWritePointers(), numChannels, numSamples };

    const auto drive = driveParam->getCurrentValue();
    inputGain.gain = decibelsToGain (inputGainDecibels (drive));
    inputGain.process (block);

    // The choice index starts at 0, so index 1 means two stages.
    const auto activeStages = warmingUp ? numStages : juce::jlimit (1, numStages, stagesParam->getIndex() + 1);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* x = buffer.getWritePointer (ch);
        for (int s = 0; s < activeStages; ++s)
        {
            auto& stage = stages[(size_t) ch][(size_t) s];
            for (int n = 0; n < numSamples; ++n)
                x[n] = (float) stage.processSample (x[n]);

            // Coefficients are shared between the channels, while the channel index picks the
            // filter's state.
            shelves[(size_t) s].process (x, numSamples, ch);
            dcBlockers[(size_t) s].process (x, numSamples, ch);
            juce::FloatVectorOperations::multiply (x, stageAttenuation, numSamples);
        }
    }

    // With two stages at drive 0.5 this is -2 + 61.9 = 59.9 dB, a gain of about 989.
    makeUpGain.gain = decibelsToGain (outputGainDecibels (drive, activeStages) + levelTrimDecibels);
    makeUpGain.process (block);
}

FERROX_PROCESSOR_FACTORY (KiwiLeadDrive);
