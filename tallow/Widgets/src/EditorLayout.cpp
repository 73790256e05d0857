/*
 * Computes every rectangle of the editor from the window size and a scale factor, without touching
 * a widget. Sizes are scaled and cut to whole pixels first, and positions are then derived from
 * those cut sizes, so neighbours meet without gaps. The order in compute matters: the bar follows
 * from the graph, the reset button and wheel from the bar's centre, and the warp knobs, their
 * lists and arrows from the pre knob.
 */
#include <tallow/Widgets/src/EditorLayout.hpp>

START_NAMESPACE_DISTRHO

namespace
{
// Drops the fraction: 29 at scale 1.5 is 43.5 and becomes 43.
Size<uint> scaledSize (double width, double height, double s) noexcept
{
    return { static_cast<uint> (width * s), static_cast<uint> (height * s) };
}

int whole (double value) noexcept
{
    return static_cast<int> (value);
}

Rectangle<int> placed (double x, double y, const Size<uint>& size) noexcept
{
    return { whole (x), whole (y), static_cast<int> (size.getWidth()), static_cast<int> (size.getHeight()) };
}

/** A box centred under a knob's column, 12 scaled pixels above the window's bottom. */
Rectangle<int> underKnob (const Rectangle<int>& knob, const Size<uint>& box, int windowHeight, double s) noexcept
{
    // The box width goes to double first, as unsigned arithmetic would wrap below zero. A 66 wide
    // box under a 54 wide knob starts 6 pixels left of it.
    const double x = knob.getX() - (static_cast<double> (box.getWidth()) - knob.getWidth()) / 2.0;
    const double y = windowHeight - static_cast<double> (box.getHeight()) - 12.0 * s;
    return placed (x, y, box);
}
} // namespace

// resetLabel reads resetButton, and members are initialised in declaration order, so resetButton
// has to be declared first.
EditorLayout::Sizes::Sizes (double s) noexcept
    : removeDCSwitch (scaledSize (30, 29, s)),
      centerLabel (scaledSize (100, 29, s)),
      bipolarSwitch (scaledSize (16, 34, s)),
      uniBiBox (scaledSize (34, 42, s)),
      wheel (scaledSize (47, 26, s)),
      oversampleLabel (scaledSize (85, 26, s)),
      knob (scaledSize (54, 54, s)),
      labelBox (scaledSize (66, 21, s)),
      warpList (scaledSize (69, 21, s)),
      arrow (scaledSize (21, 21, s)),
      resizeHandle (scaledSize (18, 18, s)),
      resetButton (scaledSize (32, 32, s)),
      resetLabel (static_cast<uint> (50 * s), resetButton.getHeight()),
      barHeight (static_cast<uint> (42 * s))
{
}

EditorLayout EditorLayout::compute (int width, int height, double s) noexcept
{
    const Sizes sizes (s);
    const double W = width;
    const double H = height;
    // Top edge of the knobs. At scale 1 a 54 high knob ends at H - 36, 3 pixels above its 21 high
    // label at H - 33.
    const double row = H - 90.0 * s;
    EditorLayout layout;

    layout.graph = { whole (8 * s), whole (8 * s), whole (W - 16 * s), whole (H - 102 * s - 16 * s - sizes.barHeight) };
    // The graph starts 8 scaled pixels down, so adding 8 and 6 to its height leaves a gap of 6
    // below it. At scale 1 the graph is H - 160 high and the bar starts at H - 146.
    layout.bar = { 0, whole (layout.graph.getHeight() + 6 * s + 8 * s), width, static_cast<int> (sizes.barHeight) };
    const double barCentreY = layout.bar.getY() + layout.bar.getHeight() / 2.0;

    layout.removeDCSwitch = placed (24 * s, H - 38 * s, sizes.removeDCSwitch);
    layout.centerLabel = placed (24 * s + sizes.removeDCSwitch.getWidth(), H - 38 * s, sizes.centerLabel);
    layout.bipolarSwitch = placed (31 * s, H - 86 * s, sizes.bipolarSwitch);
    layout.uniBiBox = placed (53 * s, row, sizes.uniBiBox);

    layout.resetButton = placed (20 * s, barCentreY - sizes.resetButton.getHeight() / 2.0, sizes.resetButton);
    layout.resetLabel = placed (layout.resetButton.getX() + layout.resetButton.getWidth(), layout.resetButton.getY(), sizes.resetLabel);
    layout.wheel = placed (W - sizes.wheel.getWidth() - 35 * s, barCentreY - sizes.wheel.getHeight() / 2.0, sizes.wheel);
    // Sits flush against the wheel's left edge: at scale 1 the wheel is at W - 82 and the label at
    // W - 167.
    layout.oversampleLabel = placed (layout.wheel.getX() - static_cast<double> (sizes.oversampleLabel.getWidth()), layout.wheel.getY(),
                                     sizes.oversampleLabel);

    layout.preKnob = placed (W - 225 * s, row, sizes.knob);
    layout.wetKnob = placed (W - 155 * s, row, sizes.knob);
    layout.postKnob = placed (W - 85 * s, row, sizes.knob);
    layout.preLabel = underKnob (layout.preKnob, sizes.labelBox, height, s);
    layout.wetLabel = underKnob (layout.wetKnob, sizes.labelBox, height, s);
    layout.postLabel = underKnob (layout.postKnob, sizes.labelBox, height, s);

    // The list must be placed before this is called, since both arrows take their position from
    // its edges.
    const auto arrowsAround = [&sizes] (const Rectangle<int>& list, Rectangle<int>& left, Rectangle<int>& right)
    {
        left = placed (list.getX() - static_cast<double> (sizes.arrow.getWidth()), list.getY(), sizes.arrow);
        right = placed (list.getX() + list.getWidth(), list.getY(), sizes.arrow);
    };

    // At scale 1 this knob lands at W - 455 and the vertical one at W - 335. With W = 1000 the
    // right arrow here ends at 627 and the vertical list's left arrow starts at 636, so widening a
    // list or arrow soon makes them overlap.
    layout.horizontalWarpKnob = placed (layout.preKnob.getX() - 230 * s, row, sizes.knob);
    layout.horizontalWarpList = underKnob (layout.horizontalWarpKnob, sizes.warpList, height, s);
    arrowsAround (layout.horizontalWarpList, layout.horizontalLeftArrow, layout.horizontalRightArrow);

    layout.verticalWarpKnob = placed (layout.preKnob.getX() - 110 * s, row, sizes.knob);
    layout.verticalWarpList = underKnob (layout.verticalWarpKnob, sizes.warpList, height, s);
    arrowsAround (layout.verticalWarpList, layout.verticalLeftArrow, layout.verticalRightArrow);

    layout.resizeHandle = placed (W - sizes.resizeHandle.getWidth(), H - sizes.resizeHandle.getHeight(), sizes.resizeHandle);
    return layout;
}

END_NAMESPACE_DISTRHO
