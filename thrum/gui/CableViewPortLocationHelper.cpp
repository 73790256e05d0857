#include "CableViewPortLocationHelper.h"

#include "CableView.h"

CableViewPortLocationHelper::CableViewPortLocationHelper (CableView& v, BoardComponent& b) : cableView (v), board (b), cables (v.getCables()) {}
std::optional<EditorPort> CableViewPortLocationHelper::getNearestPort (juce::Point<int>, const juce::Component*) const { return {}; }
std::optional<EditorPort> CableViewPortLocationHelper::getNearestInputPort (juce::Point<int>, const BaseProcessor*) const { return {}; }
bool CableViewPortLocationHelper::hasCableAtInput (const EditorPort&) const { return false; }
bool CableViewPortLocationHelper::isFedBy (const BaseProcessor*, const BaseProcessor*) const { return false; }
std::vector<ProcessorEditor*> CableViewPortLocationHelper::getEditorsInSearchOrder() const { return {}; }
