#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    The arithmetic of the editor window's bands and of the board: where the
    bands go, which zooms are allowed, and where a processor's editor sits on
    the board. Pure functions, so that the exact pixel rules can be checked
    without a window.
*/
namespace board_geometry
{
//==============================================================================
/** The editor window's three bands for a window of the given size. */
struct WindowBands
{
    juce::Rectangle<int> titleBar;
    juce::Rectangle<int> board;
    juce::Rectangle<int> toolBar;
};

/**
    The bar height is 5 % of the window height, held between 35 and 50
    pixels. The title bar gets it first (at most the whole window), the tool
    bar what the title bar left of it, the board the rest.
*/
WindowBands computeWindowBands (int width, int height);

//==============================================================================
constexpr float minimumZoom = 0.45f;
constexpr float maximumZoom = 1.8f;
constexpr float zoomStep = 1.1f;
constexpr double fallbackZoom = 1.0;

/** True for a zoom the board may take: 0.45 to 1.8, inclusive. NaN is not one. */
bool isZoomInRange (float zoom) noexcept;

/**
    A zoom read from storage (the project's "zoom_level" or the setting
    "default_zoom"), made safe to lay out with: non-finite values and values
    of 0 or below (what an unreadable value reads as) become 1.0; others are
    clamped into the zoom range.
*/
double sanitiseStoredZoom (double storedZoom) noexcept;

/** The zoom label: the whole percentage, truncated, followed by "%". */
juce::String zoomLabelText (double zoom);

//==============================================================================
constexpr int defaultEditorWidth = 270;
constexpr int defaultEditorHeight = 180;

/** The default editor size at a zoom: (int) (270 s) by (int) (180 s). */
juce::Point<int> defaultEditorSize (float scale) noexcept;

/** Stored positions stay within this fraction of the board. */
constexpr float maximumStoredFraction = 0.9f;

/** A new top-left with a coordinate at or below this is not stored. */
constexpr int ignoredPlacementLimit = -50;

/** A stored position as board pixels: each fraction times the board size, truncated. */
juce::Point<int> storedPositionToPixels (juce::Point<float> stored, int boardWidth, int boardHeight) noexcept;

/**
    The stored position after an editor's top-left moved to topLeft: each
    coordinate as a fraction of the board limited to 0 ... 0.9; unchanged on a
    board without area or when a coordinate of topLeft is -50 or less.
*/
juce::Point<float> storePosition (juce::Point<int> topLeft, int boardWidth, int boardHeight, juce::Point<float> previous) noexcept;

/** Where an editor goes, and the position its processor stores afterwards. */
struct EditorPlacement
{
    juce::Rectangle<int> bounds;
    juce::Point<float> storedPosition;
};

/**
    Places one editor on the board (see BoardComponent::setEditorBounds).
    A processor whose stored position maps to a pixel other than (0, 0) keeps
    it; an unplaced one takes the requested rectangle, or the default size
    centred on nextEditorPosition, and stores that place.
*/
EditorPlacement placeEditor (juce::Point<float> stored,
                             juce::Rectangle<int> requested,
                             int boardWidth,
                             int boardHeight,
                             float scale,
                             juce::Point<int> nextEditorPosition) noexcept;

//==============================================================================
/** Where the next editor goes after a right click at p: p kept far enough from the edges for a default-size editor. */
juce::Point<int> limitMenuPosition (juce::Point<int> p, int boardWidth, int boardHeight, float scale) noexcept;

/**
    Where the next editor goes after the "+" button: near a third of the
    board's width and height, spread by up to a tenth of the board with
    random offsets (ry drawn first).
*/
juce::Point<int> buttonMenuPosition (int boardWidth, int boardHeight, juce::Random& random);

/** Where a duplicate's editor goes: the source's centre shifted by 7.5 % of the board. */
juce::Point<int> duplicatePosition (juce::Rectangle<int> sourceBounds, int boardWidth, int boardHeight) noexcept;
} // namespace board_geometry
