/*
 * Checks the settings button: which entries its menu offers, how they show the current settings,
 * and what choosing them does. Each test starts from a new settings file, makes a button on a
 * processor and an optional OpenGL helper, and asks it for a menu. A chosen item changes the
 * shared settings, and from there the change reaches listeners, the file on disk and the OpenGL
 * helper. A menu is a snapshot of the settings at the time it was made, so tests ask for a new one
 * after a change.
 */
#include <thrum/core/GlobalPluginSettings.h>
#include <thrum/core/SharedObjects.h>
#include <thrum/gui/SettingsButton.h>

#include <support/CapturingLogger.h>
#include <support/FakeDesktop.h>
#include <support/NullProcessor.h>
#include <support/PopupMenuWalk.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using ferrox::test::chooseMenuItem;
using ferrox::test::findMenuItem;
using ferrox::test::findSubMenu;
using ferrox::test::menuTexts;
using ferrox::test::walkMenu;

const juce::Colour yellow { 0xFFFFFF00 };
const juce::Colour white { 0xFFFFFFFF };

/**
    A settings file of the test's own, with the keys that the plug-in and the
    board would register; the shared settings object is made fresh from it.
*/
class SettingsMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The old file has to go before initialise() is given its path, or values left by an
        // earlier run could replace the defaults added below.
        settingsFile.deleteFile();
        settings = ferrox::getSharedPluginSettings();
        settings->initialise (settingsFile, 60000);
        settings->addProperties ({ { "cable_viz_onoff", true }, { "port_tooltips", true }, { "default_zoom", 1.0 } });
    }

    void TearDown() override
    {
        // The buttons are locals of the test bodies and are gone by now. The fixture lets go of
        // the settings before it deletes their file.
        settings.reset();
        settingsFile.deleteFile();
    }

    /** Counts change notifications per key, as a listening component would. */
    struct Listener : rocket::trackable
    {
        // A listener is a local of a test and dies before the settings do; being rocket::trackable
        // ends its connection at that point.
        void changed (ferrox::SettingID id) { changes.add (juce::String (std::string (id))); }
        juce::StringArray changes;
    };

    const juce::File settingsFile = ferrox::GlobalPluginSettings::getDefaultSettingsFile();
    std::shared_ptr<ferrox::GlobalPluginSettings> settings;
    ferrox::test::NullProcessor processor;
    ferrox::test::FakeDesktop desktop;
};
} // namespace

TEST_F (SettingsMenuTest, OffersTheSwitchesZoomAndPages)
{
    // The entry for this key is offered only if the key exists, so it is added before the menu is
    // made.
    settings->addProperties ({ { "refresh_param_tree", true } });
    settings->setProperty<bool> ("port_tooltips", false);

    ferrox::OpenGLHelper openGL;
    // Has to be set before the button is constructed, since the constructor is where availability
    // is checked.
    openGL.openGLMajorVersion = 3;
    SettingsButton button (processor, &openGL);
    const auto menu = button.createSettingsMenu();

    EXPECT_EQ (menuTexts (menu), (juce::StringArray { "Cable Visualizations", "Use OpenGL", "Refresh Parameter Tree", "Default Zoom",
                                                      "Show Port Tooltips", "---", "User Manual", "View Source Code", "Copy Diagnostic Info" }));

    struct Expected
    {
        const char* text;
        int id;
        juce::Colour colour;
    };
    // OpenGL is available, so its default is on; tooltips were switched off.
    for (const auto& [text, id, colour] : { Expected { "Cable Visualizations", 100, yellow }, Expected { "Use OpenGL", 200, yellow },
                                            Expected { "Refresh Parameter Tree", 300, yellow }, Expected { "Show Port Tooltips", 500, white } })
    {
        const auto* item = findMenuItem (menu, text);
        ASSERT_NE (item, nullptr) << text;
        EXPECT_EQ (item->itemID, id) << text;
        EXPECT_EQ (item->colour, colour) << text;
        EXPECT_TRUE (item->isEnabled);
        // State is shown by colour alone: yellow for on, white for off, and no tick in either
        // case.
        EXPECT_FALSE (item->isTicked);
    }
}

