/*
 * Overrides how buttons and popup menus are drawn, deriving button colours from the state of the
 * button and leaving menu items to LookAndFeel_V4 apart from their tick.
 */
#include "ThrumLNF.h"

void ThrumLNF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                     bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Keyboard focus, on the button or a child of it, raises the saturation; a disabled button is
    // drawn at half opacity.
    auto colour = backgroundColour.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f)
                      .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);

    // Being pressed wins over being hovered, with the stronger contrast of 0.2 against 0.05.
    if (shouldDrawButtonAsDown || shouldDrawButtonAsHighlighted)
        colour = colour.contrasting (shouldDrawButtonAsDown ? 0.2f : 0.05f);

    g.setColour (colour);
    g.fillRoundedRectangle (0.5f, 0.5f,
                            (float) juce::jmax (button.getWidth() - 1, 0),
                            (float) juce::jmax (button.getHeight() - 1, 0),
                            3.0f);
}

juce::Font ThrumLNF::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // A button 20 high gets height 16; from about 21.25 upwards the font stays at 17.
    return juce::Font (juce::jmin (17.0f, (float) buttonHeight * 0.8f)).boldened();
}

void ThrumLNF::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
}

void ThrumLNF::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                  bool isSeparator, bool isActive, bool isHighlighted, bool, bool hasSubMenu,
                                  const juce::String& text, const juce::String& shortcutKeyText,
                                  const juce::Drawable* icon, const juce::Colour* textColour)
{
    // Passing false in place of the tick flag is what keeps tick marks out, even for items the
    // menu has marked as ticked.
    juce::LookAndFeel_V4::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, false, hasSubMenu,
                                             text, shortcutKeyText, icon, textColour);
}
