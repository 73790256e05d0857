/*
 * Turns window sizes, zooms and stored fractions into pixel rectangles and back. Positions travel
 * as fractions of the board: storePosition makes them from pixels and storedPositionToPixels maps
 * them back, while placeEditor joins the two and decides whether an editor already has a place.
 * The functions keep no state; buttonMenuPosition alone has a side effect, advancing the caller's
 * random generator.
 */
#include "BoardGeometry.h"

#include <cmath>

namespace board_geometry
{
WindowBands computeWindowBands (int width, int height)
{
    // A height of 600 gives 30, raised to 35; 800 gives 40; 1200 gives 60, cut to 50. In a window
    // 50 high the title bar takes 35, the tool bar 15 and the board 0.
    const auto barHeight = juce::jlimit (35, 50, juce::roundToInt ((float) height * 0.05f));
    const auto titleHeight = juce::jmin (height, barHeight);
    const auto toolHeight = juce::jmax (0, juce::jmin (barHeight, height - titleHeight));

    WindowBands bands;
    bands.titleBar = { 0, 0, width, titleHeight };
    bands.toolBar = { 0, height - toolHeight, width, toolHeight };
    bands.board = { 0, titleHeight, width, juce::jmax (0, height - titleHeight - toolHeight) };
    return bands;
}

//==============================================================================
bool isZoomInRange (float zoom) noexcept
{
    // Written so that NaN fails the test.
    return zoom >= minimumZoom && zoom <= maximumZoom;
}

double sanitiseStoredZoom (double storedZoom) noexcept
{
    // Non-finite values must be caught before the clamp, because NaN fails both of jlimit's
    // comparisons and would come out unchanged.
    if (! std::isfinite (storedZoom) || storedZoom <= 0.0)
        return fallbackZoom;

    return juce::jlimit ((double) minimumZoom, (double) maximumZoom, storedZoom);
}

juce::String zoomLabelText (double zoom)
{
    return juce::String ((int) ((float) zoom * 100.0f)) + "%";
}

//==============================================================================
juce::Point<int> defaultEditorSize (float scale) noexcept
{
    return { (int) ((float) defaultEditorWidth * scale), (int) ((float) defaultEditorHeight * scale) };
}

juce::Point<int> storedPositionToPixels (juce::Point<float> stored, int boardWidth, int boardHeight) noexcept
{
    return { (int) (stored.x * (float) boardWidth), (int) (stored.y * (float) boardHeight) };
}

juce::Point<float> storePosition (juce::Point<int> topLeft, int boardWidth, int boardHeight, juce::Point<float> previous) noexcept
{
    // Keeps the divisions below away from a zero board size, and keeps the old position while the
    // board has no area.
    if (boardWidth <= 0 || boardHeight <= 0)
        return previous;
    if (topLeft.x <= ignoredPlacementLimit || topLeft.y <= ignoredPlacementLimit)
        return previous;

    return { juce::jlimit (0.0f, maximumStoredFraction, (float) topLeft.x / (float) boardWidth),
             juce::jlimit (0.0f, maximumStoredFraction, (float) topLeft.y / (float) boardHeight) };
}

EditorPlacement placeEditor (juce::Point<float> stored,
                             juce::Rectangle<int> requested,
                             int boardWidth,
                             int boardHeight,
                             float scale,
                             juce::Point<int> nextEditorPosition) noexcept
{
    const auto defaultSize = defaultEditorSize (scale);
    const auto requestedIsZero = requested.getX() == 0 && requested.getY() == 0 && requested.getWidth() == 0 && requested.getHeight() == 0;
    const auto storedPixels = storedPositionToPixels (stored, boardWidth, boardHeight);

    // The test is on pixels, not fractions: 0.0005 on a board 1000 wide truncates to 0, so with y
    // also at 0 the editor counts as unplaced. A board without area also ends here, so its layout
    // leaves the stored position alone.
    if (storedPixels != juce::Point<int>() || boardWidth <= 0 || boardHeight <= 0)
    {
        const auto size = requestedIsZero ? defaultSize : juce::Point<int> { requested.getWidth(), requested.getHeight() };
        return { { storedPixels.x, storedPixels.y, size.x, size.y }, stored };
    }

    juce::Rectangle<int> bounds;
    // A requested position wins, a size alone goes to the origin, and an all-zero request is
    // centred: at scale 1 and next position (400, 300) the editor gets (265, 210, 270, 180).
    if (requested.getPosition() != juce::Point<int>())
        bounds = requested;
    else if (! requestedIsZero)
        bounds = requested.withPosition (0, 0);
    else
        bounds = { nextEditorPosition.x - defaultSize.x / 2, nextEditorPosition.y - defaultSize.y / 2, defaultSize.x, defaultSize.y };

    // The bounds are rebuilt from the stored fraction so that the next layout finds the same
    // place. A left edge of 950 on a board 1000 wide is stored as 0.9 and shown at 900.
    const auto newStored = storePosition (bounds.getPosition(), boardWidth, boardHeight, stored);
    return { bounds.withPosition (storedPositionToPixels (newStored, boardWidth, boardHeight)), newStored };
}

//==============================================================================
juce::Point<int> limitMenuPosition (juce::Point<int> p, int boardWidth, int boardHeight, float scale) noexcept
{
    const auto half = defaultEditorSize (scale) / 2;
    const auto limit = [] (int value, int halfSize, int boardSize)
    {
        // The lower limit is tested first because on a board smaller than the editor the two
        // limits cross, which jlimit does not allow.
        return value < halfSize ? halfSize : juce::jmin (value, boardSize - halfSize);
    };
    return { limit (p.x, half.x, boardWidth), limit (p.y, half.y, boardHeight) };
}

juce::Point<int> buttonMenuPosition (int boardWidth, int boardHeight, juce::Random& random)
{
    const auto spread = [] (int boardSize)
    {
        // At least 1, since nextInt needs a range that is not empty. The range's end is exclusive,
        // so a spread of 1 yields -1 or 0.
        const auto tenth = juce::roundToInt ((float) boardSize * 0.1f);
        return tenth < 2 ? 1 : tenth;
    };
    const auto dx = spread (boardWidth);
    const auto dy = spread (boardHeight);

    // Keep this draw before the next one: swapping them changes the positions a seeded generator
    // gives.
    const auto ry = random.nextInt (juce::Range<int> (-dy, dy));
    const auto rx = random.nextInt (juce::Range<int> (-dx, dx));
    return { (2 * boardWidth / 3) / 2 + rx, (2 * boardHeight / 3) / 2 + ry };
}

juce::Point<int> duplicatePosition (juce::Rectangle<int> sourceBounds, int boardWidth, int boardHeight) noexcept
{
    return sourceBounds.getCentre() + juce::Point<int> { juce::roundToInt ((float) boardWidth * 0.075f),
                                                         juce::roundToInt ((float) boardHeight * 0.075f) };
}
} // namespace board_geometry
