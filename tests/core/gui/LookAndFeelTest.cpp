/*
 * Tests the look-and-feel classes by calling their font, layout and drawing methods directly and
 * checking the returned values or the pixels of an off-screen image. Many results depend on a
 * component's size, parent, name or text, so these are set up before the call. Some checks go
 * through child components that a slider or property builds itself, such as the value label and
 * its text editor. Where a look-and-feel is installed on a component, it is taken off again before
 * the test ends.
 */
#include "GuiTestHelpers.h"

#include <gtest/gtest.h>
#include <thrum/core/gui/BottomBarLNF.h>
#include <thrum/core/gui/LabelWithCustomEditor.h>
#include <thrum/core/gui/ProcessorLNF.h>
#include <thrum/core/gui/ThrumLNF.h>

#include <cmath>

namespace
{
/** Records the tick box the toggle drawing asks for. */
struct TickBoxRecordingLNF : ferrox::FerxLNF
{
    // Draws nothing and keeps the rectangle that drawToggleButton passes on, so the test can check
    // numbers instead of pixels.
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h,
                      bool, bool, bool, bool) override
    {
        tickBox = { x, y, w, h };
    }

    juce::Rectangle<float> tickBox;
};

// Walks over the size of a and does not compare sizes, so both images have to be equally large.
bool imagesEqual (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// Only the tick differs between calls: the item is active, not highlighted and without a sub-menu,
// so a differing pixel comes from the tick.
juce::Image drawMenuItem (juce::LookAndFeel& lnf, bool ticked)
{
    juce::Image image (juce::Image::ARGB, 200, 24, true);
    juce::Graphics g (image);
    lnf.drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, true, false, ticked, false, "Item", {}, nullptr, nullptr);
    return image;
}
} // namespace

TEST (FerxLNF, ChoosesTheBoldTypefaceForAnyBoldStyle)
{
    ferrox::FerxLNF lnf;

    struct Case
    {
        const char* style;
        const char* expectedStyle;
    };
    // The requested family is ignored and italics are dropped: "Bold Italic" gives Bold, "Italic"
    // gives Regular.
    for (const auto& c : { Case { "Bold Italic", "Bold" }, Case { "Bold", "Bold" }, Case { "Italic", "Regular" }, Case { "Regular", "Regular" } })
    {
        const auto typeface = lnf.getTypefaceForFont (juce::Font ("Some Other Family", c.style, 12.0f));
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), "Roboto Condensed") << c.style;
        EXPECT_EQ (typeface->getStyle(), c.expectedStyle) << c.style;
    }
}

TEST (FerxLNF, ToggleButtonTickBoxFollowsTheCappedFontSize)
{
    TickBoxRecordingLNF lnf;
    juce::ToggleButton button ("Toggle");

    struct Case
    {
        int height;
        float tickSize;
    };
    // The numbers fit a font of 0.75 x height, at most 15, and a box 1.1 times as large: height 30
    // gives 22.5, capped to 15, so 16.5; height 12 gives 9, so 9.9.
    for (const auto& c : { Case { 30, 16.5f }, Case { 12, 9.9f } })
    {
        button.setSize (100, c.height);
        juce::Image image (juce::Image::ARGB, 100, c.height, true);
        juce::Graphics g (image);
        lnf.drawToggleButton (g, button, false, false);

        EXPECT_FLOAT_EQ (lnf.tickBox.getWidth(), c.tickSize) << c.height;
        EXPECT_FLOAT_EQ (lnf.tickBox.getX(), 4.0f);
        EXPECT_FLOAT_EQ (lnf.tickBox.getY(), ((float) c.height - c.tickSize) * 0.5f);
    }
}

