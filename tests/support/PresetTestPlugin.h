#pragma once

#include <thrum/core/PluginBase.h>
#include <thrum/core/PresetManager.h>

#include <memory>

namespace ferrox::test
{
/** A plug-in of the framework with one parameter ("gain"), whose preset slot the test fills. */
class PresetTestPlugin : public ferrox::PluginBase<PresetTestPlugin>
{
public:
    static constexpr const char* pluginName = "PresetTestPlugin";

    PresetTestPlugin() : ferrox::PluginBase<PresetTestPlugin> (&undoManager) {}

    static ParameterList buildParameterLayout()
    {
        ParameterList params;
        params.push_back (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "gain", 1 }, "Gain", 0.0f, 1.0f, 0.5f));
        return params;
    }

    void processAudioBlock (juce::AudioBuffer<float>&) override {}
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }

    /** A new manager of the given type in the preset slot, built on this plug-in's parameters. */
    template <typename Manager = ferrox::PresetManager>
    Manager& install()
    {
        auto manager = std::make_unique<Manager> (paramTree);
        auto& result = *manager;
        presets = std::move (manager);
        return result;
    }

    void removeManager() { presets.reset(); }

    void setGain (float value) { paramTree.getParameter ("gain")->setValueNotifyingHost (value); }
    float getGain() { return paramTree.getParameter ("gain")->getValue(); }

    juce::UndoManager undoManager;
};
} // namespace ferrox::test
