#pragma once

#include <thrum/graph/ProcessorStore.h>

/**
    Adds every drive processor type to the registry, one line per type in
    DriveProcessors.cpp. Only this unit includes the category's processor headers,
    so the registry itself builds without them.
*/
void addDriveProcessors (ProcessorRegistry& registry);
