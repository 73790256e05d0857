/*
 * Draws the sliders, toggle buttons and tab buttons of the framework's look, and picks the
 * typeface for a font. The constructor loads two images and two typefaces, which later calls
 * reuse. Both slider methods work out positions, opacity and colours here and leave the painting
 * to KnobDrawing. Tab buttons are painted here in full, while toggle buttons, combo box text and
 * slider text boxes start from or call into JUCE's own look and adjust the result.
 */
#include "FerxLNF.h"

#include "KnobDrawing.h"

#include <GuiAssets.h>

#include <cmath>

namespace ferrox
{
// createFromImageData returns null for data it cannot parse, and the slider methods dereference
// both images without a check, so the embedded SVG data must stay parseable.
FerxLNF::FerxLNF()
    : knob (juce::Drawable::createFromImageData (GuiAssets::knob_svg, GuiAssets::knob_svgSize)),
      pointer (juce::Drawable::createFromImageData (GuiAssets::pointer_svg, GuiAssets::pointer_svgSize)),
      regularTypeface (juce::Typeface::createSystemTypefaceFor (GuiAssets::RobotoCondensedRegular_ttf,
                                                                (size_t) GuiAssets::RobotoCondensedRegular_ttfSize)),
      boldTypeface (juce::Typeface::createSystemTypefaceFor (GuiAssets::RobotoCondensedBold_ttf,
                                                             (size_t) GuiAssets::RobotoCondensedBold_ttfSize))
{
}

FerxLNF::~FerxLNF() = default;

// The match is a case-sensitive substring test: "Bold Italic" gets the bold typeface and "Italic"
// the regular one.
juce::Typeface::Ptr FerxLNF::getTypefaceForFont (const juce::Font& font)
{
    return font.getTypefaceStyle().contains ("Bold") ? boldTypeface : regularTypeface;
}

// The weights add up to 1, so white gives 1 and black 0. Pure green gives about 0.83, pure red
// 0.49 and pure blue 0.26. Alpha is ignored.
float FerxLNF::getPerceivedBrightness (juce::Colour colour) noexcept
{
    const auto r = colour.getFloatRed();
    const auto g = colour.getFloatGreen();
    const auto b = colour.getFloatBlue();
    return std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
}

void FerxLNF::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The text grows with the button up to 15: a height of 16 gives a font of 12 and a tick box of
    // 13.2, and heights from 20 up give 15 and 16.5. The text then starts 10 pixels beyond the
    // box's width, which leaves a gap because the box itself starts at 4.
    const auto fontSize = juce::jmin (15.0f, (float) button.getHeight() * 0.75f);
    const auto tickWidth = fontSize * 1.1f;

    drawTickBox (g, button, 4.0f, ((float) button.getHeight() - tickWidth) * 0.5f,
                 tickWidth, tickWidth,
                 button.getToggleState(), button.isEnabled(),
                 shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (juce::Font (fontSize).boldened());

    // This has to follow setColour, which would replace the halved opacity with the text colour's
    // own alpha.
    if (! button.isEnabled())
        g.setOpacity (0.5f);

    g.drawFittedText (button.getButtonText(),
                      button.getLocalBounds().withTrimmedLeft (juce::roundToInt (tickWidth) + 10).withTrimmedRight (2),
                      juce::Justification::centredLeft, 10);
}

void FerxLNF::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The base call sets the label's bounds and font, so it comes first; run later, it would
    // overwrite the bold font.
    juce::LookAndFeel_V4::positionComboBoxText (box, label);
    label.setFont (label.getFont().boldened());
    label.setJustificationType (juce::Justification::centred);
}

void FerxLNF::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                float sliderPos, float, float,
                                juce::Slider::SliderStyle, juce::Slider& slider)
{
    // The minimum and maximum positions are ignored, so a slider with several values shows one
    // thumb. The same position serves as thumb centre and line end, which keeps the line's end
    // under the thumb. withAlpha replaces a colour's own transparency, whereas drawRotarySlider
    // multiplies it.
    const auto opacity = KnobDrawing::getOpacity (slider);
    KnobDrawing::drawLinear (g, { x, y, width, height }, KnobDrawing::isHorizontalStyle (slider.getSliderStyle()),
                             sliderPos, sliderPos, getSliderThumbRadius (slider), *knob, opacity,
                             slider.findColour (juce::Slider::backgroundColourId).withAlpha (opacity),
                             slider.findColour (juce::Slider::thumbColourId).withAlpha (opacity));
}

void FerxLNF::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const auto layout = KnobDrawing::getRotaryLayout ({ x, y, width, height });
    if (! layout.has_value())
        return;

    const auto opacity = KnobDrawing::getOpacity (slider);
    // The value ring follows the slider's own angles: from 1.2 pi to 2.8 pi, a position of 0.25
    // ends at 1.6 pi. The pointer's angle depends on the position alone, so changing the slider's
    // rotary angles moves the rings but not the pointer.
    const auto valueEnd = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

    KnobDrawing::drawRotary (g, *layout, *knob, *pointer, KnobDrawing::getPointerAngle (sliderPos), opacity,
                             { rotaryStartAngle, rotaryEndAngle, slider.findColour (juce::Slider::trackColourId).withMultipliedAlpha (opacity) },
                             { rotaryStartAngle, valueEnd, slider.findColour (juce::Slider::thumbColourId).withMultipliedAlpha (opacity) });
}

