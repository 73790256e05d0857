/*
 * Builds the window's children on the plug-in's own objects and leaves their placement to resized.
 * The host context provider is built before the board and the tool bar, which both take a
 * reference to it, and it later answers which parameter a control edits. The shared look is set at
 * construction and cleared on destruction.
 */
#include "ThrumPluginEditor.h"

#include <thrum/core/ForwardingParameter.h>
#include <thrum/core/SharedObjects.h>
#include <thrum/core/gui/ThrumLNF.h>
#include <thrum/plugin/ThrumPlugin.h>
#include <thrum/gui/BoardGeometry.h>

namespace
{
/** The plug-in's forwarding parameters in host order; fixed for the plug-in's life, only their bindings change. */
std::vector<ferrox::ForwardingParameter*> getForwardingParameters (Thrum& plugin)
{
    const auto& forwarding = plugin.getParamForwardManager().getForwardedParameters();
    return { forwarding.begin(), forwarding.end() };
}
} // namespace

ThrumPluginEditor::ThrumPluginEditor (Thrum& pluginToEdit)
    : juce::AudioProcessorEditor (pluginToEdit),
      plugin (pluginToEdit),
      hostContextProvider (pluginToEdit, *this, pluginToEdit.paramTree, getForwardingParameters (pluginToEdit)),
      lnfAllocator (ferrox::getSharedLNFAllocator()),
      titleBar (pluginToEdit),
      board (pluginToEdit.paramTree, pluginToEdit.getProcChain(), hostContextProvider),
      toolBar (pluginToEdit, hostContextProvider)
{
    setLookAndFeel (lnfAllocator->getLookAndFeel<ThrumLNF>());

    addAndMakeVisible (titleBar);
    addAndMakeVisible (toolBar);
    addAndMakeVisible (board);

    // The overlay lies over everything and stays hidden until a message comes.
    addChildComponent (errorMessageView);

    constrainer.setSizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    setConstrainer (&constrainer);
    setResizable (true, true);
}

ThrumPluginEditor::~ThrumPluginEditor()
{
    // The members are destroyed after this body, so the look is detached while lnfAllocator still
    // holds it; a JUCE look must not be deleted while a component uses it.
    setLookAndFeel (nullptr);
}

void ThrumPluginEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
}

void ThrumPluginEditor::resized()
{
    const auto bands = board_geometry::computeWindowBands (getWidth(), getHeight());
    titleBar.setBounds (bands.titleBar);
    toolBar.setBounds (bands.toolBar);
    board.setBounds (bands.board);
    // Sized even while hidden, so a message shown later already covers all three bands.
    errorMessageView.setBounds (getLocalBounds());
}

int ThrumPluginEditor::getControlParameterIndex (juce::Component& component)
{
    return hostContextProvider.getParameterIndexForComponent (component);
}
