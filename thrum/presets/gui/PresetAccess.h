#pragma once

// The few reads of the preset manager's map that the preset menus make.
#include <thrum/core/PresetManager.h>

namespace ferrox::preset_access
{
/** Calls fn (key, preset) for every preset of the manager's map, in key order. */
template <typename Fn>
void forEachPreset (const PresetManager& manager, Fn&& fn)
{
    for (const auto& [key, preset] : manager.getPresetMap())
        if (preset != nullptr)
            fn (key, *preset);
}

/** The map's preset under a key, or null. */
inline const Preset* findPreset (const PresetManager& manager, int key)
{
    const auto& map = manager.getPresetMap();
    const auto found = map.find (key);
    return found != map.end() ? found->second.get() : nullptr;
}
} // namespace ferrox::preset_access
