#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace ferrox::test
{
/**
    A bare processor that owns a parameter tree built from a list of
    parameters, for code that looks its parameters up in a plug-in's tree.
*/
class ParameterHost : public juce::AudioProcessor
{
public:
    using Parameters = std::vector<std::unique_ptr<juce::RangedAudioParameter>>;

    explicit ParameterHost (Parameters params, juce::UndoManager* undoManager = nullptr)
        : juce::AudioProcessor (BusesProperties()
                                    .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                    .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
          vts (*this, undoManager, "Parameters", toLayout (std::move (params)))
    {
    }

    /** Sets a parameter by id to a plain (unnormalised) value, as the host would. */
    void setPlainValue (const juce::String& id, float plainValue)
    {
        auto* param = vts.getParameter (id);
        jassert (param != nullptr);
        param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
    }

    const juce::String getName() const override { return "ParameterHost"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState vts;

private:
    static juce::AudioProcessorValueTreeState::ParameterLayout toLayout (Parameters params)
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        for (auto& param : params)
            layout.add (std::move (param));
        return layout;
    }
};
} // namespace ferrox::test
