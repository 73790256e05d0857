#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ferrox
{
/** File extension of preset files (with its dot). */
inline constexpr const char* presetFileExtension = ".ferxpreset";

/**
    The framework look-and-feel every look of the system derives from: JUCE's
    V4 dark scheme with the knob images, the Roboto Condensed typefaces and
    its own drawing of sliders, toggle buttons and tab buttons.

    One instance per type and process, obtained from LNFAllocator; never copied.
*/
class FerxLNF : public juce::LookAndFeel_V4
{
public:
    FerxLNF();
    ~FerxLNF() override;

    /**
        Bold typeface for any font whose style mentions "Bold", regular for
        the rest, whatever the family asked for. JUCE asks only the process's
        default look-and-feel for typefaces.
    */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle style, juce::Slider& slider) override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    juce::Label* createSliderTextBox (juce::Slider& slider) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider& slider) override;

    void drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown) override;

protected:
    /** The V2 slider layout with a horizontal slider's text box reaching to the slider's left edge. */
    juce::Slider::SliderLayout getBaseSliderLayout (juce::Slider& slider);

    /** Perceived brightness (0..1) used to choose black or white over a colour. */
    static float getPerceivedBrightness (juce::Colour colour) noexcept;

    std::unique_ptr<juce::Drawable> knob;
    std::unique_ptr<juce::Drawable> pointer;
    juce::Typeface::Ptr regularTypeface;
    juce::Typeface::Ptr boldTypeface;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FerxLNF)
};
} // namespace ferrox
