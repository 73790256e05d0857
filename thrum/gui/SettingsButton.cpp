/*
 * Implements a cog button that opens a popup menu of plugin-wide settings and keeps the OpenGL
 * helper in step with one of them. Menu items don't touch the helper: they write to the shared
 * settings, and the listener registered in the constructor attaches or detaches OpenGL when its
 * setting changes. The menu is rebuilt on every click, so its colours show the values at that
 * moment.
 */
#include "SettingsButton.h"

#include <thrum/core/PluginLogger.h>
#include <thrum/core/SharedObjects.h>
#include <thrum/core/gui/DesktopServices.h>
#include <thrum/core/gui/ThrumLNF.h>

#include <BinaryData.h>

#include <cmath>

namespace
{
juce::String trueFalse (bool value)
{
    return value ? "TRUE" : "FALSE";
}

/** The embedded cog, drawn in black so that it can be recoloured; shown white here. */
std::unique_ptr<juce::Drawable> makeCogImage()
{
    auto cog = juce::Drawable::createFromImageData (BinaryData::cogsolid_svg, (size_t) BinaryData::cogsolid_svgSize);
    if (cog != nullptr)
        cog->replaceColour (juce::Colours::black, juce::Colours::white);
    return cog;
}
} // namespace

SettingsButton::SettingsButton (juce::AudioProcessor& processor, ferrox::OpenGLHelper* helper)
    : juce::DrawableButton ("Settings", juce::DrawableButton::ImageFitted),
      plugin (processor),
      openGLHelper (helper),
      pluginSettings (ferrox::getSharedPluginSettings()),
      lnfAllocator (ferrox::getSharedLNFAllocator())
{
    juce::Logger::writeToLog ("Checking OpenGL availability...");
    const auto openGLAvailable = isOpenGLAvailable();
    juce::Logger::writeToLog ("OpenGL is available on this system: " + trueFalse (openGLAvailable));

    pluginSettings->addProperties ({ { openglID, openGLAvailable } });
    pluginSettings->addPropertyListener<&SettingsButton::globalSettingChanged> (this, { openglID });
    // Called by hand once so that the helper matches the setting from the start, without waiting
    // for a change.
    globalSettingChanged (openglID);

    const auto cog = makeCogImage();
    // The button keeps its own copies of the drawable, so the local cog may be destroyed when the
    // constructor ends.
    setImages (cog.get());
    onClick = [this] { showSettingsMenu(); };
}

SettingsButton::~SettingsButton()
{
    // The listener was registered with this object's address, so it has to be removed before the
    // button goes.
    pluginSettings->removePropertyListener (this);
}

bool SettingsButton::isOpenGLAvailable() const noexcept
{
    // The null test must come first. Major version 2 passes; 1 or 0 counts as unavailable.
    return openGLHelper != nullptr && openGLHelper->openGLMajorVersion > 1;
}

void SettingsButton::globalSettingChanged (ferrox::SettingID settingID)
{
    if (settingID != openglID || openGLHelper == nullptr)
        return;

    const auto shouldUseOpenGL = pluginSettings->getProperty<bool> (openglID);
    // Compares with the helper's real state, so a repeated notification neither attaches nor
    // detaches twice.
    if (shouldUseOpenGL == openGLHelper->isAttached())
        return;

    juce::Logger::writeToLog ("Using OpenGL: " + trueFalse (shouldUseOpenGL));
    if (shouldUseOpenGL)
        openGLHelper->attach();
    else
        openGLHelper->detach();
}

juce::PopupMenu SettingsButton::createSettingsMenu()
{
    juce::PopupMenu menu;
    addPluginSettingMenuOption ("Cable Visualizations", cableVizID, menu, 100);
    if (isOpenGLAvailable())
        addPluginSettingMenuOption ("Use OpenGL", openglID, menu, 200);
    // Offered only when this setting has been registered.
    if (pluginSettings->hasProperty (refreshParamTreeID))
        addPluginSettingMenuOption ("Refresh Parameter Tree", refreshParamTreeID, menu, 300);
    defaultZoomMenu (menu, 400);
    addPluginSettingMenuOption ("Show Port Tooltips", portTooltipsID, menu, 500);

    menu.addSeparator();
    menu.addItem ("User Manual", [] { ferrox::getDesktopServices().launcher->openURL (juce::URL (userManualURL)); });
    menu.addItem ("View Source Code", [] { ferrox::getDesktopServices().launcher->openURL (juce::URL (sourceCodeURL)); });
    menu.addItem ("Copy Diagnostic Info", [this] { copyDiagnosticInfo(); });
    return menu;
}

void SettingsButton::showSettingsMenu()
{
    auto menu = createSettingsMenu();
    menu.setLookAndFeel (lnfAllocator->getLookAndFeel<ThrumLNF>());

    // The menu's parent is the button's grandparent. If either level is absent this is null, and
    // JUCE opens the menu as its own desktop window.
    auto* editor = getParentComponent() != nullptr ? getParentComponent()->getParentComponent() : nullptr;
    const auto options = juce::PopupMenu::Options()
                             .withParentComponent (editor)
                             .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::upwards)
                             .withStandardItemHeight (27);
    menu.showMenuAsync (options);
}

void SettingsButton::addPluginSettingMenuOption (const juce::String& name, ferrox::SettingID setting, juce::PopupMenu& menu, int itemID)
{
    const auto isOn = pluginSettings->getProperty<bool> (setting);

    juce::PopupMenu::Item item (name);
    item.itemID = itemID;
    item.colour = juce::Colour (isOn ? onColour : offColour);
    // The new value is fixed when the menu is built: an item shown as on writes false. The action
    // holds its own copy of pluginSettings instead of this, so it doesn't depend on the button
    // when it runs later.
    item.action = [settings = pluginSettings, setting, isOn] { settings->setProperty<bool> (setting, ! isOn); };
    menu.addItem (std::move (item));
}

void SettingsButton::defaultZoomMenu (juce::PopupMenu& menu, int itemID)
{
    // 0 when missing or not a number, so that nothing is highlighted.
    const auto currentZoom = pluginSettings->getProperty<double> (defaultZoomID);

    juce::PopupMenu zoomMenu;
    for (int step = -4; step <= 4; ++step)
    {
        // Steps are powers of 1.1: -4 gives about 0.683, 0 gives 1.0 and 4 gives 1.4641. The label
        // truncates, so these read 68%, 100% and 146%, while the action stores the exact factor.
        const auto zoom = std::pow (1.1, (double) step);

        juce::PopupMenu::Item item (juce::String ((int) (zoom * 100.0)) + "%");
        // With itemID 400 the entries get 401 to 409, clear of the 500 used by the next item in
        // the main menu.
        item.itemID = itemID + 5 + step;
        // Compares with a tolerance because the factors are floating point. Neighbouring steps are
        // at least 0.068 apart, so at most one entry is highlighted.
        item.colour = juce::Colour (std::abs (zoom - currentZoom) <= 0.001 ? onColour : offColour);
        // Replaces numbers only: a damaged value of another kind stays as it is.
        item.action = [settings = pluginSettings, zoom] { settings->setProperty<double> (defaultZoomID, zoom); };
        zoomMenu.addItem (std::move (item));
    }

    menu.addSubMenu ("Default Zoom", zoomMenu, true);
}

void SettingsButton::copyDiagnosticInfo()
{
    juce::Logger::writeToLog ("Copying diagnostic info...");
    ferrox::getDesktopServices().clipboard->copyText (ferrox::getDiagnosticInfo (plugin));
}
