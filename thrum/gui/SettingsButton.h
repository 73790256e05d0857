#pragma once

#include <thrum/core/GlobalPluginSettings.h>
#include <thrum/core/LNFAllocator.h>
#include <thrum/core/ProjectLinks.h>
#include <thrum/core/Rocket.h>
#include <thrum/core/gui/OpenGLHelper.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/**
    The cog button at the right end of the tool bar. A click opens the
    settings menu: switches for the boolean global settings, the board's
    default zoom, the user manual and source pages, and a copy of the
    diagnostic text. Every opening reads the settings afresh and colours the
    items that are on (and the current default zoom) yellow.

    The button also applies "use_opengl": it makes OpenGL availability that
    setting's default and switches the plug-in's OpenGL helper whenever the
    setting changes, from the menu or from an edited settings file. Message
    thread only.
*/
class SettingsButton : public juce::DrawableButton,
                       public rocket::trackable
{
public:
    /** openGLHelper is the plug-in's, null where it has none. */
    SettingsButton (juce::AudioProcessor& plugin, ferrox::OpenGLHelper* openGLHelper);
    ~SettingsButton() override;

    /** The menu as the next click would show it. */
    juce::PopupMenu createSettingsMenu();

    /** Opens the menu at the mouse, upwards, over the editor window. */
    void showSettingsMenu();

    /** The settings' change handler; acts on "use_opengl" only. */
    void globalSettingChanged (ferrox::SettingID settingID);

    /** OpenGL can be offered: a helper exists and it found a version above 1. */
    bool isOpenGLAvailable() const noexcept;

    static constexpr ferrox::SettingID cableVizID = "cable_viz_onoff";
    static constexpr ferrox::SettingID openglID = "use_opengl";
    static constexpr ferrox::SettingID refreshParamTreeID = "refresh_param_tree";
    static constexpr ferrox::SettingID defaultZoomID = "default_zoom";
    static constexpr ferrox::SettingID portTooltipsID = "port_tooltips";

    static constexpr juce::uint32 onColour = 0xFFFFFF00;
    static constexpr juce::uint32 offColour = 0xFFFFFFFF;

    static inline const juce::String userManualURL = juce::String (ferrox::projectWebPage) + "/thrum/manual";
    static inline const juce::String sourceCodeURL = juce::String (ferrox::projectWebPage) + "/thrum/source";

private:
    void addPluginSettingMenuOption (const juce::String& name, ferrox::SettingID setting, juce::PopupMenu& menu, int itemID);
    void defaultZoomMenu (juce::PopupMenu& menu, int itemID);
    void copyDiagnosticInfo();

    juce::AudioProcessor& plugin;
    ferrox::OpenGLHelper* openGLHelper;
    std::shared_ptr<ferrox::GlobalPluginSettings> pluginSettings;
    std::shared_ptr<ferrox::LNFAllocator> lnfAllocator;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsButton)
};
