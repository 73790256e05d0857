/*
 * Builds the controls of one Level Detective around a display it does not own. The constructor
 * gives each of the two parameters a rotary knob, an attachment and a caption, then colours the
 * processor's display and adds it as a child. resized() stacks display, captions and knobs by
 * shares of the component's size. The display is held through a pointer that turns null when it is
 * deleted, so resizing and teardown check it first.
 */
#include "LevelDetectiveEditor.h"

namespace
{
constexpr juce::uint32 knobColour = 0xFFE7C300;
constexpr juce::uint32 textHighlightColour = 0x8CE7C300;
constexpr juce::uint32 displayBackground = 0xFF005252; // the processor's teal darkened by 0.4

constexpr std::array<const char*, 2> parameterIds { "attack", "release" };
constexpr std::array<const char*, 2> labelTexts { "Attack", "Release" };
} // namespace

LevelDetective::LevelDetectiveEditor::LevelDetectiveEditor (LevelDetective& processor, ferrox::HostContextProvider& hostContextProvider)
    : display (&processor.getDisplay())
{
    auto& tree = processor.getVTS();
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        // Both ids must name float parameters in the processor's tree, because the pointer is
        // dereferenced just below; the assertion tests this in debug builds only.
        auto* param = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter (parameterIds[i]));
        jassert (param != nullptr);

        knobs[i] = std::make_unique<ModulatableSlider> (*param, hostContextProvider);
        auto& knob = *knobs[i];
        // The attachments are declared after the knobs in the class, so they are destroyed first,
        // while the sliders they refer to still exist.
        attachments[i] = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, parameterIds[i], knob);
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 80, 20);
        knob.setColour (juce::Slider::textBoxHighlightColourId, juce::Colour { textHighlightColour });
        knob.setColour (juce::Slider::thumbColourId, juce::Colour { knobColour });
        addAndMakeVisible (knob);
        hostContextProvider.registerParameterComponent (knob, *param);

        labels[i].setText (labelTexts[i], juce::dontSendNotification);
        labels[i].setJustificationType (juce::Justification::centred);
        addAndMakeVisible (labels[i]);
    }

    // These colours are stored in the processor's display, so they outlast this editor.
    display->backgroundColour = juce::Colour { displayBackground };
    display->traceColours[0] = juce::Colour { knobColour };
    addAndMakeVisible (*display);

    setName ("attack__release__");
}

LevelDetective::LevelDetectiveEditor::~LevelDetectiveEditor()
{
    // The display belongs to the processor, which may already be gone.
    if (display != nullptr)
        removeChildComponent (display.getComponent());
}

void LevelDetective::LevelDetectiveEditor::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto scaled = [] (int size, double share) { return juce::roundToInt (share * size); };

    // Each height is clipped to what is left, so none goes negative. At 300 x 200 the display
    // takes 66, the gap 6, the captions 23 from y = 72, and the knobs the remaining 105 from y =
    // 95.
    const auto displayHeight = juce::jmin (height, scaled (height, 0.33));
    if (display != nullptr)
        display->setBounds (0, 0, width, displayHeight);

    const auto gap = juce::jmin (height - displayHeight, scaled (height, 0.03));
    const auto labelY = displayHeight + gap;
    const auto labelHeight = juce::jmin (height - labelY, scaled (height, 0.115));
    const auto halfWidth = juce::jmin (width, scaled (width, 0.5));

    labels[0].setBounds (0, labelY, halfWidth, labelHeight);
    labels[1].setBounds (halfWidth, labelY, width - halfWidth, labelHeight);
    for (auto& label : labels)
        label.setFont (juce::Font ((float) (label.getHeight() - 2)));

    const auto knobY = labelY + labelHeight;
    const auto knobHeight = height - knobY;
    knobs[0]->setBounds (0, knobY, halfWidth, knobHeight);
    knobs[1]->setBounds (halfWidth, knobY, width - halfWidth, knobHeight);

    const auto textBoxWidth = scaled (width, 0.4);
    const auto textBoxHeight = scaled (height, 0.137);
    // The style is set again only when something differs. The first layout normally replaces the
    // constructor's 80 x 20 box; at 300 x 200 it becomes 120 x 27.
    for (auto& knob : knobs)
        if (knob->getTextBoxWidth() != textBoxWidth || knob->getTextBoxHeight() != textBoxHeight
            || knob->getTextBoxPosition() != juce::Slider::TextBoxBelow || knob->isTextBoxEditable() == false)
            knob->setTextBoxStyle (juce::Slider::TextBoxBelow, false, textBoxWidth, textBoxHeight);
}
