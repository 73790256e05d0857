// The graph loader tells the forwarding manager to notify the host after a
// load. Until the manager's own implementation is part of this library, this
// weak default lets everything that uses the loader link; the manager's real
// definition replaces it wherever both are linked. No manager object can
// exist without that implementation, so this body is never reached.
#include "ParamForwardManager.h"

__attribute__ ((weak)) void ParamForwardManager::notifyHostParameterInfoChanged() {}
