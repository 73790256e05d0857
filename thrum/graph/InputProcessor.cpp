/*
 * Meters the graph's input block and leaves its samples unchanged.
 */
#include "InputProcessor.h"

InputProcessor::InputProcessor (juce::UndoManager* undoManager)
    : BaseProcessor ("Input", createIOProcessorLayout(), PortTypeList::none(), PortTypeList { PortType::Audio }, undoManager)
{
    uiOptions.backgroundColour = juce::Colour { 0xFFFFA500 };
}

void InputProcessor::prepare (double, int)
{
    // Until the next block is measured, the meter shows 0, not an old peak.
    peakLevels.reset();
}

void InputProcessor::processAudio (juce::AudioBuffer<float>& buffer)
{
    peakLevels.measure (buffer);
}
