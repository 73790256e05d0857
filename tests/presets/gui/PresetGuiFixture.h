#pragma once

#include <thrum/core/PluginBase.h>
#include <thrum/core/PresetManager.h>

#include <support/FakeDesktop.h>
#include <support/MessageLoop.h>

#include <gtest/gtest.h>

namespace ferrox::test
{
/** A plug-in of the framework with one parameter, whose preset slot the test fills. */
class PresetGuiPlugin : public ferrox::PluginBase<PresetGuiPlugin>
{
public:
    static constexpr const char* pluginName = "PresetGuiPlugin";

    PresetGuiPlugin() : ferrox::PluginBase<PresetGuiPlugin> (&undoManager) {}

    static ParameterList buildParameterLayout()
    {
        ParameterList params;
        params.push_back (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "gain", 1 }, "Gain", 0.0f, 1.0f, 0.5f));
        return params;
    }

    void processAudioBlock (juce::AudioBuffer<float>&) override {}
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }

    ferrox::PresetManager& installManager()
    {
        presets = std::make_unique<ferrox::PresetManager> (paramTree);
        return *presets;
    }

    void setGain (float value) { paramTree.getParameter ("gain")->setValueNotifyingHost (value); }
    float getGain() { return paramTree.getParameter ("gain")->getValue(); }

    juce::UndoManager undoManager;
};

inline ferrox::Preset makePreset (const juce::String& name, const juce::String& vendor, const juce::String& category = {})
{
    juce::XmlElement state ("Parameters");
    state.setAttribute ("id", vendor + "/" + category + "/" + name);
    return ferrox::Preset { name, vendor, state, category };
}

/** A user preset folder (recorded for the manager) under the per-process home, removed by the destructor. */
struct UserPresetFolder
{
    explicit UserPresetFolder (ferrox::PresetManager& manager)
        : folder (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                      .getChildFile ("PresetGuiTest/Presets").getNonexistentSibling())
    {
        folder.createDirectory();
        manager.setUserPresetConfigFile ("PresetGuiTest/UserPresets.txt");
        manager.setUserPresetPath (folder);
    }

    ~UserPresetFolder()
    {
        folder.setReadOnly (false, true);
        folder.getParentDirectory().deleteRecursively();
    }

    juce::File folder;
};

/** Lets posted messages and async updates run. */
inline void pumpMessages (int ms = 50)
{
    runMessageLoopUntil ([] { return false; }, ms);
}
} // namespace ferrox::test
