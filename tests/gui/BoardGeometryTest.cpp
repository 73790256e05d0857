/*
 * Checks the board's layout arithmetic with fixed numbers: the window's three bands, zoom limits
 * and labels, and where editors are placed, dragged, opened and duplicated. The functions under
 * test take plain values and return plain values, so most tests are tables of inputs and expected
 * results, with a trace naming the failing row. Positions are stored as fractions of the board,
 * while bounds and menu positions are in pixels.
 */
#include <gtest/gtest.h>
#include <thrum/gui/BoardGeometry.h>

#include <limits>

namespace bg = board_geometry;

TEST (WindowBands, BarHeightIsFivePercentBetween35And50)
{
    struct Case
    {
        int height, title, board, tool;
    };
    // In each row title, board and tool add up to the height, so the bands neither overlap nor
    // leave a gap. When space runs out the board shrinks to 0 first, then the tool bar, and the
    // title bar last.
    const Case cases[] = {
        { 600, 35, 530, 35 },  // 30 raised to 35
        { 800, 40, 720, 40 },
        { 1000, 50, 900, 50 },
        { 3000, 50, 2900, 50 }, // capped at 50
        { 710, 36, 638, 36 },   // 35.5 rounds to the even 36
        { 690, 35, 620, 35 },   // 34.5 rounds to the even 34, raised to 35
        { 50, 35, 0, 15 },      // the tool bar gets only what the title bar left
        { 30, 30, 0, 0 },
        { 0, 0, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.height);
        const auto bands = bg::computeWindowBands (1000, c.height);
        EXPECT_EQ (bands.titleBar, juce::Rectangle<int> (0, 0, 1000, c.title));
        EXPECT_EQ (bands.board, juce::Rectangle<int> (0, c.title, 1000, c.board));
        EXPECT_EQ (bands.toolBar, juce::Rectangle<int> (0, c.height - c.tool, 1000, c.tool));
    }
}

