/*
 * Keeps the zoom in the project's state and lays out the board and zoom controls with it. The
 * buttons and the default-zoom setting all follow one path: setScale checks and writes zoomValue,
 * then resized reads it through getScale and hands it to the board. setScale does no layout
 * itself, so a caller must follow it with resized.
 */
#include "BoardViewport.h"

#include <thrum/core/SharedObjects.h>
#include <thrum/gui/BoardGeometry.h>

#include <BinaryData.h>

namespace
{
std::unique_ptr<juce::Drawable> loadIcon (const char* data, int size)
{
    return juce::Drawable::createFromImageData (data, (size_t) size);
}
} // namespace

BoardViewport::BoardViewport (juce::AudioProcessorValueTreeState& paramTree, ProcessorChain& chain, ferrox::HostContextProvider& hostContextProvider)
    : board (chain, hostContextProvider),
      pluginSettings (ferrox::getSharedPluginSettings())
{
    pluginSettings->addProperties ({ { defaultZoomSetting, 1.0 }, { portTooltipsSetting, true } });
    // One connection hears the changes of every key; the handler picks its two.
    pluginSettings->addPropertyListener<&BoardViewport::globalSettingChanged> (this, { defaultZoomSetting });

    const juce::Identifier zoomID { zoomLevelProperty };
    // Only a project without a zoom takes the user's default. The null undo manager keeps this
    // write out of the undo history.
    if (! paramTree.state.hasProperty (zoomID))
        paramTree.state.setProperty (zoomID, board_geometry::sanitiseStoredZoom (pluginSettings->getProperty<double> (defaultZoomSetting)), nullptr);

    // From here on zoomValue is bound to the tree's property, so assigning to it writes the
    // project state.
    zoomValue.referTo (paramTree.state.getPropertyAsValue (zoomID, nullptr, true));

    // A stored zoom comes from a project file: a damaged or out-of-range one
    // is repaired here rather than laid out with.
    setScale ((float) board_geometry::sanitiseStoredZoom ((double) zoomValue.getValue()));

    setTooltipWindowShown (pluginSettings->getProperty<bool> (portTooltipsSetting));

    // False leaves ownership here: the board is a member and the viewport must not delete it.
    setViewedComponent (&board, false);
    getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (scrollBarThumbColour));
    getHorizontalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (scrollBarThumbColour));
    setScrollBarsShown (true, true, false, false);

    // setImages copies the drawable, so the temporary may die at the end of the statement.
    zoomInButton.setImages (loadIcon (BinaryData::magnifyingglassplussolid_svg, BinaryData::magnifyingglassplussolid_svgSize).get());
    zoomInButton.setColour (juce::DrawableButton::backgroundColourId, BoardComponent::getButtonBackgroundColour());
    addAndMakeVisible (zoomInButton);
    zoomInButton.onClick = [this]
    {
        // A step past the range is refused, not clamped: from 1.0 six clicks reach about 1.77, and
        // the seventh, at about 1.95, changes nothing.
        setScale ((float) (double) zoomValue.getValue() * board_geometry::zoomStep);
        resized();
    };

    zoomOutButton.setImages (loadIcon (BinaryData::magnifyingglassminussolid_svg, BinaryData::magnifyingglassminussolid_svgSize).get());
    zoomOutButton.setColour (juce::DrawableButton::backgroundColourId, BoardComponent::getButtonBackgroundColour());
    addAndMakeVisible (zoomOutButton);
    zoomOutButton.onClick = [this]
    {
        setScale ((float) (double) zoomValue.getValue() / board_geometry::zoomStep);
        resized();
    };

    addAndMakeVisible (zoomLabel);
}

BoardViewport::~BoardViewport()
{
    // The listener goes first, while the settings pointer is still held. The board is detached
    // last but before it dies, as members are destroyed ahead of the Viewport base.
    pluginSettings->removePropertyListener (this);
    pluginSettings.reset();
    tooltipWindow.reset();
    setViewedComponent (nullptr, false);
}

float BoardViewport::getScale() const
{
    // Checked on each read, because the property can change in the tree without passing through
    // setScale.
    return (float) board_geometry::sanitiseStoredZoom ((double) zoomValue.getValue());
}

void BoardViewport::setScale (float newScale)
{
    if (! board_geometry::isZoomInRange (newScale))
        return;

    zoomValue = (double) newScale;
    zoomLabel.setText (board_geometry::zoomLabelText ((double) zoomValue.getValue()), juce::dontSendNotification);
}

void BoardViewport::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();

    // Laid out once here, so that a zoom change re-lays out the board even
    // when its size stays the same.
    board.scaleFactor = getScale();
    board.resized();
    board.setBounds (0, 0, width, height);

    zoomInButton.setBounds (1, height - 33, 32, 32);
    zoomOutButton.setBounds (35, height - 33, 32, 32);
    zoomLabel.setBounds (68, height - 34, 100, 34);
}

void BoardViewport::setTooltipWindowShown (bool shouldShow)
{
    // Acts only when the state differs, so repeated calls neither rebuild nor drop the window.
    if (shouldShow && ! tooltipWindow.has_value())
        tooltipWindow.emplace (this, tooltipDelayMs);
    else if (! shouldShow && tooltipWindow.has_value())
        tooltipWindow.reset();
}

void BoardViewport::globalSettingChanged (std::string_view settingID)
{
    if (settingID == portTooltipsSetting)
    {
        const auto showTooltips = pluginSettings->getProperty<bool> (portTooltipsSetting);
        juce::Logger::writeToLog (juce::String ("Showing port tooltips: ") + (showTooltips ? "TRUE" : "FALSE"));
        setTooltipWindowShown (showTooltips);
    }
    else if (settingID == defaultZoomSetting)
    {
        // A new default also replaces the zoom of the open project. The label is logged
        // afterwards, so it shows the zoom in effect.
        setScale ((float) board_geometry::sanitiseStoredZoom (pluginSettings->getProperty<double> (defaultZoomSetting)));
        resized();
        juce::Logger::writeToLog ("Default zoom level set to: " + zoomLabel.getText());
    }
}
