#include "ProgramAdapter.h"

namespace ferrox::ProgramAdapter
{
PresetsProgramAdapter::PresetsProgramAdapter (std::unique_ptr<PresetManager>& presetManagerSlot)
    : presetManager (presetManagerSlot)
{
}

int PresetsProgramAdapter::getNumPrograms()
{
    return 1;
}

int PresetsProgramAdapter::getCurrentProgram()
{
    return 0;
}

void PresetsProgramAdapter::setCurrentProgram (int)
{
}

juce::String PresetsProgramAdapter::getProgramName (int)
{
    return {};
}

void PresetsProgramAdapter::changeProgramName (int, const juce::String&)
{
}
} // namespace ferrox::ProgramAdapter
