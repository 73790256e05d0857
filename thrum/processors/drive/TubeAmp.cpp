/*
 * Scales up to two channels by an input gain, runs each through its own circuit in double
 * precision and scales the result by an output gain, all in place. Both gains come from the one
 * drive parameter and are set anew for each block. prepare builds the circuits and sizes the
 * double buffer, then runs silence through processAudio, which depends on both.
 */
#include "TubeAmp.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/processors/common/WarmUp.h>

namespace
{
ParameterList createParameterLayout()
{
    ParameterList params;
    createOnOffParameter (params, true);
    ferrox::ParamUtils::createPercentParameter (params, { "drive", 0 }, "Drive", 0.5f);
    return params;
}

// drive^8 by three squarings, so most of the knob's effect lies near the top: drive 0.5 gives
// 1/256, hence an input gain of 0.123 and an output gain of 0.981, while drive 1 gives 6 and 1/6.
float driveLaw (float drive) noexcept
{
    const auto d2 = drive * drive;
    const auto d4 = d2 * d2;
    return d4 * d4;
}
} // namespace

TubeAmp::TubeAmp (juce::UndoManager* undoManager)
    : BaseProcessor ("Dirty Tube", createParameterLayout(), undoManager),
      settlingBuffer (2, ferrox::processors::warmUpBlockSize)
{
    // Starting from 0, the gains fade in during the first settling passes instead of jumping to
    // the drive's values.
    inputGain.setGainLinear (0.0f);
    outputGain.setGainLinear (0.0f);

    driveParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("drive"));
    jassert (driveParam != nullptr);

    uiOptions.backgroundColour = juce::Colours::cyan.interpolatedWith (juce::Colours::navy, 0.5f);
    uiOptions.description = "Virtual analog model of an old tube amplifier.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
}

TubeAmp::~TubeAmp() = default;

float TubeAmp::inputGainFor (float drive) noexcept { return 5.9f * driveLaw (drive) + 0.1f; }

float TubeAmp::outputGainFor (float drive) noexcept { return 1.0f / (5.0f * driveLaw (drive) + 1.0f); }

void TubeAmp::prepare (double sampleRate, int samplesPerBlock)
{
    // The settling passes are fixed blocks, which may be longer than the host's.
    const auto maxBlockSize = juce::jmax (samplesPerBlock, ferrox::processors::warmUpBlockSize);

    for (auto* gain : { &inputGain, &outputGain })
    {
        gain->prepare ({ sampleRate, (juce::uint32) maxBlockSize, 2 });
        gain->setRampDurationSeconds (gainRampSeconds);
    }

    // This allocates for the largest block, so that the setSize in processAudio only has to shrink
    // the view; the last argument keeps storage that is already big enough.
    if (doubleBuffer.getNumChannels() != 2 || doubleBuffer.getNumSamples() != maxBlockSize)
        doubleBuffer.setSize (2, maxBlockSize, false, false, true);

    // The capacitors take their rate only at construction, so a new rate needs a new circuit. Its
    // stored charge and previous output are discarded with the old one.
    for (auto& circuit : circuits)
        circuit.emplace (sampleRate);

    // Has to come last, as the passes use the gains, the buffer and the circuits. The count is in
    // samples: about 104 ms at 48 kHz, half that at 96 kHz.
    ferrox::processors::warmUpOnSilence (settlingBuffer, settlingSamples, [this] (juce::AudioBuffer<float>& pass) { processAudio (pass); });
}

void TubeAmp::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());
    const auto numSamples = buffer.getNumSamples();
    auto block = juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, (size_t) numChannels);

    const auto drive = driveParam->getCurrentValue();
    inputGain.setGainLinear (inputGainFor (drive));
    outputGain.setGainLinear (outputGainFor (drive));
    inputGain.process (juce::dsp::ProcessContextReplacing<float> (block));

    // A block within the prepared size keeps the buffer's storage.
    doubleBuffer.setSize (2, numSamples, false, false, true);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* in = buffer.getReadPointer (ch);
        auto* x = doubleBuffer.getWritePointer (ch);
        // The optional is dereferenced without a check, so prepare must have run before the first
        // block.
        auto& circuit = *circuits[(size_t) ch];
        for (int n = 0; n < numSamples; ++n)
            x[n] = circuit.processSample ((double) in[n]);

        auto* out = buffer.getWritePointer (ch);
        for (int n = 0; n < numSamples; ++n)
            out[n] = (float) x[n];
    }

    // The block views the same memory as the buffer, so this gain acts on the samples just written
    // back.
    outputGain.process (juce::dsp::ProcessContextReplacing<float> (block));
}

FERROX_PROCESSOR_FACTORY (TubeAmp);
