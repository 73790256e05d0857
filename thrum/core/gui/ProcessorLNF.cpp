/*
 * Draws combo boxes, labels and slider value boxes, and shrinks their text to fit the space. Combo
 * box text is fitted when it is positioned, while a slider's value is fitted again on each
 * drawLabel call, through getLabelFont. createSliderTextBox builds the value label and the
 * callback that styles its editor, and getSliderLayout decides how wide that label is.
 */
#include "ProcessorLNF.h"

#include "KnobDrawing.h"
#include "LabelWithCustomEditor.h"

#include <cmath>

namespace
{
/**
    Plain font from startHeight down in steps of 0.5 until the text fits into
    maxWidth; stops at the smallest height, where an over-long text would
    otherwise never fit.
*/
juce::Font fitFont (const juce::String& text, float startHeight, int maxWidth)
{
    juce::Font font (startHeight);
    // The height is tested before it is lowered: from 12 it goes 11.5, 11 and so on, and ends at
    // 1.0 at the latest, even when maxWidth is zero or negative. A start height below 1.5 is
    // returned unchanged.
    while ((int) std::ceil (font.getStringWidthFloat (text)) > maxWidth
           && font.getHeight() - 0.5f >= ProcessorLNF::minimumFittedFontHeight)
        font = juce::Font (font.getHeight() - 0.5f);

    return font;
}
} // namespace

ProcessorLNF::ProcessorLNF()
{
    setColour (juce::ComboBox::backgroundColourId, juce::Colour (0x00000000));
    setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff555555));
}

std::unique_ptr<ModulatableSlider> ProcessorLNF::createSlider (const ferrox::FloatParameter& param,
                                                              ferrox::HostContextProvider& hostContextProvider)
{
    return std::make_unique<ModulatableSlider> (param, hostContextProvider);
}

void ProcessorLNF::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    // Boxes inside a property panel's choice row get square corners, others a radius of 3.
    const auto cornerSize = box.findParentComponentOfClass<juce::ChoicePropertyComponent>() != nullptr ? 0.0f : 3.0f;
    const juce::Rectangle<float> area (0.0f, 0.0f, (float) width, (float) height);

    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (area, cornerSize);

    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    // The 1 pixel line is centred on its path, so moving the path in by half a pixel keeps the
    // whole line inside the box.
    g.drawRoundedRectangle (area.reduced (0.5f), cornerSize, 1.0f);
}

juce::Font ProcessorLNF::getComboBoxFont (juce::ComboBox& box)
{
    // A box 80 wide and 20 high starts at height 10 and shrinks until the text measures at most 76
    // pixels.
    return fitFont (box.getText(), 0.5f * (float) box.getHeight(), box.getWidth() - 4);
}

void ProcessorLNF::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // With no arrow drawn, the label can span the whole box, less one pixel on each side for the
    // outline.
    label.setBounds (1, 1, box.getWidth() - 2, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box).boldened());
    label.setJustificationType (juce::Justification::centred);
}

void ProcessorLNF::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    // While the label is being edited its text is not drawn, because the editor shows it instead.
    if (! label.isBeingEdited())
    {
        const auto opacity = label.isEnabled() ? 1.0f : 0.5f;
        const auto font = getLabelFont (label);

        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (opacity));
        g.setFont (font);

        const auto textArea = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
        // The line count is how many font heights fit in the text area: 40 pixels at font height
        // 15 gives 2 lines. An area lower than one line still gets 1.
        g.drawFittedText (label.getText(), textArea, label.getJustificationType(),
                          juce::jmax (1, (int) ((float) textArea.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());

        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (opacity));
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }

    // Starting at 0.5 with a size one less than the label's keeps the line inside: a width of 50
    // spans 0.5 to 49.5. The lower limit of 0 stops an empty label from giving a negative size.
    g.drawRoundedRectangle (0.5f, 0.5f,
                            (float) juce::jmax (label.getWidth() - 1, 0),
                            (float) juce::jmax (label.getHeight() - 1, 0),
                            3.0f, 1.0f);
}

