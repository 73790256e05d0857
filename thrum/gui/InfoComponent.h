#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The board's information view about one processor: a rounded panel with
    its name, description and authors, an optional "Click for more
    information..." link and an "x" button that hides the view. The board
    fills, places and shows it.
*/
class InfoComponent : public juce::Component
{
public:
    InfoComponent();
    ~InfoComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The boxes paint draws the three texts into, for a view of the given size. */
    struct TextBoxes
    {
        juce::Rectangle<int> name;
        juce::Rectangle<int> description;
        juce::Rectangle<int> authors;
    };
    static TextBoxes computeTextBoxes (int width, int height, bool linkVisible);

    juce::TextButton closeButton { "x" };
    juce::String name;
    juce::String authorsText;
    juce::String description;
    int numAuthors = 0;
    juce::HyperlinkButton linkButton { "Click for more information...", juce::URL() };

    static constexpr juce::uint32 fillColour = 0xFF3C3C3C;
    static constexpr juce::uint32 outlineColour = 0xFF98A4AF;
    static constexpr juce::uint32 linkColour = 0xFFFF7A48;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoComponent)
};
