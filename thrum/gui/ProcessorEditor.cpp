#include "ProcessorEditor.h"

#include <thrum/graph/ProcessorChain.h>

Port::Port (const juce::Colour& colour, PortType type, bool input) : procColour (colour), portType (type), isInput (input) { setName ("Port"); }
void Port::setConnectionStatus (bool connected) { isConnected = connected; repaint(); }
juce::Colour Port::getPortTypeColour (PortType, bool) { return juce::Colours::black; }
void Port::paint (juce::Graphics&) {}

PowerButton::PowerButton (const juce::Colour&) {}
PowerButton::~PowerButton() = default;
void PowerButton::setButtonColour (juce::Colour) {}
void PowerButton::attachToParameter (juce::AudioProcessorValueTreeState&, const juce::String&) {}
void PowerButton::addToEnableList (juce::Component*) {}
void PowerButton::resized() {}
void PowerButton::updateEnableList() {}

KnobsComponent::~KnobsComponent() = default;
void KnobsComponent::createControls (BaseProcessor&, ferrox::HostContextProvider&) {}
void KnobsComponent::setColours (juce::Colour, juce::Colour) {}
void KnobsComponent::paint (juce::Graphics&) {}
void KnobsComponent::resized() {}
int KnobsComponent::getNumControls() const noexcept { return sliders.size() + boxes.size() + buttons.size() + customComponents.size(); }

ProcessorEditor::ProcessorEditor (BaseProcessor& p, ProcessorChain& c, ferrox::HostContextProvider&)
    : proc (p), chain (c), procUI (p.getUIOptions()), powerButton (procUI.powerColour)
{
}
ProcessorEditor::~ProcessorEditor() = default;
void ProcessorEditor::paint (juce::Graphics&) {}
void ProcessorEditor::resized() {}
void ProcessorEditor::mouseDown (const juce::MouseEvent&) {}
void ProcessorEditor::mouseDrag (const juce::MouseEvent&) {}
void ProcessorEditor::mouseUp (const juce::MouseEvent&) {}
void ProcessorEditor::toggleParamsForInputPort (int, bool) {}
void ProcessorEditor::processorSettingsCallback (juce::PopupMenu&, juce::PopupMenu::Options&) {}
void ProcessorEditor::setConnectionStatus (ProcessorEditor*, ProcessorEditor*, const ConnectionInfo&, bool) {}
juce::Colour ProcessorEditor::getContrastColour (juce::Colour) { return juce::Colours::black; }
juce::Point<int> ProcessorEditor::getPortLocation (int, bool) const { return {}; }
void ProcessorEditor::showSettingsMenu() {}
void ProcessorEditor::setParamComponentsEnabled (const juce::StringArray&, bool) {}
void ProcessorEditor::uiOptionsChanged() {}
bool ProcessorEditor::isIOProcessor() const noexcept { return false; }
