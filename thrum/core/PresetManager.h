#pragma once

namespace ferrox
{
/**
    Framework base of a plug-in's preset manager, held in the preset-manager
    slot of PluginBase. The slot may be empty, and every user of it checks:
    a plug-in without presets shows the host one unnamed program.
*/
class PresetManager
{
public:
    virtual ~PresetManager() = default;
};
} // namespace ferrox
