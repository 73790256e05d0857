/*
 * Meters the graph's final block and publishes it, unchanged, as the result.
 */
#include "OutputProcessor.h"

OutputProcessor::OutputProcessor (juce::UndoManager* undoManager)
    : BaseProcessor ("Output", createIOProcessorLayout(), undoManager, AnalyserPorts {})
{
    uiOptions.backgroundColour = juce::Colour { 0xFF87CEFA };
}

void OutputProcessor::prepare (double, int)
{
    peakLevels.reset();
}

void OutputProcessor::processAudio (juce::AudioBuffer<float>& buffer)
{
    peakLevels.measure (buffer);
    // Stores a pointer, not a copy, so it is valid only while the caller's buffer lives.
    outputBufferSlot (0) = &buffer;
}
