#pragma once

#include <thrum/graph/BaseProcessor.h>
#include <thrum/graph/IOProcessorCommon.h>

/**
    Where the plug-in's (upsampled) input enters the graph. It owns the block
    buffer the graph walk starts from, and shows the peak level of what
    passes it. It is a fixed member of the graph, never made by the registry.
*/
class InputProcessor : public BaseProcessor
{
public:
    explicit InputProcessor (juce::UndoManager* undoManager = nullptr);

    ProcessorCategory getCategory() const override { return ProcessorCategory::Utility; }

    /** A two-channel level meter over the peaks. */
    bool getCustomComponents (juce::OwnedArray<juce::Component>& components, ferrox::HostContextProvider&) override
    {
        return addLevelMeter (components, peakLevels);
    }
    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /** The graph's input for the current block: one channel, or two in Stereo mode. */
    juce::AudioBuffer<float> blockBuffer;

    /** Peaks of the last block, for the level meter; 0 when the input leads nowhere. */
    IOProcessorPeaks peakLevels;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputProcessor)
};
