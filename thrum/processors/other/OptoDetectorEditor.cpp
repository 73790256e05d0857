/*
 * Lays out a processor-owned level display above three rotary knobs and ties each knob to its
 * parameter. Index i means the same parameter in the id table, the label table, the knobs, the
 * attachments and the labels. The display is borrowed through a SafePointer: the constructor
 * colours it and adopts it as a child, the destructor lets it go, and the pointer turns null if
 * the processor destroys it first.
 */
#include "OptoDetectorEditor.h"

namespace
{
constexpr juce::uint32 knobColour = 0xFFDB7093;
constexpr juce::uint32 textHighlightColour = 0x8CDB7093;
constexpr juce::uint32 displayBackground = 0x54000000;
constexpr juce::uint32 levelTraceColour = 0xFFFFD700;

constexpr std::array<const char*, 3> parameterIds { "attack", "release", "skew" };
constexpr std::array<const char*, 3> labelTexts { "Attack", "Release", "Skew" };
} // namespace

Opto_Detector::LevelDetectiveEditor::LevelDetectiveEditor (Opto_Detector& processor, ferrox::HostContextProvider& hostContextProvider)
    : display (&processor.getDisplay())
{
    auto& tree = processor.getVTS();
    juce::String name;
    for (size_t i = 0; i < numKnobs; ++i)
    {
        auto* param = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter (parameterIds[i]));
        jassert (param != nullptr);

        knobs[i] = std::make_unique<OptoSlider> (*param, hostContextProvider);
        auto& knob = *knobs[i];
        // The attachment refers to the knob, so the knob must exist first and outlive it.
        attachments[i] = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, parameterIds[i], knob);
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        // The text box is read-only. Its 80 by 20 size lasts until resized replaces it with one
        // scaled to the editor.
        knob.setTextBoxStyle (juce::Slider::TextBoxBelow, true, 80, 20);
        knob.setColour (juce::Slider::textBoxHighlightColourId, juce::Colour { textHighlightColour });
        knob.setColour (juce::Slider::thumbColourId, juce::Colour { knobColour });
        addAndMakeVisible (knob);

        // Builds "attack__release__skew__", with the separator after the last id as well.
        name += juce::String (parameterIds[i]) + "__";
    }

    for (size_t i = 0; i < numKnobs; ++i)
    {
        labels[i].setText (labelTexts[i], juce::dontSendNotification);
        labels[i].setJustificationType (juce::Justification::centred);
        addAndMakeVisible (labels[i]);
    }

    // The colours are written into the processor's display, so they stay there after this editor
    // closes.
    display->backgroundColour = juce::Colour { displayBackground };
    display->traceColours[0] = juce::Colour { knobColour };
    display->traceColours[1] = juce::Colour { levelTraceColour };

    for (size_t i = 0; i < numKnobs; ++i)
        if (auto* param = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter (parameterIds[i])))
            hostContextProvider.registerParameterComponent (*knobs[i], *param);

    setName (name);
    // A component has one parent at a time, so this takes the display away from any other editor
    // that still shows it.
    addAndMakeVisible (*display);
}

Opto_Detector::LevelDetectiveEditor::~LevelDetectiveEditor()
{
    // The display belongs to the processor, which may already be gone.
    if (display != nullptr)
        removeChildComponent (display.getComponent());

    // The members then go in reverse order: labels, attachments, knobs.
}

void Opto_Detector::LevelDetectiveEditor::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto scaled = [] (int size, double share) { return juce::roundToInt (share * size); };

    // Each row is capped by the height still left, so rounding cannot push a later row below zero.
    // At height 200 the display gets 66, the gap 6 and the labels 23, so the knobs start at 95 and
    // are 105 high.
    const auto displayHeight = juce::jmin (height, scaled (height, 0.33));
    if (display != nullptr)
        display->setBounds (0, 0, width, displayHeight);

    const auto gap = juce::jmin (height - displayHeight, scaled (height, 0.03));
    const auto labelY = displayHeight + gap;
    const auto labelHeight = juce::jmin (height - labelY, scaled (height, 0.115));

    const auto firstWidth = juce::jmin (width, scaled (width, 0.333));
    const auto secondWidth = juce::jmin (width - firstWidth, scaled (width, 0.333));
    // The third column takes the remainder, so the columns fill the width exactly: a width of 200
    // splits into 67, 67 and 66.
    const std::array<int, numKnobs> columnX { 0, firstWidth, firstWidth + secondWidth };
    const std::array<int, numKnobs> columnWidth { firstWidth, secondWidth, width - firstWidth - secondWidth };

    const auto knobY = labelY + labelHeight;
    const auto knobHeight = height - knobY;
    const auto textBoxWidth = scaled (width, 0.4);
    const auto textBoxHeight = scaled (height, 0.137);

    for (size_t i = 0; i < numKnobs; ++i)
    {
        labels[i].setBounds (columnX[i], labelY, columnWidth[i], labelHeight);
        labels[i].setFont (juce::Font ((float) (labelHeight - 2), juce::Font::bold));

        auto& knob = *knobs[i];
        knob.setBounds (columnX[i], knobY, columnWidth[i], knobHeight);
        // Touches the text box only when a setting differs, so a repeated layout at the same size
        // leaves it alone.
        if (knob.getTextBoxWidth() != textBoxWidth || knob.getTextBoxHeight() != textBoxHeight
            || knob.getTextBoxPosition() != juce::Slider::TextBoxBelow || knob.isTextBoxEditable())
            knob.setTextBoxStyle (juce::Slider::TextBoxBelow, true, textBoxWidth, textBoxHeight);
    }
}
