/*
 * Presents a slider as a bold caption with its value beside it. getSliderLayout measures both
 * texts and splits the slider's width between them, drawRotarySlider then fills the caption's
 * share, and createSliderTextBox supplies the label for the rest. The three share getFontHeight,
 * so a change there moves measuring and drawing together.
 */
#include "BottomBarLNF.h"

#include <cmath>

namespace
{
int getTextWidth (const juce::Font& font, const juce::String& text)
{
    // Rounding up keeps a fraction of a pixel from being cut off the text's width.
    return (int) std::ceil (font.getStringWidthFloat (text));
}
} // namespace

void BottomBarLNF::drawRotarySlider (juce::Graphics& g, int x, int y, int, int height, float, float, float,
                                     juce::Slider& slider)
{
    const auto fontHeight = getFontHeight (slider.getHeight());
    const auto caption = slider.getName() + ": ";

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (fontHeight).boldened());
    // The text is fitted into one line, ending at the right edge beside the value box.
    g.drawFittedText (caption, x, y, getTextWidth (juce::Font (fontHeight), caption), height,
                      juce::Justification::right, 1);
}

juce::Slider::SliderLayout BottomBarLNF::getSliderLayout (juce::Slider& slider)
{
    const juce::Font font (getFontHeight (slider.getHeight()));
    const auto nameWidth = getTextWidth (font, slider.getName() + ":_");
    const auto valueWidth = getTextWidth (font, "_______");

    // The group keeps the slider's width parity, so it centres on whole pixels.
    const auto width = slider.getWidth();
    // With width 200, name 60 and value 50, the halved remainder is 85 / 2 = 42, so the group is
    // 116 wide and starts at 42. A slider too narrow for the group gets a negative left: width 100
    // gives a group of 114 starting at -7.
    const auto groupWidth = width - 2 * ((width - valueWidth - nameWidth - 5) / 2);
    const auto left = (width - groupWidth) / 2;
    const auto captionWidth = juce::jmin (nameWidth, groupWidth);

    juce::Slider::SliderLayout layout;
    layout.sliderBounds = { left, 0, captionWidth, slider.getHeight() };
    layout.textBoxBounds = { left + captionWidth, 0, groupWidth - captionWidth, slider.getHeight() };
    return layout;
}

juce::Label* BottomBarLNF::createSliderTextBox (juce::Slider& slider)
{
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);

    // Clicks go to the slider, which drags and opens the editor itself.
    label->setInterceptsMouseClicks (false, false);
    label->setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    label->setColour (juce::Label::outlineWhenEditingColourId, juce::Colours::transparentBlack);
    label->setJustificationType (juce::Justification::left);
    label->setFont (juce::Font (getFontHeight (slider.getHeight())).boldened());

    // The label makes a new editor each time editing starts, so the styling is applied on every
    // show. The callback is stored in the label it captures, so the pointer cannot outlive its
    // target.
    label->onEditorShow = [label]
    {
        auto* editor = label->getCurrentTextEditor();
        if (editor == nullptr)
            return;

        // The editor is 3 pixels shorter than the label and its font follows: a 30 pixel label has
        // a 15 point high font, its 27 pixel editor 13.5.
        editor->setBounds (0, 0, label->getWidth(), label->getHeight() < 4 ? 0 : label->getHeight() - 3);
        editor->setColour (juce::CaretComponent::caretColourId, juce::Colour (0xffc954d4));
        editor->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
        editor->setJustification (juce::Justification::left);
        editor->applyFontToAllText (juce::Font (getFontHeight (editor->getHeight())).boldened());
    };

    return label;
}
