// The tool bar in a window of its own on the X display, with the preset
// menu open over it, as the user sees it; the screen is written as a PNG
// under the build folder.
#include <thrum/plugin/ThrumPlugin.h>
#include <thrum/core/gui/ThrumLNF.h>
#include <thrum/gui/ToolBar.h>

#include <support/MessageLoop.h>
#include <support/X11Window.h>

#include <gtest/gtest.h>

namespace
{
struct BareEditor : juce::AudioProcessorEditor
{
    explicit BareEditor (juce::AudioProcessor& owner) : juce::AudioProcessorEditor (owner) {}
};

/** A window-sized stand-in for the editor: dark background, the tool bar along the bottom. */
struct Stage : juce::Component
{
    explicit Stage (ToolBar& bar) : toolBar (bar) { addAndMakeVisible (toolBar); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff2a2a2a)); }
    void resized() override { toolBar.setBounds (getLocalBounds().removeFromBottom (40)); }
    ToolBar& toolBar;
};

} // namespace

TEST (ToolBarWindow, ScreenshotWithThePresetMenuOpen)
{
    if (ferrox::test::screenSize().width == 0)
        GTEST_SKIP() << "no X display";

    Thrum plugin;
    plugin.prepareToPlay (48000.0, 512);
    BareEditor editor (plugin);
    ferrox::HostContextProvider hostContext (plugin, editor);
    ToolBar toolBar (plugin, hostContext);

    auto lnfAllocator = ferrox::getSharedLNFAllocator();
    Stage stage (toolBar);
    stage.setLookAndFeel (lnfAllocator->getLookAndFeel<ThrumLNF>());
    stage.setBounds (100, 560, 1000, 600);
    stage.addToDesktop (juce::ComponentPeer::windowHasDropShadow);
    stage.setVisible (true);
    ASSERT_TRUE (ferrox::test::runMessageLoopUntil ([&stage] { return stage.isShowing(); }));
    // Menus close at once while the process is not in front.
    stage.toFront (true);
    ferrox::test::runMessageLoopUntil ([] { return juce::Process::isForegroundProcess(); }, 2000);
    ferrox::test::runMessageLoopUntil ([] { return false; }, 300);

    // Windows of other tests on the shared display may take the focus, which
    // closes an open menu: open it again until it stays open for a while.
    auto& box = toolBar.getPresetsComp().getPresetBox();
    auto stayedOpen = false;
    for (int attempt = 0; attempt < 20 && ! stayedOpen; ++attempt)
    {
        juce::PopupMenu::dismissAllActiveMenus();
        stage.toFront (true);
        ferrox::test::runMessageLoopUntil ([] { return juce::Process::isForegroundProcess(); }, 1000);
        box.showPopup();
        ferrox::test::runMessageLoopUntil ([] { return false; }, 500);
        stayedOpen = box.isPopupActive();
    }
    ASSERT_TRUE (stayedOpen);

    auto* peer = stage.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto shot = ferrox::test::captureWindow ((unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle());
    ASSERT_EQ (shot.width, 1000);
    ASSERT_EQ (shot.height, 600);
    const auto path = std::string (FERROX_SCREENSHOT_DIR) + "/thrum_tool_bar_preset_menu.png";
    EXPECT_TRUE (ferrox::test::writePng (path, shot));

    // The menu covers part of the board area above the bar: not all of it is the stage's grey.
    EXPECT_LT (shot.count ({ 0x2a, 0x2a, 0x2a }, 2), 1000 * 560);

    juce::PopupMenu::dismissAllActiveMenus();
    ferrox::test::runMessageLoopUntil ([] { return false; }, 100);
    stage.setLookAndFeel (nullptr);
}
