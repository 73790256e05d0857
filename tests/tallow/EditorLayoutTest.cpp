// Where the editor window puts its widgets, at the default size and scale 1
// and at twice the size and scale 2.
#include <tallow/Widgets/src/EditorLayout.hpp>

#include <gtest/gtest.h>

namespace
{
using TallowDISTRHO::EditorLayout;
using Rect = TallowDISTRHO::Rectangle<int>;

void expectRect (const Rect& actual, int x, int y, int w, int h)
{
    EXPECT_EQ (actual, Rect (x, y, w, h)) << "got (" << actual.getX() << ", " << actual.getY() << ", "
                                          << actual.getWidth() << ", " << actual.getHeight() << ")";
}

TEST (EditorLayout, AtScaleOneAndTheDefaultSize)
{
    const auto l = EditorLayout::compute (611, 662, 1.0);

    // The curve editor fills the top; the bar follows 6 pixels below it.
    expectRect (l.graph, 8, 8, 595, 502);
    expectRect (l.bar, 0, 516, 611, 42);

    // On the bar, centred on its middle (y 537): reset at the left, the wheel at the right.
    expectRect (l.resetButton, 20, 521, 32, 32);
    expectRect (l.resetLabel, 52, 521, 50, 32);
    expectRect (l.wheel, 529, 524, 47, 26);
    expectRect (l.oversampleLabel, 444, 524, 85, 26);

    // The switches at the left.
    expectRect (l.removeDCSwitch, 24, 624, 30, 29);
    expectRect (l.centerLabel, 54, 624, 100, 29);
    expectRect (l.bipolarSwitch, 31, 576, 16, 34);
    expectRect (l.uniBiBox, 53, 572, 34, 42);

    // The knob row 90 pixels above the bottom, captions centred beneath.
    expectRect (l.preKnob, 386, 572, 54, 54);
    expectRect (l.wetKnob, 456, 572, 54, 54);
    expectRect (l.postKnob, 526, 572, 54, 54);
    expectRect (l.preLabel, 380, 629, 66, 21);
    expectRect (l.postLabel, 520, 629, 66, 21);

    // The warp knobs, their lists and the arrows either side.
    expectRect (l.horizontalWarpKnob, 156, 572, 54, 54);
    expectRect (l.horizontalWarpList, 148, 629, 69, 21);
    expectRect (l.horizontalLeftArrow, 127, 629, 21, 21);
    expectRect (l.horizontalRightArrow, 217, 629, 21, 21);
    expectRect (l.verticalWarpKnob, 276, 572, 54, 54);
    expectRect (l.verticalWarpList, 268, 629, 69, 21);

    expectRect (l.resizeHandle, 593, 644, 18, 18);
}

TEST (EditorLayout, AtScaleTwoAndTwiceTheSize)
{
    const auto l = EditorLayout::compute (1222, 1324, 2.0);

    expectRect (l.graph, 16, 16, 1190, 1004);
    expectRect (l.bar, 0, 1032, 1222, 84);
    expectRect (l.resetButton, 40, 1042, 64, 64);
    expectRect (l.wheel, 1058, 1048, 94, 52);
    expectRect (l.oversampleLabel, 888, 1048, 170, 52);
    expectRect (l.removeDCSwitch, 48, 1248, 60, 58);
    expectRect (l.preKnob, 772, 1144, 108, 108);
    expectRect (l.preLabel, 760, 1258, 132, 42);
    expectRect (l.horizontalWarpList, 297, 1258, 138, 42);
    expectRect (l.horizontalLeftArrow, 255, 1258, 42, 42);
    expectRect (l.horizontalRightArrow, 435, 1258, 42, 42);
    expectRect (l.resizeHandle, 1186, 1288, 36, 36);
}

TEST (EditorLayout, TheCurveEditorTakesWhatATallerWindowAdds)
{
    const auto small = EditorLayout::compute (611, 438, 1.0);
    const auto tall = EditorLayout::compute (700, 900, 1.0);

    EXPECT_EQ (small.graph.getHeight(), 438 - 160);
    EXPECT_EQ (tall.graph.getHeight() - small.graph.getHeight(), 900 - 438);
    EXPECT_EQ (tall.graph.getWidth(), 700 - 16);
    // The controls keep their distance from the bottom and right edges.
    EXPECT_EQ (tall.preKnob.getX() - small.preKnob.getX(), 700 - 611);
    EXPECT_EQ (tall.preKnob.getY() - small.preKnob.getY(), 900 - 438);
    EXPECT_EQ (tall.removeDCSwitch.getX(), small.removeDCSwitch.getX());
}
} // namespace
