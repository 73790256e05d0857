#pragma once

#include "ModulatableSlider.h"
#include "ThrumLNF.h"

#include <memory>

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

    /**
        The knob a processor editor's knob panel shows for a float parameter;
        looks derived for processors with knobs of their own return their own
        class. Never null.
    */
    virtual std::unique_ptr<ModulatableSlider> createSlider (const ferrox::FloatParameter& param,
                                                             ferrox::HostContextProvider& hostContextProvider);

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