juce::Font ProcessorLNF::getLabelFont (juce::Label& label)
{
    // Only a label placed directly in a slider is a value box; other labels keep the font set on
    // them.
    if (dynamic_cast<juce::Slider*> (label.getParentComponent()) == nullptr)
        return label.getFont();

    // A value box 20 high starts at height 16, and longer values shrink from there.
    return fitFont (label.getText(), 0.8f * (float) label.getHeight(), label.getWidth() - 2);
}

juce::Label* ProcessorLNF::createSliderTextBox (juce::Slider& slider)
{
    // The slider that asks for the text box takes ownership of the returned label.
    auto* label = new LabelWithCustomEditor();
    label->setFont (juce::Font ((float) slider.getTextBoxHeight()));
    label->setJustificationType (juce::Justification::centred);
    label->setKeyboardType (juce::TextInputTarget::decimalKeyboard);

    const auto textColour = slider.findColour (juce::Slider::textBoxTextColourId);
    const auto backgroundColour = slider.findColour (juce::Slider::textBoxBackgroundColourId);
    const auto outlineColour = slider.findColour (juce::Slider::textBoxOutlineColourId);

    label->setColour (juce::Label::textColourId, textColour);
    label->setColour (juce::Label::textWhenEditingColourId, textColour);
    label->setColour (juce::Label::backgroundColourId, backgroundColour);
    label->setColour (juce::Label::outlineColourId, outlineColour);
    label->setColour (juce::TextEditor::textColourId, textColour);
    // The alpha is forced to full here even if the slider's own text box colour is translucent.
    label->setColour (juce::TextEditor::backgroundColourId, backgroundColour.withAlpha ((juce::uint8) 0xff));
    label->setColour (juce::TextEditor::outlineColourId, outlineColour);
    label->setColour (juce::TextEditor::highlightColourId, slider.findColour (juce::Slider::textBoxHighlightColourId));

    // The label belongs to the slider, so the slider outlives every editor it opens.
    label->customiseEditor = [&slider] (juce::TextEditor& editor)
    {
        const auto highlight = slider.findColour (juce::Slider::textBoxHighlightColourId);

        // The height is read when the callback runs, so an editor opened after a resize gets the
        // current size.
        const juce::Font font (0.85f * (float) slider.getTextBoxHeight());
        editor.setFont (font);
        // setFont affects only text inserted later; the text already in the editor needs this
        // call.
        editor.applyFontToAllText (font);
        editor.setJustification (juce::Justification::centred);
        // A fully transparent background and focus outline let the label behind show through.
        editor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00ffffff));
        editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x00ffffff));
        // Selected text turns black on a highlight of brightness 0.5 or more and white on a darker
        // one, so it stays readable.
        editor.setColour (juce::TextEditor::highlightedTextColourId,
                          getPerceivedBrightness (highlight) >= 0.5f ? juce::Colours::black : juce::Colours::white);
        editor.setColour (juce::CaretComponent::caretColourId, highlight.withAlpha ((juce::uint8) 0xe6));
    };

    return label;
}

juce::Slider::SliderLayout ProcessorLNF::getSliderLayout (juce::Slider& slider)
{
    auto layout = getBaseSliderLayout (slider);
    auto& box = layout.textBoxBounds;

    const auto newWidth = juce::jmax (0, ferrox::KnobDrawing::isVerticalStyle (slider.getSliderStyle())
                                             ? slider.getWidth()
                                             : juce::roundToInt (0.65f * (float) slider.getWidth()));
    // The box keeps the centre that the base layout gave it and changes only its width. In a
    // rotary slider 100 wide, a base box at x 10 with width 80 becomes 65 wide at 50 - 32 = 18.
    // Vertical styles get the slider's full width.
    box.setBounds (box.getX() + box.getWidth() / 2 - newWidth / 2, box.getY(), newWidth, box.getHeight());
    return layout;
}
