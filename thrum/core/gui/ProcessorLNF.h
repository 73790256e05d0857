#pragma once

#include "ThrumLNF.h"

/**
    The look of every processor editor on the board (processors with a look
    of their own derive from it). Its knobs' value boxes are
    LabelWithCustomEditor labels, narrower than the knob and centred under it,
    whose text shrinks until it fits; combo boxes are drawn flat, without an
    arrow.
*/
class ProcessorLNF : public ThrumLNF
{
public:
    ProcessorLNF();

    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;

    void drawLabel (juce::Graphics& g, juce::Label& label) override;
    juce::Font getLabelFont (juce::Label& label) override;

    juce::Label* createSliderTextBox (juce::Slider& slider) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider& slider) override;

    /** Fonts made smaller to fit text never go below this height. */
    static constexpr float minimumFittedFontHeight = 1.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorLNF)
};
