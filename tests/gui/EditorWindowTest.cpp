/*
 * Checks the layout of the plug-in's editor window and the size it takes when opened. The first
 * test opens an editor on a fresh plug-in, looks at the order of its child components, then
 * resizes it and compares the bounds of each part. The second writes a size into the plug-in's
 * state tree before it opens the editor, because that stored size decides the window's first
 * bounds. Both go through the same helper, which hands ownership of the editor to the test.
 */
#include <gtest/gtest.h>
#include <thrum/core/UIState.h>
#include <thrum/plugin/ThrumPlugin.h>
#include <thrum/gui/ThrumPluginEditor.h>

#include <limits>

namespace
{
std::unique_ptr<ThrumPluginEditor> openEditor (Thrum& plugin)
{
    // An editor of another type would turn into null in this cast, so callers assert on the result
    // before they use it.
    return std::unique_ptr<ThrumPluginEditor> (dynamic_cast<ThrumPluginEditor*> (plugin.createEditor()));
}

// Takes the sizes as juce::var so that a test can store text or NaN as well as numbers. Call it
// before the editor is opened.
void storeEditorSize (Thrum& plugin, const juce::var& width, const juce::var& height)
{
    auto lastSize = plugin.paramTree.state.getOrCreateChildWithName (ferrox::UIState::lastSizeType, nullptr);
    lastSize.setProperty (ferrox::UIState::widthProperty, width, nullptr);
    lastSize.setProperty (ferrox::UIState::heightProperty, height, nullptr);
}
} // namespace

TEST (EditorWindow, StacksTitleBarBoardAndToolBarUnderTheOverlay)
{
    Thrum plugin;
    auto editor = openEditor (plugin);
    ASSERT_NE (editor, nullptr);

    // Bottom to top: title bar, tool bar, board, overlay; besides them the
    // resizer corner and the preset menu's two hidden windows, which float
    // over the editor (they come to the front when shown).
    ASSERT_EQ (editor->getNumChildComponents(), 7);
    const auto indexOf = [&editor] (juce::Component& child) { return editor->getIndexOfChildComponent (&child); };
    EXPECT_EQ (indexOf (editor->getTitleBar()), 0);
    EXPECT_EQ (indexOf (editor->getToolBar()), 1);
    EXPECT_LT (indexOf (editor->getToolBar()), indexOf (editor->getBoardViewport()));
    EXPECT_LT (indexOf (editor->getBoardViewport()), indexOf (editor->getErrorMessageView()));
    auto& presets = editor->getToolBar().getPresetsComp();
    for (auto* window : { (juce::Component*) &presets.getSaveWindow(), (juce::Component*) &presets.getSearchWindow() })
    {
        EXPECT_EQ (window->getParentComponent(), editor.get());
        EXPECT_FALSE (window->isVisible());
    }
    EXPECT_TRUE (editor->getTitleBar().isVisible());
    EXPECT_TRUE (editor->getToolBar().isVisible());
    EXPECT_TRUE (editor->getBoardViewport().isVisible());

    struct Case
    {
        int width, height, bar;
    };
    // The bar height is not a fixed share of the window: 600 gives 35, 800 gives 40 and 1500 gives
    // 50. The board gets what two bars leave, for instance 800 - 2 * 40 = 720.
    for (const auto& c : { Case { 1000, 600, 35 }, Case { 1200, 800, 40 }, Case { 2000, 1500, 50 } })
    {
        SCOPED_TRACE (c.height);
        editor->setSize (c.width, c.height);
        EXPECT_EQ (editor->getTitleBar().getBounds(), juce::Rectangle<int> (0, 0, c.width, c.bar));
        EXPECT_EQ (editor->getBoardViewport().getBounds(), juce::Rectangle<int> (0, c.bar, c.width, c.height - 2 * c.bar));
        EXPECT_EQ (editor->getToolBar().getBounds(), juce::Rectangle<int> (0, c.height - c.bar, c.width, c.bar));
        EXPECT_EQ (editor->getErrorMessageView().getBounds(), editor->getLocalBounds());
    }
}

TEST (EditorWindow, RestoredSizeObeysTheWindowLimits)
{
    struct Case
    {
        juce::var width, height;
        int expectedWidth, expectedHeight;
    };
    // Width and height are clamped separately, to 500..5000 and 300..3000: with -5 x 400 only the
    // width changes. Text reads as 0 and so ends at the minimum of 500. NaN cannot be clamped, and
    // it discards the pair: the valid 700 beside it is dropped too and the window opens at 1000 x
    // 600.
    const Case cases[] = {
        { 1200, 700, 1200, 700 },
        { 100, 50, 500, 300 },
        { 9000, 9000, 5000, 3000 },
        { -5, 400, 500, 400 },
        { "damaged", 1.0e12, 500, 3000 },
        { std::numeric_limits<double>::quiet_NaN(), 700, 1000, 600 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width.toString() + " x " + c.height.toString());
        Thrum plugin;
        storeEditorSize (plugin, c.width, c.height);
        auto editor = openEditor (plugin);
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, c.expectedWidth, c.expectedHeight));
    }
}
