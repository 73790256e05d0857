/*
 * Draws a parameter's set value and its modulated value on one knob, rotary or linear according to
 * the slider style. paint samples the modulated value into modulatedValue, and the timer compares
 * that sample with the current one to decide on a repaint. The drawables come from a shared cache
 * that lives as long as some knob holds it.
 */
#include "ModulatableSlider.h"

#include "KnobDrawing.h"
#include "ParameterContextMenu.h"

#include <GuiAssets.h>

#include <cmath>

namespace
{
juce::SpinLock knobAssetsLock;
// Weak, so that the cache does not keep the drawables alive: they go with the last knob, and the
// next knob created parses them again.
std::weak_ptr<ModulatableSlider::KnobAssets> sharedKnobAssets;

std::shared_ptr<ModulatableSlider::KnobAssets> getKnobAssets()
{
    // Held while the drawables are parsed too, so a second caller waits and receives the same
    // object instead of parsing its own.
    const juce::SpinLock::ScopedLockType lock (knobAssetsLock);
    if (auto assets = sharedKnobAssets.lock())
        return assets;

    auto assets = std::make_shared<ModulatableSlider::KnobAssets>();
    sharedKnobAssets = assets;
    return assets;
}
} // namespace

ModulatableSlider::KnobAssets::KnobAssets()
    : knob (juce::Drawable::createFromImageData (GuiAssets::knob_svg, GuiAssets::knob_svgSize)),
      pointer (juce::Drawable::createFromImageData (GuiAssets::pointer_svg, GuiAssets::pointer_svgSize))
{
}

ModulatableSlider::KnobAssets::~KnobAssets()
{
    pointer.reset();
    knob.reset();
}

ModulatableSlider::ModulatableSlider (const ferrox::FloatParameter& parameter, ferrox::HostContextProvider& hcp)
    : param (parameter),
      hostContextProvider (hcp),
      modulatedValue ((double) parameter.getCurrentValue()),
      knobAssets (getKnobAssets())
{
    if (hostContextProvider.supportsParameterModulation)
        startTimer (modulationTimerPeriodMs);
}

ModulatableSlider::~ModulatableSlider()
{
    knobAssets.reset();
    // The attachment refers to this slider, so it is released while the slider still exists.
    attachment.reset();
}

void ModulatableSlider::paint (juce::Graphics& g)
{
    const auto bounds = getLookAndFeel().getSliderLayout (*this).sliderBounds;
    // Recording the value here, not in the timer, means that a repaint for another reason also
    // brings the timer's reference up to date.
    modulatedValue = (double) param.getCurrentValue();

    if (ferrox::KnobDrawing::isRotaryStyle (getSliderStyle()))
        drawRotaryKnob (g, bounds);
    else
        drawLinearKnob (g, bounds);
}

void ModulatableSlider::drawRotaryKnob (juce::Graphics& g, juce::Rectangle<int> bounds)
{
    const auto layout = ferrox::KnobDrawing::getRotaryLayout (bounds);
    // Without a layout for these bounds there is nothing to draw.
    if (! layout.has_value())
        return;

    using ferrox::KnobDrawing;
    const auto opacity = KnobDrawing::getOpacity (*this);
    const auto pointerAngle = KnobDrawing::getPointerAngle (valueToProportionOfLength (getValue()));
    // The limit keeps the end of the coloured segment on the ring. A proportion of 0.25 colours
    // the first quarter of the sweep.
    const auto modulation = (float) juce::jlimit (0.0, 1.0, valueToProportionOfLength (modulatedValue));
    const auto sweep = KnobDrawing::ringEndAngle - KnobDrawing::ringStartAngle;

    KnobDrawing::drawRotary (g, *layout, *knobAssets->knob, *knobAssets->pointer, pointerAngle, opacity,
                             { KnobDrawing::ringStartAngle, KnobDrawing::ringEndAngle, findColour (trackColourId).withMultipliedAlpha (opacity) },
                             { KnobDrawing::ringStartAngle, KnobDrawing::ringStartAngle + modulation * sweep, findColour (thumbColourId).withMultipliedAlpha (opacity) });
}

void ModulatableSlider::drawLinearKnob (juce::Graphics& g, juce::Rectangle<int> bounds)
{
    using ferrox::KnobDrawing;
    const auto opacity = KnobDrawing::getOpacity (*this);
    const auto horizontal = KnobDrawing::isHorizontalStyle (getSliderStyle());
    // getPositionOfValue asserts for a style that is neither horizontal nor vertical, so such a
    // style gets position 0 instead.
    const auto canPlace = isHorizontal() || isVertical();

    const auto position = canPlace ? getPositionOfValue (getValue()) : 0.0f;
    const auto modulationPosition = canPlace ? getPositionOfValue (modulatedValue) : 0.0f;

    KnobDrawing::drawLinear (g, bounds, horizontal, position, modulationPosition,
                             getLookAndFeel().getSliderThumbRadius (*this), *knobAssets->knob, opacity,
                             findColour (backgroundColourId).withAlpha (opacity),
                             findColour (thumbColourId).withAlpha (opacity));
}

void ModulatableSlider::mouseDown (const juce::MouseEvent& e)
{
    // A true result means the click was used for the menu, so the slider must not begin a drag
    // with it.
    if (! ferrox::showParameterContextMenuOnPopupClick (e, hostContextProvider, param))
        juce::Slider::mouseDown (e);
}

void ModulatableSlider::timerCallback()
{
    // The difference is absolute, in the parameter's units, and is measured from the last painted
    // value. From 0.500, a move to 0.504 is skipped, while a further move to 0.512 repaints.
    if (std::abs (modulatedValue - (double) param.getCurrentValue()) >= 0.01)
        repaint();
}
