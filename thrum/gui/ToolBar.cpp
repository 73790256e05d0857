#include "ToolBar.h"

#include <thrum/core/plugin/ThrumPlugin.h>

ToolBar::ToolBar (Thrum&, ferrox::HostContextProvider&)
{
}

ToolBar::~ToolBar() = default;

void ToolBar::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
}

void ToolBar::resized()
{
}
