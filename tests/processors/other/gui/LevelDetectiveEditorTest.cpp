/*
 * Checks the editor that shows a Level Detective's level display above its attack and release
 * knobs. The display belongs to the processor and is only a child of the editor while that exists,
 * which shapes most of these tests. One checks names, colours, layout and the release knob's
 * parameter. Another prepares and feeds the display from a second thread while the message thread
 * paints it, and the last deletes the editor and goes on using the display.
 */
#include <thrum/processors/other/LevelDetectiveEditor.h>

#include <core/gui/GuiTestHelpers.h>
#include <core/gui/HostContextTestHelpers.h>
#include <support/MessageLoop.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
/** A Level Detective's editor component, as the knob panel gets it, in a window on the desktop. */
struct LevelDetectiveEditorTest : ::testing::Test, ferrox::test::ProviderFixture
{
    LevelDetectiveEditorTest()
    {
        EXPECT_FALSE (detective.getCustomComponents (components, provider));
        EXPECT_EQ (components.size(), 1);
        editorComponent = dynamic_cast<LevelDetective::LevelDetectiveEditor*> (components.getFirst());
        if (editorComponent == nullptr)
            throw std::runtime_error ("expected a LevelDetectiveEditor");
    }

    // Deletes the editor while the detective, whose display is its child, is still alive.
    ~LevelDetectiveEditorTest() override { components.clear(); }

    LevelDetective detective;
    juce::OwnedArray<juce::Component> components;
    LevelDetective::LevelDetectiveEditor* editorComponent = nullptr;
};
} // namespace

TEST_F (LevelDetectiveEditorTest, StandsForBothParametersAndLaysOutDisplayLabelsAndKnobs)
{
    EXPECT_EQ (editorComponent->getName(), "attack__release__");
    EXPECT_EQ (editorComponent->getLabel (0).getText(), "Attack");
    EXPECT_EQ (editorComponent->getLabel (1).getText(), "Release");
    EXPECT_EQ (detective.getDisplay().getParentComponent(), editorComponent);
    EXPECT_EQ (detective.getDisplay().backgroundColour.getARGB(), 0xFF005252u);
    EXPECT_EQ (detective.getDisplay().traceColours[0].getARGB(), 0xFFE7C300u);

    for (int i = 0; i < 2; ++i)
    {
        auto& knob = editorComponent->getKnob (i);
        EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (knob.findColour (juce::Slider::thumbColourId).getARGB(), 0xFFE7C300u);
        // The thumb's colour again with alpha 0x8C, 140 of 255 or about 55 %.
        EXPECT_EQ (knob.findColour (juce::Slider::textBoxHighlightColourId).getARGB(), 0x8CE7C300u);
    }

    editorComponent->setBounds (0, 0, 200, 300);
    // The rows fill the height of 300: the display ends at 99, the labels run from 108 to 142 and
    // the knobs take the remaining 158. Two columns of 100 share the width.
    EXPECT_EQ (detective.getDisplay().getBounds(), juce::Rectangle<int> (0, 0, 200, 99));
    EXPECT_EQ (editorComponent->getLabel (0).getBounds(), juce::Rectangle<int> (0, 108, 100, 34));
    EXPECT_EQ (editorComponent->getLabel (1).getBounds(), juce::Rectangle<int> (100, 108, 100, 34));
    EXPECT_EQ (editorComponent->getKnob (0).getBounds(), juce::Rectangle<int> (0, 142, 100, 158));
    EXPECT_EQ (editorComponent->getKnob (1).getBounds(), juce::Rectangle<int> (100, 142, 100, 158));
    EXPECT_EQ (editorComponent->getKnob (0).getTextBoxWidth(), 80);
    EXPECT_EQ (editorComponent->getKnob (0).getTextBoxHeight(), 41);

    // The knobs move the parameters.
    editorComponent->getKnob (1).setValue (50.0, juce::sendNotificationSync);
    EXPECT_NEAR (detective.getVTS().getRawParameterValue ("release")->load(), 50.0f, 1.0e-3f);
}

TEST_F (LevelDetectiveEditorTest, APrepareWhileTheDisplayPaintsOnScreen)
{
    editorComponent->setBounds (0, 0, 300, 400);
    juce::Component window;
    window.setBounds (100, 100, 300, 400);
    window.addAndMakeVisible (editorComponent);
    window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    window.setVisible (true);

    // The audio thread prepares (rates and blocks of an oversampling change) and pushes,
    // while the display's own timer repaints it on the message thread.
    std::atomic<bool> stop { false };
    // The lambda captures by reference, so the thread must be joined before stop or the fixture's
    // members go away.
    std::thread audio ([&]
                       {
                           auto& display = detective.getDisplay();
                           for (int i = 0; ! stop; ++i)
                           {
                               const int sizes[] = { 1, 32, 256, 4096 };
                               const auto block = sizes[i % 4];
                               // Rate and block size change together on each pass: 48 kHz with 1
                               // sample, 96 kHz with 32, 192 kHz with 256, 384 kHz with 4096, then
                               // from the start again.
                               detective.prepare (48000.0 * (1 << (i % 4)), block);
                               for (int n = 0; n < block; ++n)
                               {
                                   display.pushSample (0, std::sin (0.05f * (float) n));
                                   display.pushSample (1, 0.25f);
                               }
                           }
                       });

    for (int i = 0; i < 40; ++i)
    {
        // The condition is never true, so each call uses up its full time and lets the display's
        // timer fire. The explicit paint below adds a repaint on every round, even if no timer was
        // due.
        ferrox::test::runMessageLoopUntil ([] { return false; }, 10);
        ferrox::test::paintIntoImage (window);
    }
    stop = true;
    audio.join();

    // The window doesn't own the editor; components does. It is taken out before the window is
    // destroyed at the end of the test.
    window.removeChildComponent (editorComponent);
    window.removeFromDesktop();
    // The display is still the editor's child here, but with the editor out of the window nothing
    // above it is on the desktop.
    EXPECT_TRUE (detective.getDisplay().isShowing() == false);
}

TEST_F (LevelDetectiveEditorTest, TheDisplayOutlivesItsEditor)
{
    // Closing the editor hands the display back to the processor, which keeps collecting.
    components.clear();
    auto& display = detective.getDisplay();
    EXPECT_EQ (display.getParentComponent(), nullptr);

    detective.prepare (48000.0, 512);
    for (int n = 0; n < 1024; ++n)
        display.pushSample (0, 0.5f);
    // A constant input has equal minimum and maximum, hence the empty range at 0.5. A default
    // Range is 0 to 0, so an entry no sample had reached would not match.
    EXPECT_EQ (display.getLevels (0)[(size_t) display.getNextSample (0)], juce::Range<float> (0.5f, 0.5f));
}
