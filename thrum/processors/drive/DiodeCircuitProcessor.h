#pragma once

#include <juce_dsp/juce_dsp.h>
#include <thrum/core/FloatParameter.h>
#include <thrum/graph/BaseProcessor.h>

#include "DiodeTypes.h"

namespace ferrox::drive
{
/** The controls the diode circuits share: on_off, cutoff, drive, diode, num_diodes. */
ParameterList createDiodeCircuitParameterLayout();
} // namespace ferrox::drive

/**
    What "Diode Clipper" and "Diode Rectifier" share: a drive gain into one
    diode circuit per channel and a make-up gain after it, of sign
    outputSign. They differ only in their circuit and their interface options.
*/
template <typename CircuitType, int outputSign>
class DiodeCircuitProcessor : public BaseProcessor
{
public:
    ~DiodeCircuitProcessor() override = default;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Drive; }

    void prepare (double sampleRate, int samplesPerBlock) override
    {
        const auto Is = ferrox::drive::diodeSaturationCurrent ((int) diodeTypeParam->load());
        for (auto& circuit : circuits)
        {
            circuit.prepare ((float) sampleRate);
            circuit.setParameters (cutoffParam->getCurrentValue(), Is, numDiodesParam->getCurrentValue(), true);
        }

        const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) juce::jmax (1, samplesPerBlock), 2 };
        for (auto* gain : { &inputGain, &outputGain })
        {
            gain->prepare (spec);
            gain->setRampDurationSeconds (0.01);
        }
    }

    void processAudio (juce::AudioBuffer<float>& buffer) override
    {
        // Make-up gain: full for small drives, the square root of the drive above unity.
        const auto driveGain = 0.5f + 9.5f * driveParam->getCurrentValue();
        const auto makeUp = driveGain < 1.0f ? driveGain : std::sqrt (driveGain);
        inputGain.setGainLinear (driveGain);
        outputGain.setGainLinear ((float) outputSign / makeUp);

        juce::dsp::AudioBlock<float> block { buffer };
        const juce::dsp::ProcessContextReplacing<float> context { block };
        inputGain.process (context);

        const auto Is = ferrox::drive::diodeSaturationCurrent ((int) diodeTypeParam->load());
        for (int ch = 0; ch < juce::jmin ((int) circuits.size(), buffer.getNumChannels()); ++ch)
        {
            auto& circuit = circuits[(size_t) ch];
            circuit.setParameters (cutoffParam->getCurrentValue(), Is, numDiodesParam->getCurrentValue(), false);
            circuit.processBlock (buffer.getWritePointer (ch), buffer.getNumSamples());
        }

        outputGain.process (context);
    }

    /** The channels' circuits, exposed so that tests can see what a block changed. */
    [[nodiscard]] const CircuitType& getCircuit (int channel) const { return circuits[(size_t) channel]; }

protected:
    DiodeCircuitProcessor (const juce::String& storeName, juce::UndoManager* undoManager)
        : BaseProcessor (storeName, ferrox::drive::createDiodeCircuitParameterLayout(), undoManager)
    {
        cutoffParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("cutoff"));
        driveParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("drive"));
        diodeTypeParam = getVTS().getRawParameterValue ("diode");
        numDiodesParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("num_diodes"));
        jassert (cutoffParam != nullptr && driveParam != nullptr && diodeTypeParam != nullptr && numDiodesParam != nullptr);

        uiOptions.authors = juce::StringArray { "Ferrox Audio" };
    }

private:
    ferrox::FloatParameter* cutoffParam = nullptr;
    ferrox::FloatParameter* driveParam = nullptr;
    std::atomic<float>* diodeTypeParam = nullptr;
    ferrox::FloatParameter* numDiodesParam = nullptr;

    juce::dsp::Gain<float> inputGain;
    juce::dsp::Gain<float> outputGain;

    std::array<CircuitType, 2> circuits;
};