TEST (FerxLNF, HorizontalSliderTextBoxStartsAtTheSliderEdge)
{
    ferrox::FerxLNF lnf;
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::TextBoxBelow);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 20);
    slider.setLookAndFeel (&lnf);
    slider.setSize (200, 60);

    const auto layout = lnf.getSliderLayout (slider);
    EXPECT_EQ (layout.textBoxBounds.getX(), layout.sliderBounds.getX());
    // A 60 pixel box centred in 200 runs from 70 to 130. Only its left edge moves, so the box gets
    // wider instead of being shifted.
    EXPECT_EQ (layout.textBoxBounds.getRight(), 130); // the centred box's right edge stays

    std::unique_ptr<juce::Label> label (lnf.createSliderTextBox (slider));
    EXPECT_EQ (label->getJustificationType(), juce::Justification (juce::Justification::left));
    EXPECT_FLOAT_EQ (label->getFont().getHeight(), 20.0f);
    slider.setLookAndFeel (nullptr);
}

TEST (ThrumLNF, TextButtonFontIsBoldAndCapped)
{
    ThrumLNF lnf;
    juce::TextButton button;
    // 0.8 x 30 would be 24, which the cap cuts to 17; 0.8 x 15 = 12 stays below it.
    EXPECT_FLOAT_EQ (lnf.getTextButtonFont (button, 30).getHeight(), 17.0f);
    EXPECT_FLOAT_EQ (lnf.getTextButtonFont (button, 15).getHeight(), 12.0f);
    EXPECT_TRUE (lnf.getTextButtonFont (button, 15).isBold());
}

TEST (ThrumLNF, PopupMenusNeverShowTicks)
{
    ThrumLNF thrum;
    EXPECT_TRUE (imagesEqual (drawMenuItem (thrum, true), drawMenuItem (thrum, false)));

    // The base look does draw a tick, so the comparison can see one.
    juce::LookAndFeel_V4 plain;
    EXPECT_FALSE (imagesEqual (drawMenuItem (plain, true), drawMenuItem (plain, false)));
}

TEST (ProcessorLNF, SliderValueBoxShrinksItsFontUntilTheTextFits)
{
    ProcessorLNF lnf;
    juce::Slider slider;
    juce::Label label;
    // The font is fitted for labels inside a slider, so the label needs this parent; the loose
    // label below shows the other path.
    slider.addAndMakeVisible (label);
    label.setSize (60, 20);
    label.setText ("A rather long value text", juce::dontSendNotification);

    const auto font = lnf.getLabelFont (label);
    // The text may use the label's width less 2 pixels: 60 - 2 = 58.
    EXPECT_LE (std::ceil (font.getStringWidthFloat (label.getText())), 58.0f);
    // One step larger no longer fits, so the result is the largest step that does and not just any
    // small font.
    EXPECT_GT (std::ceil (juce::Font (font.getHeight() + 0.5f).getStringWidthFloat (label.getText())), 58.0f);
    EXPECT_FLOAT_EQ (std::fmod (16.0f - font.getHeight(), 0.5f), 0.0f); // steps of 0.5 from 0.8 x 20

    // Short text keeps 0.8 of the label height; labels outside sliders keep their own font.
    label.setText ("1", juce::dontSendNotification);
    // The font is worked out anew on each call: the same label goes back to 16 once its text is
    // short.
    EXPECT_FLOAT_EQ (lnf.getLabelFont (label).getHeight(), 16.0f);

    juce::Label loose;
    loose.setFont (juce::Font (11.0f));
    EXPECT_FLOAT_EQ (lnf.getLabelFont (loose).getHeight(), 11.0f);
}

TEST (ProcessorLNF, FontShrinkingEndsForBoxesTooNarrowForAnyText)
{
    ProcessorLNF lnf;
    juce::Slider slider;
    juce::Label label;
    slider.addAndMakeVisible (label);
    // With 2 pixels taken off, no width is left for the text and no font can fit; the lower limit
    // is what ends the shrinking.
    label.setBounds (0, 0, 2, 20);
    label.setText ("123", juce::dontSendNotification);
    EXPECT_GE (lnf.getLabelFont (label).getHeight(), ProcessorLNF::minimumFittedFontHeight);

    juce::ComboBox box;
    box.setSize (4, 20);
    box.addItem ("A long choice", 1);
    box.setSelectedId (1, juce::dontSendNotification);
    EXPECT_GE (lnf.getComboBoxFont (box).getHeight(), ProcessorLNF::minimumFittedFontHeight);
}

