#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace ferrox::test
{
/**
    The least a juce::AudioProcessor must be: a named processor with a
    stereo input and output that does nothing, for tests that need a
    processor to describe, to build editors on or to hold parameters.
*/
class NullProcessor : public juce::AudioProcessor
{
public:
    explicit NullProcessor (const juce::String& processorName = "Null")
        : juce::AudioProcessor (BusesProperties()
                                    .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                    .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
          name (processorName)
    {
    }

    using juce::AudioProcessor::processBlock;
    const juce::String getName() const override { return name; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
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

private:
    const juce::String name;
};
} // namespace ferrox::test