TEST_F (SettingsMenuTest, LeavesOutWhatIsNotThere)
{
    // No OpenGL helper and no "refresh_param_tree" in the file.
    SettingsButton button (processor, nullptr);
    EXPECT_FALSE (button.isOpenGLAvailable());
    // With no helper the switch's default follows availability and is off.
    EXPECT_FALSE (settings->getProperty<bool> ("use_opengl"));
    EXPECT_EQ (menuTexts (button.createSettingsMenu()),
               (juce::StringArray { "Cable Visualizations", "Default Zoom", "Show Port Tooltips", "---", "User Manual", "View Source Code", "Copy Diagnostic Info" }));

    ferrox::OpenGLHelper oldDriver;
    // A helper alone is not enough: major version 1 counts as unavailable, while 3 and 4 in the
    // other tests are accepted.
    oldDriver.openGLMajorVersion = 1;
    SettingsButton oldButton (processor, &oldDriver);
    const auto oldMenu = oldButton.createSettingsMenu();
    EXPECT_EQ (findMenuItem (oldMenu, "Use OpenGL"), nullptr);
}

TEST_F (SettingsMenuTest, ZoomEntriesAndTheirHighlight)
{
    SettingsButton button (processor, nullptr);
    // The nine steps are powers of 1.1 from -4 to 4, with the fraction of the percentage cut off
    // rather than rounded: 1 / 1.1 = 0.909 reads "90%" and 1.1 to the fourth, 1.4641, reads
    // "146%".
    const juce::StringArray texts { "68%", "75%", "82%", "90%", "100%", "110%", "121%", "133%", "146%" };

    struct Case
    {
        double currentZoom;
        const char* highlighted; // null: none
    };
    // A zoom between two steps, such as 1.05, highlights nothing. The literal 1.21 differs in its
    // last bit from 1.1 squared as computed in double, so the comparison has to tolerate rounding.
    // The long number is 1.1 to the power of -4.
    for (const auto& [zoom, highlighted] : { Case { 1.0, "100%" }, Case { 1.21, "121%" }, Case { 1.05, nullptr }, Case { 0.6830134553650705, "68%" } })
    {
        settings->setProperty<double> ("default_zoom", zoom);
        const auto menu = button.createSettingsMenu();
        const auto* zoomMenu = findSubMenu (menu, "Default Zoom");
        ASSERT_NE (zoomMenu, nullptr);
        const auto entries = walkMenu (*zoomMenu);
        ASSERT_EQ (entries.size(), 9u);
        for (size_t i = 0; i < entries.size(); ++i)
        {
            EXPECT_EQ (entries[i].text, texts[(int) i]);
            // Ids follow the list from 401, so "100%" at index 4 has id 405.
            EXPECT_EQ (entries[i].itemID, 401 + (int) i);
            EXPECT_EQ (entries[i].colour, highlighted != nullptr && texts[(int) i] == highlighted ? yellow : white) << zoom << " " << texts[(int) i];
        }
    }
}

TEST_F (SettingsMenuTest, ChoosingAZoomStoresIt)
{
    SettingsButton button (processor, nullptr);
    Listener listener;
    settings->addPropertyListener<&Listener::changed> (&listener, { "default_zoom" });

    const auto menu = button.createSettingsMenu();
    ASSERT_TRUE (chooseMenuItem (*findSubMenu (menu, "Default Zoom"), "121%"));
    // What is stored is the exact step, not the 1.21 that the label suggests.
    EXPECT_DOUBLE_EQ (settings->getProperty<double> ("default_zoom"), std::pow (1.1, 2.0));
    EXPECT_EQ (listener.changes, juce::StringArray { "default_zoom" });
    // The file is read right after the choice with no wait, so the change must already have been
    // written by then.
    EXPECT_TRUE (settingsFile.loadFileAsString().contains ("1.21"));

}

TEST_F (SettingsMenuTest, ASwitchTogglesTheValueTheMenuShowed)
{
    SettingsButton button (processor, nullptr);
    Listener listener;
    settings->addPropertyListener<&Listener::changed> (&listener, { "cable_viz_onoff" });

    ASSERT_TRUE (chooseMenuItem (button.createSettingsMenu(), "Cable Visualizations"));
    EXPECT_FALSE (settings->getProperty<bool> ("cable_viz_onoff"));
    EXPECT_EQ (listener.changes, juce::StringArray { "cable_viz_onoff" });
    // Parsing the file also shows that it is valid JSON and that the settings sit under
    // "plugin_settings".
    const auto written = nlohmann::json::parse (settingsFile.loadFileAsString().toStdString());
    EXPECT_EQ (written["plugin_settings"]["cable_viz_onoff"], false);

    const auto menu = button.createSettingsMenu();
    // Needs the newly made menu: the earlier one was built while the switch was still on.
    EXPECT_EQ (findMenuItem (menu, "Cable Visualizations")->colour, white);
    ASSERT_TRUE (chooseMenuItem (menu, "Cable Visualizations"));
    EXPECT_TRUE (settings->getProperty<bool> ("cable_viz_onoff"));
}

