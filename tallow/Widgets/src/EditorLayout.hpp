#pragma once

#include <tallow/Widgets/src/ControlView.hpp>

START_NAMESPACE_DISTRHO

/**
    Where the editor's widgets go, for a window size and scale factor.

    Sizes are those the widgets are built with (all scaled, truncated to whole
    pixels); positions are absolute in the window, also truncated. The knobs
    and their labels stand in one row 90 scaled pixels above the bottom, the
    curve editor fills the top above the bar.
*/
struct EditorLayout
{
    static constexpr int defaultWidth = 611;
    static constexpr int defaultHeight = 662;
    static constexpr int minimumHeight = 438;

    /** The construction sizes of the widgets whose size the layout does not change. */
    struct Sizes
    {
        explicit Sizes (double scaleFactor) noexcept;

        Size<uint> removeDCSwitch, centerLabel, bipolarSwitch, uniBiBox, wheel, oversampleLabel;
        Size<uint> knob, labelBox, warpList, arrow, resizeHandle, resetButton, resetLabel;
        uint barHeight;
    };

    static EditorLayout compute (int width, int height, double scaleFactor) noexcept;

    Rectangle<int> graph, bar;
    Rectangle<int> removeDCSwitch, centerLabel, bipolarSwitch, uniBiBox;
    Rectangle<int> resetButton, resetLabel, wheel, oversampleLabel;
    Rectangle<int> preKnob, wetKnob, postKnob, preLabel, wetLabel, postLabel;
    Rectangle<int> horizontalWarpKnob, horizontalWarpList, horizontalLeftArrow, horizontalRightArrow;
    Rectangle<int> verticalWarpKnob, verticalWarpList, verticalLeftArrow, verticalRightArrow;
    Rectangle<int> resizeHandle;
};

END_NAMESPACE_DISTRHO
