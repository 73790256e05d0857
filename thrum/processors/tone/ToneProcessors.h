#pragma once

#include <thrum/graph/ProcessorStore.h>

/**
    Adds every tone processor type to the registry, one line per type in
    ToneProcessors.cpp. Only this unit includes the category's processor headers,
    so the registry itself builds without them.
*/
void addToneProcessors (ProcessorRegistry& registry);
