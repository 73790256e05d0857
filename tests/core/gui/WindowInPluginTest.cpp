/*
 * Follows a window that lives as a child component inside a plug-in editor instead of on the
 * desktop. It starts hidden under the component that created it, moves up to the editor once that
 * component is placed in one, and stays there afterwards. Closing only hides it, and it can
 * outlive its creator.
 */
#include "GuiTestHelpers.h"

#include <gtest/gtest.h>
#include <thrum/core/gui/WindowInPlugin.h>

namespace
{
// The name and size are set in the constructor because the window takes both from its view.
struct View : juce::Component
{
    View (int w, int h)
    {
        setName ("The View");
        setSize (w, h);
    }
};

using Window = ferrox::WindowInPlugin<View>;
} // namespace

TEST (WindowInPlugin, IsAHiddenChildOfItsCreatorSizedToItsView)
{
    juce::Component creator;
    Window window (creator, 300, 200);
    EXPECT_EQ (window.getParentComponent(), &creator);
    EXPECT_FALSE (window.isVisible());
    EXPECT_FALSE (window.isOnDesktop());
    EXPECT_EQ (window.getName(), "The View");
    EXPECT_EQ (window.getContentComponent(), &window.getViewComponent());
    EXPECT_EQ (window.getContentComponent()->getWidth(), 300);
    EXPECT_EQ (window.getContentComponent()->getHeight(), 200);
    EXPECT_EQ (window.findColour (juce::ResizableWindow::backgroundColourId), juce::Colours::black);
}

TEST (WindowInPlugin, ClosingOnlyHides)
{
    juce::Component creator;
    Window window (creator, 100, 100);
    window.setVisible (true);
    // Called directly, as the title bar's button would do. The window and its view live on and can
    // be shown again.
    window.closeButtonPressed();
    EXPECT_FALSE (window.isVisible());
    EXPECT_EQ (window.getParentComponent(), &creator);
}

TEST (WindowInPlugin, FollowsItsCreatorIntoTheEditor)
{
    ferrox::test::DummyProcessor processor;
    ferrox::test::OverlayEditor editor (processor);
    juce::Component board, creator;

    Window window (creator, 100, 100);
    // Shown before the move, so the test also proves that changing parents keeps the window
    // visible.
    window.setVisible (true);
    board.addAndMakeVisible (creator);
    // The creator is already inside the board, so the editor arrives two levels up. The window has
    // to react to a change in its hierarchy, not just to a new direct parent.
    editor.addAndMakeVisible (board);

    EXPECT_EQ (window.getParentComponent(), &editor);
    EXPECT_TRUE (window.isVisible());

    // Once inside the editor it stays there.
    editor.removeChildComponent (&board);
    EXPECT_EQ (window.getParentComponent(), &editor);
    editor.removeChildComponent (&window);
}

TEST (WindowInPlugin, WindowInsideTheEditorStaysWhenHierarchiesChange)
{
    ferrox::test::DummyProcessor processor;
    ferrox::test::OverlayEditor editor (processor);
    juce::Component holder;
    {
        Window window (editor, 100, 100);
        // Gives the editor a parent of its own, which also notifies the window inside. The window
        // must not climb on to the holder.
        holder.addAndMakeVisible (editor);
        EXPECT_EQ (window.getParentComponent(), &editor);
    }
    holder.removeChildComponent (&editor);
}

TEST (WindowInPlugin, MayOutliveItsCreator)
{
    auto creator = std::make_unique<juce::Component>();
    auto window = std::make_unique<Window> (*creator, 100, 100);
    // A JUCE component lets go of its children when it is deleted but does not delete them, so the
    // window is left without a parent.
    creator.reset();
    EXPECT_EQ (window->getParentComponent(), nullptr);
    window.reset(); // must not touch the deleted creator
    SUCCEED();
}
