#pragma once

#include <memory>

namespace ferrox
{
class GlobalPluginSettings;
class LNFAllocator;

/**
    Process-wide objects shared by every plug-in instance in the process.

    Each getter hands out a shared reference to the one live object, creating
    it when none is alive. The process keeps only a weak reference, so the
    object dies with its last holder and a later instance starts afresh.
    Callable from any thread.
*/
std::shared_ptr<GlobalPluginSettings> getSharedPluginSettings();
std::shared_ptr<LNFAllocator> getSharedLNFAllocator();

/** Release the process's weak references; called when the module is unloaded. */
void destroySharedPluginSettingsRef();
void destroySharedLNFAllocatorRef();
} // namespace ferrox
