/*
 * Checks that an editor's size is kept in the parameter state tree and handed on to the next
 * editor. The fixture gives each test a fresh host and a UIState over that host's tree, with 1000
 * by 600 as the fallback. Attaching a component sizes it from the tree, and later resizes of it
 * appear there, where storedSize() reads them without going through UIState.
 */
#include <thrum/core/UIState.h>

#include <support/ParameterHost.h>

#include <gtest/gtest.h>

namespace
{
ParameterList makeParameters()
{
    ParameterList params;
    params.push_back (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "on", 1 }, "On", true));
    return params;
}

class UIStateTest : public ::testing::Test
{
protected:
    // A missing child or property reads as -1, so a size that was never written can't pass for a
    // stored one.
    juce::Point<int> storedSize()
    {
        const auto lastSize = host.vts.state.getChildWithName (ferrox::UIState::lastSizeType);
        return { (int) lastSize.getProperty (ferrox::UIState::widthProperty, -1),
                 (int) lastSize.getProperty (ferrox::UIState::heightProperty, -1) };
    }

    ferrox::test::ParameterHost host { makeParameters() };
    ferrox::UIState uiState { host.vts, 1000, 600 };
};
} // namespace

TEST_F (UIStateTest, ANewProjectOpensAtTheDefaultSizeAndStoresIt)
{
    juce::Component editor;
    uiState.attachToComponent (editor);

    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 1000, 600));
    EXPECT_EQ (storedSize(), juce::Point<int> (1000, 600));
}

TEST_F (UIStateTest, ResizesAreStoredAndTheNextEditorOpensAtTheStoredSize)
{
    {
        juce::Component editor;
        uiState.attachToComponent (editor);
        uiState.attachToComponent (editor); // listening once
        editor.setSize (1200, 700);
        editor.setTopLeftPosition (30, 40); // a move alone changes nothing
    }
    EXPECT_EQ (storedSize(), juce::Point<int> (1200, 700));

    // The state travels with the project: a restored tree gives the size to the next editor.
    const auto saved = host.vts.copyState();
    ferrox::test::ParameterHost otherHost { makeParameters() };
    otherHost.vts.replaceState (saved);
    // Its own default is 1000 by 600 too, so 1200 by 700 below can only come from the restored
    // tree.
    ferrox::UIState otherState { otherHost.vts, 1000, 600 };

    juce::Component editor;
    otherState.attachToComponent (editor);
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 1200, 700));
}

TEST_F (UIStateTest, AStoredSizeWithOnlyOneDimensionCountsAsNone)
{
    // Only the width is stored. The result must be 1000 by 600, not a mix of 800 by 600.
    host.vts.state.getOrCreateChildWithName (ferrox::UIState::lastSizeType, nullptr).setProperty (ferrox::UIState::widthProperty, 800, nullptr);

    juce::Component editor;
    uiState.attachToComponent (editor);
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 1000, 600));
}
