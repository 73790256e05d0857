#pragma once

#include <thrum/core/PresetManager.h>

#include <juce_core/juce_core.h>

#include <memory>

namespace ferrox::ProgramAdapter
{
/** How a plug-in answers the host's program calls. */
class BaseProgramAdapter
{
public:
    virtual ~BaseProgramAdapter() = default;

    virtual int getNumPrograms() = 0;
    virtual int getCurrentProgram() = 0;
    virtual void setCurrentProgram (int index) = 0;
    virtual juce::String getProgramName (int index) = 0;
    virtual void changeProgramName (int index, const juce::String& newName) = 0;
};

/**
    The host's program list is the preset manager's preset list. The adapter
    refers to the plug-in's preset-manager slot rather than to a manager, so
    it answers for whatever manager the slot holds at the time of each call;
    with an empty slot the host sees one unnamed program.
*/
class PresetsProgramAdapter : public BaseProgramAdapter
{
public:
    explicit PresetsProgramAdapter (std::unique_ptr<PresetManager>& presetManagerSlot);

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

private:
    std::unique_ptr<PresetManager>& presetManager;
};
} // namespace ferrox::ProgramAdapter
