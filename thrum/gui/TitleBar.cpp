/*
 * Tints the band and shares out its width, the title first and then the information strip with a
 * capped part of the rest.
 */
#include "TitleBar.h"

#include <thrum/plugin/ThrumPlugin.h>

TitleBar::TitleBar (Thrum& plugin)
{
    addAndMakeVisible (title);
    title.setColour (ferrox::TitleComp::titleColourId, juce::Colour (titleColour));

    infoComp = std::make_unique<InfoStrip> (plugin);
    addAndMakeVisible (*infoComp);
    infoComp->setColour (InfoStrip::text1ColourID, juce::Colour (infoColour));
}

TitleBar::~TitleBar() = default;

void TitleBar::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
}

void TitleBar::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();

    // A font height of 0 makes the title use its own height.
    title.setStrings ("Thrum", {}, 0.85f * (float) height);
    title.repaint();

    auto bounds = juce::Rectangle<int> (10, 0, juce::jmax (0, width - 20), height);
    // At width 1000 the title gets 250 of the 980 inside the margins and the strip min (500, 730,
    // 400) = 400; at width 500 they get 125 and 250.
    title.setBounds (bounds.removeFromLeft (juce::jmin (bounds.getWidth(), juce::roundToInt (0.25f * (float) width))));
    infoComp->setBounds (bounds.removeFromRight (juce::jmin (juce::roundToInt (0.5f * (float) width), bounds.getWidth(), 400)));
}