juce::Label* FerxLNF::createSliderTextBox (juce::Slider& slider)
{
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
    // Left justification goes with getBaseSliderLayout, which stretches the text box for this same
    // style; change the two together.
    if (slider.getSliderStyle() == juce::Slider::LinearHorizontal)
        label->setJustificationType (juce::Justification::left);

    label->setFont (juce::Font ((float) slider.getTextBoxHeight()));
    return label;
}

juce::Slider::SliderLayout FerxLNF::getBaseSliderLayout (juce::Slider& slider)
{
    auto layout = juce::LookAndFeel_V2::getSliderLayout (slider);
    // setLeft keeps the right edge in place, so the box is resized and not moved: a box from 60 to
    // 140 below a slider starting at 8 becomes 8 to 140.
    if (slider.getSliderStyle() == juce::Slider::LinearHorizontal)
        layout.textBoxBounds.setLeft (layout.sliderBounds.getX());

    return layout;
}

juce::Slider::SliderLayout FerxLNF::getSliderLayout (juce::Slider& slider)
{
    return getBaseSliderLayout (slider);
}

void FerxLNF::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool, bool)
{
    const auto activeArea = button.getActiveArea();
    const auto orientation = button.getTabbedButtonBar().getOrientation();
    const auto background = button.getTabBackgroundColour();

    if (button.getToggleState())
    {
        g.setColour (background);
    }
    else
    {
        // Back tabs shade from light at the bar's outer side to dark.
        juce::Point<int> from, to;
        // The cases cover each orientation, so both gradient points are set before use.
        switch (orientation)
        {
            case juce::TabbedButtonBar::TabsAtBottom: from = activeArea.getBottomLeft(); to = activeArea.getTopLeft(); break;
            case juce::TabbedButtonBar::TabsAtTop:    from = activeArea.getTopLeft(); to = activeArea.getBottomLeft(); break;
            case juce::TabbedButtonBar::TabsAtRight:  from = activeArea.getTopRight(); to = activeArea.getTopLeft(); break;
            case juce::TabbedButtonBar::TabsAtLeft:   from = activeArea.getTopLeft(); to = activeArea.getTopRight(); break;
        }

        g.setGradientFill (juce::ColourGradient (background.brighter (0.2f), from.toFloat(),
                                                 background.darker (0.1f), to.toFloat(), false));
    }

    g.fillRect (activeArea);

    g.setColour (button.findColour (juce::TabbedButtonBar::tabOutlineColourId));
    // Keeps a strip one pixel high along the bottom edge, whatever the orientation. It is painted
    // after the background, which would otherwise cover it.
    g.fillRect (activeArea.withTop (activeArea.getBottom() - 1));

    // The front tab's text is opaque white over any background. Other tabs take black or white by
    // the brightness of the plain background colour, not of the gradient's ends, at alpha 0x99,
    // which is 60 percent.
    const auto textColour = button.getToggleState()
                                ? juce::Colours::white
                                : (getPerceivedBrightness (background) >= 0.5f ? juce::Colours::black : juce::Colours::white).withAlpha ((juce::uint8) 0x99);

    const auto area = button.getTextArea().toFloat();
    auto length = area.getWidth();
    auto depth = area.getHeight();
    // On a vertical bar the text runs along the tab's height: an area 30 wide and 120 high gives
    // length 120, depth 30 and a font height of 13.5.
    if (button.getTabbedButtonBar().isVertical())
        std::swap (length, depth);

    auto font = juce::Font (depth * 0.45f).boldened();
    font.setUnderline (button.hasKeyboardFocus (false));

    juce::AttributedString text;
    text.setJustification (juce::Justification::centred);
    text.append (button.getButtonText().trim(), font, textColour);

    juce::TextLayout layout;
    layout.createLayout (text, length);

    juce::AffineTransform transform;
    // The text is laid out at the origin as length by depth, so it must be rotated first and
    // translated second. On the left, the quarter turn sends the text's x axis upwards, and
    // starting from the bottom-left corner makes it fill the area; on the right it runs downwards
    // from the top-right corner.
    switch (orientation)
    {
        case juce::TabbedButtonBar::TabsAtLeft:   transform = transform.rotated (-juce::MathConstants<float>::halfPi).translated (area.getX(), area.getBottom()); break;
        case juce::TabbedButtonBar::TabsAtRight:  transform = transform.rotated (juce::MathConstants<float>::halfPi).translated (area.getRight(), area.getY()); break;
        case juce::TabbedButtonBar::TabsAtTop:
        case juce::TabbedButtonBar::TabsAtBottom: transform = transform.translated (area.getX(), area.getY()); break;
    }

    // The transform applies to everything drawn afterwards, so the background and outline have to
    // be painted before it.
    g.addTransform (transform);
    layout.draw (g, juce::Rectangle<float> (length, depth));
}
} // namespace ferrox
