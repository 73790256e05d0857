#pragma once

#include <thrum/core/gui/HostContextProvider.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

/**
    The Waveshaper's curve selector: a box whose menu groups the 42 curves in
    sub-menus by character. A menu item's ID is its shape index + 1.

    The box follows "shape" (automation, presets, undo) without changing it
    again, and a choice in it is one undoable parameter change; choosing the
    curve already shown changes nothing. Its name is "shape__box", so the
    board makes no box of its own for "shape", until it is first shown or
    hidden; from then on it is the parameter's display name.

    Message thread only.
*/
class WaveshapeComboBox : public juce::ComboBox
{
public:
    WaveshapeComboBox (juce::AudioProcessorValueTreeState& vts, ferrox::HostContextProvider& hostContextProvider);
    ~WaveshapeComboBox() override;

    void visibilityChanged() override;

    /** The sub-menus by name (so in ascending name order), each with its shape indices in menu order. */
    static const std::map<std::string, std::vector<int>>& getShapeGroups();

private:
    class CustomBoxAttach;

    juce::AudioProcessorValueTreeState& vts;
    std::atomic<float>* shapeValue = nullptr;
    std::unique_ptr<CustomBoxAttach> attach;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveshapeComboBox)
};
