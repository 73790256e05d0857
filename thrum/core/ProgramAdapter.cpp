/*
 * Forwards the host's program calls to the preset manager in the slot, with fixed answers while it
 * is empty.
 */
#include "ProgramAdapter.h"

namespace ferrox::ProgramAdapter
{
PresetsProgramAdapter::PresetsProgramAdapter (std::unique_ptr<PresetManager>& presetManagerSlot)
    : presetManager (presetManagerSlot)
{
}

int PresetsProgramAdapter::getNumPrograms()
{
    // JUCE advises reporting at least one program, as some hosts cope badly with zero.
    if (presetManager == nullptr)
        return 1;
    return presetManager->getNumPresets();
}

int PresetsProgramAdapter::getCurrentProgram()
{
    if (presetManager == nullptr)
        return 0;
    return presetManager->getCurrentPresetIndex();
}

void PresetsProgramAdapter::setCurrentProgram (int index)
{
    if (presetManager != nullptr)
        presetManager->loadPresetFromIndex (index);
}

juce::String PresetsProgramAdapter::getProgramName (int index)
{
    if (presetManager == nullptr)
        return {};
    return presetManager->getPresetNameAtIndex (index);
}

// Renames from the host are ignored, so the preset keeps its name.
void PresetsProgramAdapter::changeProgramName (int, const juce::String&)
{
}
} // namespace ferrox::ProgramAdapter
