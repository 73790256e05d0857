#pragma once

#include <thrum/core/GlobalPluginSettings.h>
#include <thrum/core/Rocket.h>
#include <thrum/gui/BoardComponent.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>
#include <string_view>

/**
    The editor window's middle band: the board, its zoom buttons and zoom
    label, and the port tooltips. The zoom lives in the project (the
    parameter tree's state property "zoom_level"); a new project starts at
    the user's setting "default_zoom". Zooming changes the size of the
    editors, not of the board, which always fills the band.
*/
class BoardViewport : public juce::Viewport,
                      public rocket::trackable
{
public:
    BoardViewport (juce::AudioProcessorValueTreeState& paramTree, ProcessorChain& chain, ferrox::HostContextProvider& hostContextProvider);
    ~BoardViewport() override;

    void resized() override;

    /** Sets the zoom when it lies within 0.45 ... 1.8 and updates the label; other values change nothing. */
    void setScale (float newScale);

    /** Follows "port_tooltips" and "default_zoom". */
    void globalSettingChanged (std::string_view settingID);

    /** The zoom as the layout uses it: the stored value, made safe (see board_geometry::sanitiseStoredZoom). */
    [[nodiscard]] float getScale() const;

    [[nodiscard]] BoardComponent& getBoard() noexcept { return board; }
    [[nodiscard]] juce::DrawableButton& getZoomInButton() noexcept { return zoomInButton; }
    [[nodiscard]] juce::DrawableButton& getZoomOutButton() noexcept { return zoomOutButton; }
    [[nodiscard]] juce::Label& getZoomLabel() noexcept { return zoomLabel; }
    [[nodiscard]] const juce::Value& getZoomValue() const noexcept { return zoomValue; }
    [[nodiscard]] bool hasTooltipWindow() const noexcept { return tooltipWindow.has_value(); }

    static constexpr const char* zoomLevelProperty = "zoom_level";
    static constexpr std::string_view defaultZoomSetting = "default_zoom";
    static constexpr std::string_view portTooltipsSetting = "port_tooltips";
    static constexpr int tooltipDelayMs = 1000;
    static constexpr juce::uint32 scrollBarThumbColour = 0xff0eded4;

private:
    void setTooltipWindowShown (bool shouldShow);

    BoardComponent board;
    juce::DrawableButton zoomInButton { "Zoom In", juce::DrawableButton::ImageOnButtonBackground };
    juce::DrawableButton zoomOutButton { "Zoom Out", juce::DrawableButton::ImageOnButtonBackground };
    juce::Label zoomLabel;
    juce::Value zoomValue;
    std::optional<juce::TooltipWindow> tooltipWindow;
    std::shared_ptr<ferrox::GlobalPluginSettings> pluginSettings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BoardViewport)
};
