#include "CableView.h"

#include "CableViewConnectionHelper.h"
#include "CableViewPortLocationHelper.h"

CableView::CableView (BoardComponent& b) : board (b) {}
CableView::~CableView() = default;
void CableView::paint (juce::Graphics&) {}
void CableView::resized() {}
void CableView::mouseMove (const juce::MouseEvent&) {}
void CableView::mouseExit (const juce::MouseEvent&) {}
void CableView::mouseDown (const juce::MouseEvent&) {}
void CableView::mouseDrag (const juce::MouseEvent&) {}
void CableView::mouseUp (const juce::MouseEvent&) {}
void CableView::updateCablePositions() {}
void CableView::removeCablesForProcessor (const BaseProcessor*) {}
std::optional<juce::Point<int>> CableView::getMousePosition() const { return {}; }
juce::Colour CableView::getHighlightColour() { return {}; }
void CableView::timerCallback() {}
void CableView::setHighlight (std::optional<juce::Point<int>>) {}
void CableView::repaintHighlightArea (juce::Point<int>) {}

CableView::PathGeneratorTask::PathGeneratorTask (CableView& v) : cableView (v) {}
CableView::PathGeneratorTask::~PathGeneratorTask() = default;
int CableView::PathGeneratorTask::useTimeSlice() { return timeSliceIntervalMs; }
std::shared_ptr<CableView::PathGeneratorTask::TimeSliceThread> CableView::PathGeneratorTask::getSharedThread() { return {}; }
bool CableView::PathGeneratorTask::isSharedThreadAlive() { return false; }
