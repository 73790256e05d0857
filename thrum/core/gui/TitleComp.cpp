/*
 * Draws two texts on one line, measuring the title first so that the subtitle starts where it ends
 * and gets only the width left over.
 */
#include "TitleComp.h"

#include <cmath>

namespace ferrox
{
TitleComp::TitleComp()
{
    setColour (titleColourId, juce::Colours::white);
    setColour (subtitleColourId, juce::Colour (0xff808080));
}

void TitleComp::setStrings (const juce::String& newTitle, const juce::String& newSubtitle, float newFontHeight)
{
    title = newTitle;
    subtitle = newSubtitle;
    // The component's height is read once, here, so set the bounds before calling with 0; a later
    // resize does not change the font.
    fontHeight = newFontHeight == 0.0f ? (float) getHeight() : newFontHeight;
    repaint();
}

void TitleComp::paint (juce::Graphics& g)
{
    const auto font = juce::Font (fontHeight).boldened();
    g.setFont (font);

    // The added space is the gap between the two texts.
    const auto titleText = title + " ";
    const auto titleWidth = juce::jmin (getWidth(), (int) std::ceil (font.getStringWidthFloat (titleText)));
    g.setColour (findColour (titleColourId));
    g.drawText (titleText, 0, 0, titleWidth, getHeight(), juce::Justification::left, true);

    // In a component 100 wide, a title measuring 70 leaves the subtitle at most 30, and a title
    // that fills the width leaves it 0.
    const auto subtitleWidth = juce::jmin (getWidth() - titleWidth, (int) std::ceil (font.getStringWidthFloat (subtitle)));
    g.setColour (findColour (subtitleColourId));
    g.drawText (subtitle, titleWidth, 0, subtitleWidth, getHeight(), juce::Justification::left, false);
}
} // namespace ferrox