TEST (ProcessorLNF, ComboBoxCornersAreSquareOnlyInChoicePropertyComponents)
{
    ProcessorLNF lnf;
    const auto cornerPixel = [&lnf] (juce::ComboBox& box)
    {
        // Fill and outline share one colour, so the corner pixel depends on the shape of the
        // corner alone.
        box.setColour (juce::ComboBox::backgroundColourId, juce::Colours::red);
        box.setColour (juce::ComboBox::outlineColourId, juce::Colours::red);
        juce::Image image (juce::Image::ARGB, 80, 24, true);
        juce::Graphics g (image);
        lnf.drawComboBox (g, 80, 24, false, 0, 0, 80, 24, box);
        return image.getPixelAt (0, 0);
    };

    juce::ComboBox loose;
    EXPECT_LT (cornerPixel (loose).getAlpha(), 32); // corner 3 leaves the corner pixel (nearly) empty

    juce::ChoicePropertyComponent property (juce::Value(), "Choice", { "a", "b" }, { 1, 2 });
    // The property component builds its combo box itself, as its first child. The drawing
    // arguments are the same as for the loose box, so the parent makes the difference.
    auto* boxInProperty = dynamic_cast<juce::ComboBox*> (property.getChildComponent (0));
    ASSERT_NE (boxInProperty, nullptr);
    EXPECT_EQ (cornerPixel (*boxInProperty), juce::Colours::red);
}

TEST (ProcessorLNF, ComboBoxDrawsNoArrow)
{
    ProcessorLNF lnf;
    juce::ComboBox box;
    // With background and outline invisible, a red arrow would be the thing that leaves pixels
    // behind.
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
    box.setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    box.setColour (juce::ComboBox::arrowColourId, juce::Colours::red);

    juce::Image image (juce::Image::ARGB, 120, 30, true);
    juce::Graphics g (image);
    lnf.drawComboBox (g, 120, 30, false, 90, 0, 30, 30, box);

    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 120; ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
}

TEST (ProcessorLNF, KnobValueBoxIsNarrowerAndCentred)
{
    ProcessorLNF lnf;

    struct Case
    {
        juce::Slider::SliderStyle style;
        int expectedX;
        int expectedWidth;
    };
    // The rotary box shrinks from 80 to 52 and is centred at (80 - 52) / 2 = 14; the linear style
    // keeps the full width. Both sit at the bottom: 100 - 20 = 80.
    for (const auto& c : { Case { juce::Slider::RotaryHorizontalVerticalDrag, 14, 52 }, Case { juce::Slider::LinearVertical, 0, 80 } })
    {
        juce::Slider slider (c.style, juce::Slider::TextBoxBelow);
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 80, 20);
        slider.setSize (80, 100);

        const auto box = lnf.getSliderLayout (slider).textBoxBounds;
        EXPECT_EQ (box.getX(), c.expectedX);
        EXPECT_EQ (box.getWidth(), c.expectedWidth);
        EXPECT_EQ (box.getY(), 80);
    }
}

