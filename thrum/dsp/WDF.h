#pragma once

/** The whole wave-digital-filter element library (ferrox::wdft). */
#include "DeferredImpedanceScope.h"
#include "WDFAdaptors.h"
#include "WDFBase.h"
#include "WDFOmega.h"
#include "WDFOnePorts.h"
#include "WDFRoots.h"
#include "WDFRtype.h"
