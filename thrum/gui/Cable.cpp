/*
 * Builds a cable component that keeps its connection and references to the board and the cable
 * view, both of which must outlive it. Its paint draws nothing, and hitTest refuses each point, so
 * JUCE offers mouse clicks to whatever lies behind the cable.
 */
#include "Cable.h"

#include "CableView.h"

Cable::Cable (BoardComponent& b, CableView& v, const ConnectionInfo& c) : connection (c), board (b), cableView (v) { setName ("Thrum_Cable"); }
Cable::~Cable() = default;
void Cable::resized() {}
void Cable::paint (juce::Graphics&) {}
bool Cable::hitTest (int, int) { return false; }
void Cable::updateStartPoint (bool) {}
void Cable::updateEndPoint (bool) {}
void Cable::updatePath() {}
void Cable::repaintIfNeeded() {}
float Cable::getCableThickness (float) noexcept { return minCableThickness; }
int Cable::getNumPoints() const { return 0; }
juce::Path Cable::getPathCopy() const { return {}; }
juce::Point<float> Cable::getPointOnCubicCurve (float) const { return {}; }
void Cable::setLevelDB (float) noexcept {}
std::uint64_t Cable::pack (juce::Point<float>) noexcept { return 0; }
juce::Point<float> Cable::unpack (std::uint64_t) noexcept { return {}; }