TEST (Zoom, RangeAndStoredValues)
{
    EXPECT_TRUE (bg::isZoomInRange (0.45f));
    EXPECT_TRUE (bg::isZoomInRange (1.8f));
    EXPECT_FALSE (bg::isZoomInRange (0.449f));
    EXPECT_FALSE (bg::isZoomInRange (1.81f));
    // Comparisons with NaN are false, so a check that asks for values inside the limits rejects
    // it, whereas one that looks for values outside would let it through.
    EXPECT_FALSE (bg::isZoomInRange (std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE (bg::isZoomInRange (std::numeric_limits<float>::infinity()));

    struct Case
    {
        double stored, expected;
    };
    // Finite positive values are limited to the range; zero, negative and non-finite ones fall
    // back to 1. The value 1.0e300 is finite as a double but too large for a float, so limiting
    // has to come before any narrowing.
    const Case cases[] = {
        { 1.21, 1.21 },
        { 0.8, 0.8 },
        { 5.0, (double) bg::maximumZoom },
        { 0.1, (double) bg::minimumZoom },
        { 1.0e300, (double) bg::maximumZoom },
        { 0.0, 1.0 }, // what an unreadable value reads as
        { -2.0, 1.0 },
        { std::numeric_limits<double>::quiet_NaN(), 1.0 },
        { std::numeric_limits<double>::infinity(), 1.0 },
        { -std::numeric_limits<double>::infinity(), 1.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        const auto sanitised = bg::sanitiseStoredZoom (c.stored);
        EXPECT_EQ (sanitised, c.expected);
        // Callers may narrow the result to float, so even a value sitting exactly on a limit must
        // still pass the range check afterwards.
        EXPECT_TRUE (bg::isZoomInRange ((float) sanitised));
    }

    EXPECT_EQ (bg::zoomLabelText (1.1f), "110%");
    // 1 / 1.1 is about 0.909; the label shows 90%, so the percentage is cut off and not rounded to
    // 91.
    EXPECT_EQ (bg::zoomLabelText (1.0f / 1.1f), "90%");
    EXPECT_EQ (bg::zoomLabelText (1.0), "100%");
}

TEST (EditorPlacement, DefaultSizeIsTruncated)
{
    EXPECT_EQ (bg::defaultEditorSize (1.0f), juce::Point<int> (270, 180));
    EXPECT_EQ (bg::defaultEditorSize (1.1f), juce::Point<int> (297, 198));
    // 270 * 0.45 = 121.5 is cut to 121. The height depends on float arithmetic: 180 * 0.45f rounds
    // to 81 there, while a double would keep 80.999998 and be cut to 80.
    EXPECT_EQ (bg::defaultEditorSize (0.45f), juce::Point<int> (121, 81));
    EXPECT_EQ (bg::defaultEditorSize (1.8f), juce::Point<int> (486, 324));
}

TEST (EditorPlacement, PlacesStoresAndLimits)
{
    struct Case
    {
        const char* what;
        // A fraction of the board's size, with (0, 0) meaning that the editor has no place yet.
        juce::Point<float> stored;
        juce::Rectangle<int> requested;
        int width, height;
        // The centre of the new editor, not its corner: (500, 300) minus half of 270 x 180 gives
        // (365, 210), stored as 365 / 1000 and 210 / 500.
        juce::Point<int> next;
        juce::Rectangle<int> bounds;
        juce::Point<float> storedAfter;
    };
    // Limits apply to the corner after centring: 1100 - 135 = 965 stops at 900, and 100 - 135 =
    // -35 becomes 0. With 85 the corner is exactly -50, so neither coordinate is stored, although
    // y alone would have been fine.
    const Case cases[] = {
        { "placed keeps its place with the default size", { 0.5f, 0.25f }, {}, 1000, 400, { 100, 100 }, { 500, 100, 270, 180 }, { 0.5f, 0.25f } },
        { "placed keeps its place with the requested size", { 0.5f, 0.25f }, { 5, 7, 135, 180 }, 1000, 400, {}, { 500, 100, 135, 180 }, { 0.5f, 0.25f } },
        { "unplaced goes to the next position", {}, {}, 1000, 500, { 500, 300 }, { 365, 210, 270, 180 }, { 0.365f, 0.42f } },
        { "unplaced takes the requested rectangle", {}, { 5, 175, 135, 180 }, 1000, 530, {}, { 5, 175, 135, 180 }, { 0.005f, 175.0f / 530.0f } },
        { "a size alone goes to the corner", {}, { 0, 0, 100, 50 }, 1000, 500, { 500, 300 }, { 0, 0, 100, 50 }, { 0.0f, 0.0f } },
        { "right and bottom stop at 90 %", {}, {}, 1000, 500, { 1100, 600 }, { 900, 450, 270, 180 }, { 0.9f, 0.9f } },
        { "left of the board becomes 0", {}, {}, 1000, 500, { 100, 300 }, { 0, 210, 270, 180 }, { 0.0f, 0.42f } },
        { "-50 or less is not stored", {}, {}, 1000, 500, { 85, 300 }, { 0, 0, 270, 180 }, { 0.0f, 0.0f } },
        { "a board without area stores nothing", {}, {}, 0, 500, { 500, 300 }, { 0, 0, 270, 180 }, { 0.0f, 0.0f } },
        { "a tiny fraction that maps to pixel 0 counts as unplaced", { 0.0001f, 0.0001f }, {}, 1000, 500, { 500, 300 }, { 365, 210, 270, 180 }, { 0.365f, 0.42f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto placement = bg::placeEditor (c.stored, c.requested, c.width, c.height, 1.0f, c.next);
        EXPECT_EQ (placement.bounds, c.bounds);
        EXPECT_FLOAT_EQ (placement.storedPosition.x, c.storedAfter.x);
        EXPECT_FLOAT_EQ (placement.storedPosition.y, c.storedAfter.y);
    }
}

TEST (EditorPlacement, DragStoresFractionsWithinLimits)
{
    const juce::Point<float> previous { 0.3f, 0.3f };
    struct Case
    {
        juce::Point<int> topLeft;
        juce::Point<float> expected;
    };
    // A corner slightly off the board is pulled back to 0, but -50 or less on either axis discards
    // the whole drag and keeps both previous fractions.
    const Case cases[] = {
        { { 250, 100 }, { 0.25f, 0.2f } },
        { { 2000, 2000 }, { 0.9f, 0.9f } },
        { { -49, -10 }, { 0.0f, 0.0f } },
        { { -60, 100 }, previous },
        { { 100, -50 }, previous },
    };
    for (const auto& c : cases)
    {
        const auto stored = bg::storePosition (c.topLeft, 1000, 500, previous);
        EXPECT_FLOAT_EQ (stored.x, c.expected.x);
        EXPECT_FLOAT_EQ (stored.y, c.expected.y);
    }
    // A board without height offers nothing to divide by, so the previous position is returned.
    EXPECT_EQ (bg::storePosition ({ 100, 100 }, 1000, 0, previous), previous);
}

TEST (NewEditorPosition, MenuButtonAndDuplicate)
{
    // A right click near a corner keeps a default-size editor on the board.
    EXPECT_EQ (bg::limitMenuPosition ({ 0, 0 }, 1000, 530, 1.0f), juce::Point<int> (135, 90));
    // The position is a centre kept half an editor away from the edges: 1000 - 135 = 865 and 530 -
    // 90 = 440.
    EXPECT_EQ (bg::limitMenuPosition ({ 990, 520 }, 1000, 530, 1.0f), juce::Point<int> (865, 440));
    EXPECT_EQ (bg::limitMenuPosition ({ 400, 300 }, 1000, 530, 1.0f), juce::Point<int> (400, 300));

    // The "+" button: around a third of the board, spread by a tenth.
    juce::Random random (1234);
    // The starting values lie outside any possible result, so the first draw replaces them all.
    int minX = 10000, maxX = -1, minY = 10000, maxY = -1;
    for (int i = 0; i < 4000; ++i)
    {
        const auto p = bg::buttonMenuPosition (1000, 530, random);
        minX = juce::jmin (minX, p.x);
        maxX = juce::jmax (maxX, p.x);
        minY = juce::jmin (minY, p.y);
        maxY = juce::jmax (maxY, p.y);
    }
    // A third of 1000 is 333 and the spread is 100 either way with the upper end excluded: 233 to
    // 432. For 530 that is 176 and 53, so 123 to 228. With a fixed seed, 4000 draws reach both
    // ends repeatably.
    EXPECT_EQ (minX, 233);
    EXPECT_EQ (maxX, 432);
    EXPECT_EQ (minY, 123);
    EXPECT_EQ (maxY, 228);

    // A tiny board still spreads by at least one pixel.
    const auto tiny = bg::buttonMenuPosition (9, 9, random);
    // 9 / 3 = 3, and the spread of 9 / 10 = 0 is raised to 1, which leaves 2 and 3 as possible
    // values.
    EXPECT_GE (tiny.x, 2);
    EXPECT_LE (tiny.x, 3);

    // The original's centre is (500, 300), so the expected point lies 75 to the right of it and 38
    // below.
    EXPECT_EQ (bg::duplicatePosition ({ 365, 210, 270, 180 }, 1000, 500), juce::Point<int> (575, 338));
}