TEST (ProcessorLNF, ValueEditorIsCustomisedFromTheFirstKeystroke)
{
    ProcessorLNF lnf;
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    slider.setColour (juce::Slider::textBoxTextColourId, juce::Colours::yellow);
    slider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0x40102030));
    slider.setColour (juce::Slider::textBoxHighlightColourId, juce::Colour (0xff202020)); // dark: white text
    // Installing the look-and-feel makes the slider rebuild its value label, so the colours are
    // set before and the label is fetched afterwards.
    slider.setLookAndFeel (&lnf);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 80, 20);
    slider.setSize (80, 100);

    auto* label = dynamic_cast<LabelWithCustomEditor*> (slider.getChildComponent (0));
    ASSERT_NE (label, nullptr);
    // The text box colour 0x40102030 is used with its alpha raised to 0xff.
    EXPECT_EQ (label->findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xff102030));

    label->showEditor();
    auto* editor = label->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_FLOAT_EQ (editor->getFont().getHeight(), 17.0f);
    EXPECT_EQ (editor->getJustificationType(), juce::Justification (juce::Justification::centred));
    // Alpha 0: neither a background nor a focus outline is to be seen.
    EXPECT_EQ (editor->findColour (juce::TextEditor::backgroundColourId), juce::Colour (0x00ffffff));
    EXPECT_EQ (editor->findColour (juce::TextEditor::focusedOutlineColourId), juce::Colour (0x00ffffff));
    EXPECT_EQ (editor->findColour (juce::TextEditor::highlightedTextColourId), juce::Colours::white);
    // The highlight colour at 90 % opacity: 0.9 x 255 is about 230, which is 0xe6.
    EXPECT_EQ (editor->findColour (juce::CaretComponent::caretColourId), juce::Colour (0xe6202020));
    EXPECT_EQ (editor->findColour (juce::TextEditor::textColourId), juce::Colours::yellow);

    // Closes the editor and drops its text. This comes first because taking off the look-and-feel
    // replaces the label, after which label and editor must not be used.
    label->hideEditor (true);
    slider.setLookAndFeel (nullptr);
}

TEST (BottomBarLNF, LayoutCentresTheCaptionAndValueGroup)
{
    BottomBarLNF lnf;
    juce::Slider slider;
    slider.setName ("Input");
    const juce::Font font (BottomBarLNF::getFontHeight (30));
    const auto nameWidth = (int) std::ceil (font.getStringWidthFloat ("Input:_"));
    const auto valueWidth = (int) std::ceil (font.getStringWidthFloat ("_______"));
    // The 5 extra pixels fall to the value box, since the caption part is checked to be exactly
    // nameWidth wide and the box starts right after it.
    const auto groupWidth = nameWidth + valueWidth + 5;

    // Wide sliders centre the group; narrow ones widen it by the shortfall
    // rounded down to even, half of it left of the slider.
    for (const auto width : { 300, 301, groupWidth, groupWidth - 1, groupWidth - 6, groupWidth - 7 })
    {
        slider.setSize (width, 30);
        const auto layout = lnf.getSliderLayout (slider);
        const auto group = layout.sliderBounds.getUnion (layout.textBoxBounds);

        const auto shortfall = juce::jmax (0, groupWidth - width);
        // With a group of 100: width 301 leaves an odd 201, so the group takes one pixel more and
        // both margins are 100. Width 93 is 7 short, rounded to 6, so the group is 99 wide and
        // starts at -3. Width 99 is 1 short, rounded to 0, and the group just fills the slider.
        const auto expectedWidth = width >= groupWidth ? groupWidth + (width - groupWidth) % 2 : width + (shortfall / 2) * 2;
        EXPECT_EQ (group.getWidth(), expectedWidth) << width;
        EXPECT_EQ (group.getX(), (width - expectedWidth) / 2) << width;
        EXPECT_EQ (layout.sliderBounds.getWidth(), nameWidth) << width;
        EXPECT_EQ (layout.textBoxBounds.getX(), layout.sliderBounds.getRight()) << width;
        EXPECT_EQ (layout.sliderBounds.getHeight(), 30);
    }
}

TEST (BottomBarLNF, FontHeightIsHalfTheSliderHeightAtMost19)
{
    EXPECT_FLOAT_EQ (BottomBarLNF::getFontHeight (30), 15.0f);
    // Half of 50 is 25, so the cap applies, as it does for heights above 38.
    EXPECT_FLOAT_EQ (BottomBarLNF::getFontHeight (50), 19.0f);
}

