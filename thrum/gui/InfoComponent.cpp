/*
 * Draws the panel and its three texts in paint, while the two buttons are child components placed
 * by resized. Both use fixed distances from the edges that have to agree, since the link sits in a
 * gap that computeTextBoxes leaves free.
 */
#include "InfoComponent.h"

InfoComponent::InfoComponent()
{
    closeButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0x00FFFFFF));
    closeButton.setColour (juce::ComboBox::outlineColourId, juce::Colour (0x00FFFFFF));
    closeButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    // Only hides the view; the component and its texts stay, so it can be shown again.
    closeButton.onClick = [this] { setVisible (false); };
    addAndMakeVisible (closeButton);

    linkButton.setColour (juce::HyperlinkButton::textColourId, juce::Colour (linkColour));
    addAndMakeVisible (linkButton);
}

InfoComponent::~InfoComponent() = default;

void InfoComponent::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();

    closeButton.setBounds (width - 27, 0, 27, 27);
    linkButton.setFont (juce::Font (16.0f), false, juce::Justification::centred);
    linkButton.setBounds (0, height - 80, width, 30);
}

InfoComponent::TextBoxes InfoComponent::computeTextBoxes (int width, int height, bool linkVisible)
{
    const auto nonNegative = [] (int size) { return juce::jmax (0, size); };

    // Top and bottom bands take up to 50 pixels each and the description gets the rest, less 30
    // for a visible link. At height 200 the description covers 50 to 120, the link 120 to 150 and
    // the authors 155 to 195. At height 70 the bottom band shrinks to 20 and the description to
    // nothing.
    const auto top = juce::jmin (height, 50);
    const auto rest = height - top;
    const auto bottom = juce::jmin (rest, 50);
    auto middle = rest - bottom;
    if (linkVisible)
        middle -= juce::jmin (middle, 30);

    TextBoxes boxes;
    boxes.name = { 5, 5, nonNegative (width - 10), nonNegative (top - 10) };
    boxes.authors = { 5, height - bottom + 5, nonNegative (width - 10), nonNegative (bottom - 10) };
    boxes.description = { 5, top, nonNegative (width - 10), nonNegative (middle) };
    return boxes;
}

void InfoComponent::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (juce::Colour (fillColour));
    g.fillRoundedRectangle (bounds, 5.0f);
    g.setColour (juce::Colour (outlineColour));
    g.drawRoundedRectangle (bounds, 5.0f, 5.0f);

    const auto boxes = computeTextBoxes (getWidth(), getHeight(), linkButton.isVisible());
    g.setColour (juce::Colours::white);

    g.setFont (28.0f);
    g.drawFittedText (name, boxes.name, juce::Justification::centred, 1);

    g.setFont (16.0f);
    g.drawFittedText (authorsText, boxes.authors, juce::Justification::centred, 5);
    g.drawFittedText (description, boxes.description, juce::Justification::centred, 10);
}
