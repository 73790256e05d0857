#include "CableViewConnectionHelper.h"

#include "CableView.h"

CableViewConnectionHelper::CableViewConnectionHelper (CableView& v, BoardComponent& b) : cableView (v), board (b), cables (v.getCables()) {}
CableViewConnectionHelper::~CableViewConnectionHelper() = default;
void CableViewConnectionHelper::connectToProcessorChain() {}
void CableViewConnectionHelper::refreshConnections() {}
void CableViewConnectionHelper::connectionAdded (const ConnectionInfo&) {}
void CableViewConnectionHelper::connectionRemoved (const ConnectionInfo&) {}
void CableViewConnectionHelper::addCablesForProcessor (BaseProcessor*) {}
Cable* CableViewConnectionHelper::createCable (const ConnectionInfo&) { return nullptr; }
void CableViewConnectionHelper::releaseCable (Cable*) {}
