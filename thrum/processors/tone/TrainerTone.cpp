/*
 * Models a three-knob tone stack with one circuit per channel, for at most two channels. Each
 * block first advances the three knob smoothers, then runs every channel through its own circuit
 * with those shared ramps, and last applies the make-up gain. prepare must come first, as it sets
 * up the smoothers and the circuits' capacitors for the sample rate.
 */
#include "TrainerTone.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/processors/common/CanuckLNF.h>
#include <thrum/processors/common/SmoothedControls.h>

namespace
{
ParameterList createParameterLayout()
{
    using namespace ferrox::ParamUtils;
    ParameterList params;
    createOnOffParameter (params, true);
    createPercentParameter (params, juce::ParameterID { "bass", 0 }, "Bass", 0.5f);
    createPercentParameter (params, juce::ParameterID { "middle", 0 }, "Middle", 0.5f);
    createPercentParameter (params, juce::ParameterID { "treble", 0 }, "Treble", 0.5f);
    return params;
}
} // namespace

TrainerTone::TrainerTone (juce::UndoManager* undoManager)
    : BaseProcessor ("Trainer Tone", createParameterLayout(), undoManager)
{
    // The strings must match the parameter IDs in createParameterLayout, as they tie each smoother
    // to its knob.
    ferrox::processors::attachSmoothers (getVTS(), { { &bass, "bass" }, { &middle, "middle" }, { &treble, "treble" } }, 0.05);

    uiOptions.backgroundColour = juce::Colour (0xffdeb887);
    uiOptions.powerColour = juce::Colour (0xffb80000);
    uiOptions.description = "Virtual analog emulation of the tone stack circuit from the Traynor Reverbmaster YRM1.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
}

void TrainerTone::prepare (double sampleRate, int samplesPerBlock)
{
    for (auto* smoothed : { &bass, &middle, &treble })
    {
        smoothed->prepare (sampleRate, samplesPerBlock);
        smoothed->setRampLengthSeconds (0.05);
    }

    for (auto& circuit : circuits)
        circuit.prepare ((float) sampleRate);
}

void TrainerTone::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());
    // Advanced once per block and outside the channel loop: a second call for the other channel
    // would move the ramps twice.
    bass.process (numSamples);
    middle.process (numSamples);
    treble.process (numSamples);
    const auto ramping = bass.isRamping() || middle.isRamping() || treble.isRamping();

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& circuit = circuits[(size_t) ch];
        // The smoothers at the end of the call reach the first lambda in the same order, so bass,
        // middle, treble must agree with b, m, t.
        ferrox::processors::processWithSmoothedControls (
            buffer.getWritePointer (ch), numSamples, ramping, [&circuit] (float b, float m, float t) { circuit.setParams (b, m, t); }, [&circuit] (float x) { return circuit.process (x); }, bass, middle, treble);
    }

    for (int ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::multiply (buffer.getWritePointer (ch), makeUpGain, numSamples);
}

juce::LookAndFeel* TrainerTone::getCustomLookAndFeel() const { return CanuckLNF::getShared(); }

FERROX_PROCESSOR_FACTORY (TrainerTone);
