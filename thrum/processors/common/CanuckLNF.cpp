/*
 * Draws a knob as a rotated leaf with a shadow inside two arcs, and supplies the look-and-feel
 * that creates such knobs. The leaf turns with the slider's own value, while the value arc follows
 * the parameter's current, modulated value. The parsed drawings are shared between knobs and carry
 * the rotation of whichever knob painted last, so each paint sets its own rotation before drawing.
 */
#include "CanuckLNF.h"

#include <thrum/core/LNFAllocator.h>
#include <thrum/core/SharedObjects.h>
#include <thrum/core/gui/KnobDrawing.h>

#include <cmath>
#include <cstring>

const char* const CanuckSlider::leafDrawing =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 512 512"><path d="M256 20 L290 86 L326 66 L308 200 L372 132 L388 170 L456 148 L440 208 L492 204 L434 262 L456 288 L360 324 L372 366 L276 350 L268 492 L244 492 L236 350 L140 366 L152 324 L56 288 L78 262 L20 204 L72 208 L56 148 L124 170 L140 132 L204 200 L186 66 L222 86 Z"/></svg>)";

namespace
{
// The hole takes 0.9 of the outer diameter: an arc box 100 wide gives a band 5 wide.
constexpr float arcInnerProportion = 0.9f;
constexpr float arcSweep = ferrox::KnobDrawing::ringEndAngle - ferrox::KnobDrawing::ringStartAngle;
constexpr float leafSideProportion = 0.75f;
constexpr float shadowDrop = 0.03f; // of the leaf's side

/** The assets every Canuck knob alive shares; made again by the first knob after the last one has gone. */
std::shared_ptr<CanuckSlider::CanuckKnobAssets> getSharedAssets()
{
    static juce::SpinLock lock;
    // A weak pointer lets the assets go with the last knob that holds them. The lock spans both
    // the check and the creation, so two callers cannot each parse a set.
    static std::weak_ptr<CanuckSlider::CanuckKnobAssets> shared;

    const juce::SpinLock::ScopedLockType scopedLock (lock);
    if (auto assets = shared.lock())
        return assets;

    auto assets = std::make_shared<CanuckSlider::CanuckKnobAssets>();
    shared = assets;
    return assets;
}
} // namespace

CanuckSlider::CanuckKnobAssets::CanuckKnobAssets()
{
    leaf = juce::Drawable::createFromImageData (leafDrawing, std::strlen (leafDrawing));
    jassert (leaf != nullptr);
    // The copy must be made before the recolouring below, or the shadow would turn red as well.
    shadow = leaf->createCopy();
    leaf->replaceColour (juce::Colours::black, juce::Colour (leafColour));
}

CanuckSlider::CanuckSlider (const ferrox::FloatParameter& parameter, ferrox::HostContextProvider& hcp)
    : ModulatableSlider (parameter, hcp),
      assets (getSharedAssets())
{
}

CanuckSlider::~CanuckSlider() = default;

float CanuckSlider::getLeafAngle (double proportion) noexcept
{
    // Proportion 0.5 is upright; 0.75 gives 0.25 * 300 = 75 degrees, about 1.31 radians.
    return (float) ((proportion - 0.5) * (300.0 / 360.0) * juce::MathConstants<double>::twoPi);
}

void CanuckSlider::paint (juce::Graphics& g)
{
    const auto area = getLookAndFeel().getSliderLayout (*this).sliderBounds;
    const auto x = area.getX();
    const auto y = area.getY();
    const auto w = area.getWidth();
    const auto h = area.getHeight();

    modulatedValue = (double) param.getCurrentValue();
    const auto pos = valueToProportionOfLength (getValue());
    const auto mod = valueToProportionOfLength (modulatedValue);

    const auto side = juce::jmin (w, h);
    if (side < minimumSize)
        return;

    // The side is rounded down to an even number, so half the diameter is whole: 51 gives 50 - 8 =
    // 42. The smallest side let through, 16, still leaves a diameter of 8.
    const auto diameter = (float) ((side & ~1) - 8);
    // The centre is rounded to a whole pixel, halves upwards: a width of 51 puts it 26 from the
    // left edge.
    const auto cx = (float) (x + (int) std::floor (0.5f * (float) w + 0.5f));
    const auto cy = (float) (y + (int) std::floor (0.5f * (float) h + 0.5f));
    const juce::Rectangle<float> arcBox { std::trunc (cx - 0.5f * diameter), std::trunc (cy - 0.5f * diameter), diameter, diameter };

    const auto alpha = isEnabled() ? 1.0f : disabledOpacity;

    auto& leaf = *assets->leaf;
    auto& shadow = *assets->shadow;
    const auto ownBounds = leaf.getDrawableBounds();
    // The pivot is the centre of the drawing in its own coordinates, because the rotation applies
    // before drawWithin scales the drawing into the square. The outline spans 20 to 492 both ways,
    // so stretching it to a square does not distort it.
    const auto rotation = juce::AffineTransform::rotation (getLeafAngle (pos), ownBounds.getCentreX(), ownBounds.getCentreY());

    const auto leafSide = leafSideProportion * diameter;
    const juce::Rectangle<float> leafSquare { cx - 0.5f * leafSide, cy - 0.5f * leafSide, leafSide, leafSide };

    shadow.setTransform (rotation);
    // Drawn first so that the leaf covers it. For a diameter of 100 the leaf is 75 wide and the
    // shadow sits 2.25 lower.
    shadow.drawWithin (g, leafSquare.translated (0.0f, shadowDrop * leafSide), juce::RectanglePlacement::stretchToFit, alpha);
    leaf.setTransform (rotation);
    leaf.drawWithin (g, leafSquare, juce::RectanglePlacement::stretchToFit, alpha);

    juce::Path track;
    track.addPieSegment (arcBox, ferrox::KnobDrawing::ringStartAngle, ferrox::KnobDrawing::ringEndAngle, arcInnerProportion);
    g.setColour (findColour (juce::Slider::trackColourId).withMultipliedAlpha (alpha));
    g.fillPath (track);

    // Limits the arc to the track even if the modulated proportion falls outside 0 to 1. At 0 the
    // segment starts and ends at the same angle; at 0.5 it covers half the track, over which it is
    // painted.
    const auto m = (float) juce::jlimit (0.0, 1.0, mod);
    juce::Path value;
    value.addPieSegment (arcBox, ferrox::KnobDrawing::ringStartAngle, ferrox::KnobDrawing::ringStartAngle + arcSweep * m, arcInnerProportion);
    g.setColour (findColour (juce::Slider::thumbColourId).withMultipliedAlpha (alpha));
    g.fillPath (value);
}

std::unique_ptr<ModulatableSlider> CanuckLNF::createSlider (const ferrox::FloatParameter& param,
                                                            ferrox::HostContextProvider& hostContextProvider)
{
    return std::make_unique<CanuckSlider> (param, hostContextProvider);
}

CanuckLNF* CanuckLNF::getShared()
{
    // Every processor holds a handle to the allocator, so the object outlives
    // the temporary handle taken here.
    return ferrox::getSharedLNFAllocator()->getLookAndFeel<CanuckLNF>();
}