TEST_F (SettingsMenuTest, UseOpenGLSwitchesTheHelper)
{
    ferrox::test::CapturingLogger log;
    juce::Component editor;
    ferrox::OpenGLHelper openGL;
    openGL.openGLMajorVersion = 4;
    // The helper needs its component before the button is made, because the button's constructor
    // already attaches it.
    openGL.setComponent (&editor);

    {
        SettingsButton button (processor, &openGL);
        EXPECT_EQ (log.count ("Checking OpenGL availability..."), 1);
        EXPECT_EQ (log.count ("OpenGL is available on this system: TRUE"), 1);
        // The default (available) takes effect when the button is made.
        EXPECT_TRUE (openGL.isAttached());
        EXPECT_EQ (log.count ("Using OpenGL: TRUE"), 1);

        // Each choice uses a new menu, because an item switches to the opposite of the value its
        // own menu showed.
        ASSERT_TRUE (chooseMenuItem (button.createSettingsMenu(), "Use OpenGL"));
        EXPECT_FALSE (openGL.isAttached());
        EXPECT_EQ (log.count ("Using OpenGL: FALSE"), 1);

        ASSERT_TRUE (chooseMenuItem (button.createSettingsMenu(), "Use OpenGL"));
        EXPECT_TRUE (openGL.isAttached());
        EXPECT_EQ (log.count ("Using OpenGL: TRUE"), 2);

        // A notification that matches the helper's state writes nothing.
        button.globalSettingChanged ("use_opengl");
        button.globalSettingChanged ("cable_viz_onoff");
        // The shorter text matches both outcomes: two TRUE and one FALSE make 3, so neither direct
        // call above added a line.
        EXPECT_EQ (log.count ("Using OpenGL: "), 3);
    }

    // Gone with the button: a later change reaches nobody.
    settings->setProperty<bool> ("use_opengl", false);
    EXPECT_TRUE (openGL.isAttached());
    // The setting no longer drives the helper, so the test detaches it itself while the editor
    // component still exists.
    openGL.detach();
}

TEST_F (SettingsMenuTest, PagesAndDiagnosticsGoToTheDesktop)
{
    ferrox::test::CapturingLogger log;
    SettingsButton button (processor, nullptr);
    const auto menu = button.createSettingsMenu();

    ASSERT_TRUE (chooseMenuItem (menu, "User Manual"));
    ASSERT_TRUE (chooseMenuItem (menu, "View Source Code"));
    // Both pages are compared as one list, so their order counts and an extra opened page would
    // fail too.
    EXPECT_EQ (desktop.openedURLs, (std::vector<juce::String> { SettingsButton::userManualURL, SettingsButton::sourceCodeURL }));

    ASSERT_TRUE (chooseMenuItem (menu, "Copy Diagnostic Info"));
    EXPECT_EQ (log.count ("Copying diagnostic info..."), 1);
    // The text ends with a newline, which is trimmed first so that it does not count as an empty
    // sixth line.
    const auto lines = juce::StringArray::fromLines (desktop.clipboardText.trimEnd());
    ASSERT_EQ (lines.size(), 5);
    const char* starts[] = { "Version: ", "Commit: ", "Build: ", "System: ", "Plugin Info: " };
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE (lines[i].startsWith (starts[i])) << lines[i];
    EXPECT_TRUE (desktop.clipboardText.endsWith ("\n"));
}

TEST_F (SettingsMenuTest, ButtonLooksTheWayItShould)
{
    SettingsButton button (processor, nullptr);
    EXPECT_EQ (button.getName(), "Settings");
    EXPECT_EQ (button.getStyle(), juce::DrawableButton::ImageFitted);
    EXPECT_NE (button.getNormalImage(), nullptr);
}
