#pragma once

#include <thrum/graph/BaseProcessor.h>
#include <thrum/graph/IOProcessorCommon.h>

/**
    Where the graph's result leaves it: the buffer it processes becomes the
    graph's output (published in output slot 0). It shows the peak level of
    what passes it. It is a fixed member of the graph, never made by the
    registry.
*/
class OutputProcessor : public BaseProcessor
{
public:
    explicit OutputProcessor (juce::UndoManager* undoManager = nullptr);

    ProcessorCategory getCategory() const override { return ProcessorCategory::Utility; }

    /** A two-channel level meter over the peaks. */
    bool getCustomComponents (juce::OwnedArray<juce::Component>& components, ferrox::HostContextProvider&) override
    {
        return addLevelMeter (components, peakLevels);
    }
    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /** Peaks of the last block, for the level meter; 0 when no path reaches the output. */
    IOProcessorPeaks peakLevels;

    /** The buffer the output was last processed with, or null. */
    [[nodiscard]] juce::AudioBuffer<float>* getResultBuffer() const { return getOutputBuffer (0); }

    /** Forgets the last result, so a block that does not process the output never reads a stale buffer. */
    void clearResultBuffer() { outputBufferSlot (0) = nullptr; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputProcessor)
};
