#pragma once

#include <thrum/graph/ProcessorStore.h>

/**
    The process-wide table of every processor type the board offers, built
    once when the module is loaded and never changed. Each type has one line
    in ProcessorRegistry.cpp.
*/
const ProcessorRegistry& getProcessorRegistry();
