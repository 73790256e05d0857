/*
 * Draws the optical knob and supplies the shared look and background picture for the processors
 * that use it. OptoLNF::createSlider() makes the OptoSliders; colourChanged() prepares their
 * tinted arrow and its shadow, and paint() turns and draws them. Painting goes from back to front:
 * glow, shadow, arrow, grey track, value ring. The glow and arrow follow the knob's own value,
 * while the ring follows the modulated one.
 */
#include "OptoLNF.h"

#include <thrum/core/LNFAllocator.h>
#include <thrum/core/SharedObjects.h>
#include <thrum/core/gui/KnobDrawing.h>

#include <BinaryData.h>

#include <cmath>

namespace
{
// Gives null when the resource is absent or cannot be parsed, so callers check the result.
std::unique_ptr<juce::Drawable> makeArrowDrawable()
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource ("arrowupsolid_svg", size);
    jassert (data != nullptr);
    return data != nullptr ? juce::Drawable::createFromImageData (data, (size_t) size) : nullptr;
}

constexpr float ringStartAngle = 3.7699115f; // 1.2 pi, clockwise from twelve o'clock
constexpr float ringEndAngle = 8.796459f;    // 2.8 pi: a 288 degree arc open at the bottom
// Must stay equal to the end angle minus the start angle (1.6 pi), or a full value ring would not
// end where the track does.
constexpr float ringSweep = 5.0265474f;
// Inner radius over outer radius: a knob 40 pixels across has radii 18 and 20, a ring 2 pixels
// thick.
constexpr float ringInnerProportion = 0.9f;
const juce::Colour trackColour { 0xFF778899 };
} // namespace

OptoSlider::OptoSlider (const ferrox::FloatParameter& parameter, ferrox::HostContextProvider& hcp)
    : ModulatableSlider (parameter, hcp)
{
    lookAndFeelChanged();
}

OptoSlider::~OptoSlider() = default;

void OptoSlider::colourChanged()
{
    ModulatableSlider::colourChanged();

    const auto thumb = findColour (juce::Slider::thumbColourId);
    // Loaded afresh for each colour change, because the tinting below replaces black and an arrow
    // already tinted has no black left to find.
    pointerDrawable = makeArrowDrawable();
    // Copied before the tinting, so the shadow still holds the black that its darker colour
    // replaces.
    pointerShadowDrawable = pointerDrawable != nullptr ? pointerDrawable->createCopy() : nullptr;

    if (pointerDrawable != nullptr)
    {
        pointerDrawable->replaceColour (juce::Colours::black, thumb);
        pointerShadowDrawable->replaceColour (juce::Colours::black, thumb.darker (0.75f));
    }
}

