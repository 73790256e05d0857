#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ferrox
{
/** A title and a subtitle side by side on one line, in one bold font and two colours. */
class TitleComp : public juce::Component,
                  public juce::SettableTooltipClient
{
public:
    enum ColourIDs
    {
        titleColourId = 0,    ///< default opaque white
        subtitleColourId = 1, ///< default grey
    };

    TitleComp();
    ~TitleComp() override = default;

    /** Sets both texts and the font height; a height of 0 uses the component's own height. */
    void setStrings (const juce::String& newTitle, const juce::String& newSubtitle, float newFontHeight = 0.0f);

    void paint (juce::Graphics& g) override;

    juce::String title;
    juce::String subtitle;
    float fontHeight = 0.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TitleComp)
};
} // namespace ferrox