TEST (BottomBarLNF, CaptionIsDrawnInWhiteRightAligned)
{
    BottomBarLNF lnf;
    juce::Slider slider;
    slider.setName ("Output");
    slider.setSize (200, 30);

    juce::Image image (juce::Image::ARGB, 200, 30, true);
    juce::Graphics g (image);
    // The caption is made from the slider's name. The area runs from x = 20 to 120, and anything
    // drawn outside the caption's own width fails below.
    lnf.drawRotarySlider (g, 20, 0, 100, 30, 0.5f, 0.0f, 1.0f, slider);

    const auto captionWidth = (int) std::ceil (juce::Font (15.0f).getStringWidthFloat ("Output: "));
    auto whitePixels = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 200; ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            if (pixel.getAlpha() == 0)
                continue;
            ++whitePixels;
            ASSERT_LT (x, 20 + captionWidth + 1);
            ASSERT_GE (x, 20);
            ASSERT_EQ (pixel.getRed(), pixel.getBlue()); // grey levels of white only
        }
    // The loop accepts an empty image, so this makes sure that a caption was drawn.
    EXPECT_GT (whitePixels, 20);
}

TEST (BottomBarLNF, ValueBoxLetsClicksThroughAndIsLeftJustified)
{
    BottomBarLNF lnf;
    juce::Slider slider;
    slider.setSize (200, 30);

    std::unique_ptr<juce::Label> label (lnf.createSliderTextBox (slider));
    // Both start as true, so the false results have to come from the call.
    bool self = true, children = true;
    label->getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
    EXPECT_EQ (label->getJustificationType(), juce::Justification (juce::Justification::left));
    EXPECT_TRUE (label->getFont().isBold());
    EXPECT_FLOAT_EQ (label->getFont().getHeight(), 15.0f);

    label->setSize (80, 30);
    label->setEditable (true);
    label->showEditor();
    auto* editor = label->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    // The height is 0.9 x 30 = 27, and the editor's font of 13.5 is half of that.
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 80, 27));
    EXPECT_EQ (editor->findColour (juce::CaretComponent::caretColourId), juce::Colour (0xffc954d4));
    EXPECT_FLOAT_EQ (editor->getFont().getHeight(), 13.5f);
    label->hideEditor (true);
}

TEST (FerxLNF, TabTextContrastsWithTheTabColour)
{
    ferrox::FerxLNF lnf;
    juce::TabbedButtonBar bar (juce::TabbedButtonBar::TabsAtTop);
    bar.setLookAndFeel (&lnf);
    bar.addTab ("Front", juce::Colours::white, 0);
    bar.addTab ("Back", juce::Colours::white, 1);
    bar.setCurrentTabIndex (0, false);
    // Lays out the tab buttons, whose sizes the images below are made from.
    bar.setBounds (0, 0, 200, 30);

    const auto darkestPixel = [&] (int index)
    {
        auto* tab = bar.getTabButton (index);
        juce::Image image (juce::Image::ARGB, tab->getWidth(), tab->getHeight(), true);
        juce::Graphics g (image);
        lnf.drawTabButton (*tab, g, false, false);
        auto darkest = 1.0f;
        // Stays 2 pixels clear of the edges. An unpainted pixel would count as brightness 0, so
        // the front tab's check also shows that its inside is filled.
        for (int y = 2; y < tab->getHeight() - 2; ++y)
            for (int x = 2; x < tab->getWidth() - 2; ++x)
                darkest = juce::jmin (darkest, image.getPixelAt (x, y).getBrightness());
        return darkest;
    };

    // White text vanishes on a white front tab; a white back tab gets dark text.
    EXPECT_GT (darkestPixel (0), 0.9f);
    EXPECT_LT (darkestPixel (1), 0.5f);
    bar.setLookAndFeel (nullptr);
}
