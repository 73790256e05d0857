#pragma once

#include <thrum/graph/ProcessorStore.h>

/**
    Adds every modulation processor type to the registry, one line per type in
    ModulationProcessors.cpp. Only this unit includes the category's processor headers,
    so the registry itself builds without them.
*/
void addModulationProcessors (ProcessorRegistry& registry);