void OptoSlider::paint (juce::Graphics& g)
{
    const auto area = getLookAndFeel().getSliderLayout (*this).sliderBounds;
    const auto x = area.getX();
    const auto y = area.getY();
    const auto w = area.getWidth();
    const auto h = area.getHeight();

    modulatedValue = (double) param.getCurrentValue();
    const auto proportion = (float) valueToProportionOfLength (getValue());
    const auto modulation = (float) valueToProportionOfLength (modulatedValue);

    const auto side = juce::jmin (w, h);
    if (side < minimumSize)
        return;

    // A modulated value outside the parameter's range would otherwise push the ring past the ends
    // of its track.
    const auto ringProportion = juce::jlimit (0.0f, 1.0f, modulation);
    // Rounds down to an even size and leaves 4 pixels on either side: a side of 51 gives 50 - 8 =
    // 42, and the minimum of 16 gives 8.
    const auto diameter = (float) ((side & ~1) - 8);

    const auto cx = (float) (x + (int) std::floor (0.5f * (float) w + 0.5f));
    const auto cy = (float) (y + (int) std::floor (0.5f * (float) h + 0.5f));
    const auto kx = std::trunc (cx - 0.5f * diameter);
    const auto ky = std::trunc (cy - 0.5f * diameter);

    const auto alpha = ferrox::KnobDrawing::getOpacity (*this);
    const auto thumb = findColour (juce::Slider::thumbColourId);

    // Glow: a disc that grows with the value, from nothing to the whole knob.
    const auto glowInset = std::pow (1.0f - (0.85f * proportion + 0.15f), 2.5f) * diameter;
    // At proportion 0 the inset is 0.85^2.5, about 0.67 of the diameter, so the size would be
    // negative and is held at 0. The disc appears from a proportion of about 0.11, spans about
    // 0.76 of the diameter at 0.5 and the whole of it at 1.
    const auto glowSize = juce::jmax (0.0f, diameter - 2.0f * glowInset);
    // The radial gradient fades out at 0.35 * sqrt (2), about 0.495 of the glow's size from the
    // centre, just inside the disc's edge at 0.5, so no hard rim shows.
    g.setGradientFill (juce::ColourGradient (thumb.withAlpha (0.5f * alpha), cx, cy,
                                             juce::Colours::transparentBlack,
                                             kx + glowInset + 0.85f * glowSize, ky + glowInset + 0.85f * glowSize, true));
    g.fillEllipse (kx + glowInset, ky + glowInset, glowSize, glowSize);

    if (pointerDrawable != nullptr && pointerShadowDrawable != nullptr)
    {
        const auto pointerSize = 0.65f * diameter;
        const auto px = cx - 0.5f * pointerSize;
        const auto py = cy - 0.5f * pointerSize;
        const auto inset = 0.05f * pointerSize;
        const auto drawnSize = juce::jmax (0.0f, pointerSize - 2.0f * inset);

        // Proportions 0, 0.5 and 1 give -150, 0 and +150 degrees, slightly beyond the ring's 144
        // degrees to either side.
        const auto angle = (proportion - 0.5f) * 300.0f / 360.0f * 6.2831855f;
        const auto ownBounds = pointerDrawable->getDrawableBounds();
        // The centre is in the picture's own coordinates, since the rotation applies before
        // drawWithin scales the picture to the knob.
        const auto rotation = juce::AffineTransform::rotation (angle, ownBounds.getCentreX(), ownBounds.getCentreY());

        pointerShadowDrawable->setTransform (rotation);
        // Drawn before the arrow so that it lies beneath. Its offset comes from the picture's own
        // size, not the knob's: a picture 400 units wide shifts it 1.4 pixels at any knob size.
        pointerShadowDrawable->drawWithin (g, { px + inset + 0.0035f * ownBounds.getWidth(), py + inset + 0.0035f * ownBounds.getHeight(), drawnSize, drawnSize },
                                           juce::RectanglePlacement::stretchToFit, 0.75f * alpha);
        pointerDrawable->setTransform (rotation);
        pointerDrawable->drawWithin (g, { px + inset, py + inset, drawnSize, drawnSize },
                                     juce::RectanglePlacement::stretchToFit, alpha);
    }

    const juce::Rectangle<float> knobArea { kx, ky, diameter, diameter };

    juce::Path track;
    track.addPieSegment (knobArea, ringStartAngle, ringEndAngle, ringInnerProportion);
    g.setColour (trackColour.withMultipliedAlpha (alpha));
    g.fillPath (track);

    juce::Path valueRing;
    // Starts where the track does and covers it: at 0.5 it ends at 1.2 pi + 0.8 pi = 2 pi, twelve
    // o'clock.
    valueRing.addPieSegment (knobArea, ringStartAngle, ringStartAngle + ringSweep * ringProportion, ringInnerProportion);
    g.setColour (thumb.withMultipliedAlpha (alpha));
    g.fillPath (valueRing);
}

std::unique_ptr<ModulatableSlider> OptoLNF::createSlider (const ferrox::FloatParameter& param,
                                                          ferrox::HostContextProvider& hostContextProvider)
{
    return std::make_unique<OptoSlider> (param, hostContextProvider);
}

OptoLNF* OptoLNF::getShared()
{
    // Every processor holds a handle to the allocator, so the object outlives
    // the temporary handle taken here.
    return ferrox::getSharedLNFAllocator()->getLookAndFeel<OptoLNF>();
}

std::unique_ptr<juce::Drawable> OptoLNF::createBackgroundImage()
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource ("bluebrickwalltexture_jpeg", size);
    jassert (data != nullptr);
    return data != nullptr ? juce::Drawable::createFromImageData (data, (size_t) size) : nullptr;
}
