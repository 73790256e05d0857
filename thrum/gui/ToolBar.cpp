/*
 * Connects the controls to the parts of the plug-in they work on and lays them out by cutting
 * pieces off one rectangle. Cuts from the left and from the right each work inwards, so the order
 * of the cuts is the order on screen, and the middle is whatever remains.
 */
#include "ToolBar.h"

#include "ToolBarLayout.h"

#include <thrum/plugin/ThrumPlugin.h>

namespace
{
/** Thrum always has its own preset manager, made in the plug-in's constructor. */
PresetManager& getPresetManager (Thrum& plugin)
{
    auto* manager = dynamic_cast<PresetManager*> (plugin.getPresetManager());
    jassert (manager != nullptr);
    return *manager;
}
} // namespace

ToolBar::ToolBar (Thrum& plugin, ferrox::HostContextProvider& hostContextProvider)
    : undoRedoComp (plugin.getUndoManager()),
      globalParamControls (plugin.paramTree, plugin.getProcChain().getIOProcessor().getOversampling(), hostContextProvider),
      settingsButton (plugin, plugin.getOpenGLHelper()),
      cpuMeter (plugin.getLoadMeasurer()),
      presetsComp (getPresetManager (plugin))
{
    addAndMakeVisible (undoRedoComp);
    addAndMakeVisible (globalParamControls);
    addAndMakeVisible (settingsButton);

    addAndMakeVisible (cpuMeter);
    cpuMeter.setColour (juce::ProgressBar::backgroundColourId, juce::Colour (cpuMeterBackgroundColour));
    cpuMeter.setColour (juce::ProgressBar::foregroundColourId, juce::Colour (cpuMeterBarColour));

    addAndMakeVisible (presetsComp);
    presetsComp.setColour (ferrox::PresetsComp::textHighlightColourId, juce::Colour (presetHighlightColour));
}

ToolBar::~ToolBar() = default;

void ToolBar::paint (juce::Graphics& g)
{
    // Black at alpha 0x3A, so the window's own fill shows through, darkened from 0x2a to about
    // 0x20.
    g.fillAll (juce::Colour (backgroundColour));
}

void ToolBar::resized()
{
    using toolbar_layout::nearest;
    const auto width = getWidth();
    const auto height = getHeight();

    // At 1000 by 40 there are 992 pixels to share: 70 for undo and redo, 600 for the parameters,
    // 40 each for the settings button and the meter before their insets, and two gaps of 3, which
    // leaves 236.
    auto bounds = juce::Rectangle<int> (4, 0, juce::jmax (0, width - 8), height);
    undoRedoComp.setBounds (bounds.removeFromLeft (nearest (1.75f * (float) height)));
    bounds.removeFromLeft (3);
    globalParamControls.setBounds (bounds.removeFromLeft (nearest (0.6f * (float) width)));
    bounds.removeFromLeft (3);

    settingsButton.setBounds (bounds.removeFromRight (height).reduced (4));
    cpuMeter.setBounds (bounds.removeFromRight (nearest (0.04f * (float) width)).reduced (3, 6));
    presetsComp.setBounds (bounds.reduced (0, 5));
}
