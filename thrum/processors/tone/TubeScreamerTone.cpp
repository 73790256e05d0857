/*
 * Passes up to two channels through one tone circuit each, in place, either at the host rate or at
 * twice that rate between an up-sampler and a down-sampler. prepare picks the path and leaves it
 * in the oversampling flag, which processAudio follows, so prepare has to run again whenever the
 * rate changes. The circuits and the tone smoothers both count in samples of circuitRate, not of
 * the host rate.
 */
#include "TubeScreamerTone.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>

namespace
{
/**
    The two elliptic filters of the oversampling each have their passband
    ripple's trough at DC: undone, so that the level below the ripple's
    first peak is what the circuit gives without oversampling.
*/
const auto resamplingLossCompensation = juce::Decibels::decibelsToGain ((float) (2.0 * ferrox::EllipticDesign::passbandRippleDB));

ParameterList createParameterLayout()
{
    ParameterList params;
    createOnOffParameter (params, true);
    ferrox::ParamUtils::createPercentParameter (params, juce::ParameterID { "tone", 0 }, "Tone", 0.5f);
    return params;
}
} // namespace

TubeScreamerTone::TubeScreamerTone (juce::UndoManager* undoManager)
    : BaseProcessor ("TS-Tone", createParameterLayout(), undoManager)
{
    toneParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("tone"));
    jassert (toneParam != nullptr);

    uiOptions.backgroundColour = juce::Colour (0xFF2DBA2D);
    uiOptions.powerColour = juce::Colour (0xFFD5D5D5);
    uiOptions.description = "Virtual analog emulation of the Tube Screamer tone circuit.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };

    netlist = std::make_unique<netlist::CircuitQuantityList> (ferrox::tone::TubeScreamerToneWDF::makeNetlist (circuits));
}

void TubeScreamerTone::prepare (double sampleRate, int samplesPerBlock)
{
    // 44.1 kHz gives a circuit rate of 88.2 kHz; a host already at 88.2 kHz runs the circuit
    // directly.
    oversampling = sampleRate < oversampleBelowRate;
    circuitRate = oversampling ? 2.0 * sampleRate : sampleRate;
    if (oversampling)
    {
        upsampler.prepare ({ sampleRate, (juce::uint32) samplesPerBlock, 2 }, 2);
        // The down-sampler's input is the up-sampled block, hence the doubled rate and length: 512
        // host samples arrive here as 1024.
        downsampler.prepare ({ circuitRate, (juce::uint32) (2 * samplesPerBlock), 2 }, 2);
    }

    for (auto& circuit : circuits)
        circuit.prepare ((float) circuitRate);

    // The parameter is not read here: the first block ramps from the smoothers' present value.
    for (auto& smoother : toneSmooth)
    {
        // 20 ms in circuit samples: 1764 steps at 88.2 kHz.
        smoother.reset ((int) (0.02 * circuitRate));
        smoother.setCurrentAndTargetValue (smoother.getTargetValue());
    }
}

void TubeScreamerTone::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());
    if (! oversampling)
    {
        processCircuits (buffer.getArrayOfWritePointers(), numChannels, buffer.getNumSamples());
        return;
    }

    const auto up = upsampler.process (ferrox::BlockView { buffer.getArrayOfWritePointers(), numChannels, buffer.getNumSamples() });
    processCircuits (up.getArrayOfWritePointers(), numChannels, up.numSamples);
    const float* upRead[2] = { up.getReadPointer (0), numChannels > 1 ? up.getReadPointer (1) : nullptr };
    downsampler.process (upRead, buffer.getArrayOfWritePointers(), numChannels, up.numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        buffer.applyGain (ch, 0, buffer.getNumSamples(), resamplingLossCompensation);
}

void TubeScreamerTone::processCircuits (float* const* channels, int numChannels, int numSamples) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& smoother = toneSmooth[(size_t) ch];
        auto& circuit = circuits[(size_t) ch];
        auto* x = channels[ch];

        // Setting an unchanged target does not restart a ramp, so this can run in every block.
        smoother.setTargetValue (toneParam->getCurrentValue());
        if (! smoother.isSmoothing())
        {
            // Needed even when nothing ramps: with the tone at 0 a new smoother already rests at
            // its target, and this call moves the legs from their initial 10 kOhm each to 200 Ohm
            // and 19.8 kOhm.
            circuit.setTone (smoother.getTargetValue());
            for (int n = 0; n < numSamples; ++n)
                x[n] = circuit.process (x[n]);
            continue;
        }

        for (int n = 0; n < numSamples; ++n)
        {
            // A ramp that ends inside the block keeps returning its target, so the remaining
            // samples need no separate case.
            circuit.setTone (smoother.getNextValue());
            x[n] = circuit.process (x[n]);
        }
    }
}

FERROX_PROCESSOR_FACTORY (TubeScreamerTone);
