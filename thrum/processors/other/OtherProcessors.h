#pragma once

#include <thrum/graph/ProcessorStore.h>

/**
    Adds every other processor type to the registry, one line per type in
    OtherProcessors.cpp. Only this unit includes the category's processor headers,
    so the registry itself builds without them.
*/
void addOtherProcessors (ProcessorRegistry& registry);
