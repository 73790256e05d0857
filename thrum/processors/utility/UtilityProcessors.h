#pragma once

#include <thrum/graph/ProcessorStore.h>

/**
    Adds every utility processor type to the registry, one line per type in
    UtilityProcessors.cpp. Only this unit includes the category's processor headers,
    so the registry itself builds without them.
*/
void addUtilityProcessors (ProcessorRegistry& registry);
