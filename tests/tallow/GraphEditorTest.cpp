// The curve editor's gestures, hit tests and handle bookkeeping, run against
// a plain view record, a hand-moved clock and a headless menu.
#include "support/WidgetTestSupport.h"

#include <tallow/TallowParameters.hpp>
#include <tallow/Widgets/src/GraphEditor.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace TallowDISTRHO;
using namespace tallow::test;

// Keeps each state text the editor sends, in order. Tests read the size of the list as the number
// of notifications, so a gesture that sends once too often fails as well as one that sends
// nothing.
struct SentStates : GraphEditor::StateSink
{
    // The text is copied into a string, so the pointer need not outlive the call.
    void graphStateChanged (const char* text) override { texts.emplace_back (text); }

    int recordsInLast() const
    {
        // Each vertex record ends in a semicolon, so the count of semicolons is the count of
        // vertices: 2 for the identity line, 0 if nothing was sent yet.
        return texts.empty() ? 0 : static_cast<int> (std::count (texts.back().begin(), texts.back().end(), ';'));
    }

    std::vector<std::string> texts;
};

/** A curve as state text, built through the model itself. */
std::string curveText (std::initializer_list<std::array<float, 3>> middleVertices, float firstTension = 0.0f,
                       float firstY = 0.0f, float lastY = 1.0f)
{
    auto graph = std::make_unique<Graph>();
    // The ends are set before the loop because index 1 is the right end only until a middle vertex
    // is inserted.
    graph->vertexAt (0).setPosition (0.0f, firstY);
    graph->vertexAt (0).setTension (firstTension);
    graph->vertexAt (1).setPosition (1.0f, lastY);
    for (const auto& v : middleVertices)
        graph->insertVertex (v[0], v[1], v[2], CurveType::SinglePower);
    return graph->toStateString();
}

/**
    A curve editor the size the editor window gives it at the default size
    (595 by 502 at scale 1), 16 scaled pixels of margin on every side.
*/
class CurveEditor : public ::testing::Test
{
protected:
    explicit CurveEditor (double scaleFactor = 1.0)
        : scale (scaleFactor),
          view (static_cast<uint> (595 * scaleFactor), static_cast<uint> (502 * scaleFactor),
                static_cast<int> (8 * scaleFactor), static_cast<int> (8 * scaleFactor)),
          menu (menuView, text, scaleFactor),
          editor (std::make_unique<GraphEditor> (view, scaleFactor, sent, menu, clock))
    {
        // Hidden from the start, so a test that finds it visible knows that a press opened it.
        menuView.visible = false;
    }

    double W() const { return view.width; }
    double H() const { return view.height; }
    double margin() const { return 16.0 * scale; }

    /** The widget-space position that projects onto a graph-space pixel. */
    Point<double> at (int gx, int gy) const
    {
        // This inverts the editor's projection: y is flipped, and the margins are added back. The
        // half aims at the middle of a graph pixel, so that truncation gives back gx and not gx -
        // 1. At scale 1, pixel (0, 0) becomes about (16.47, 485.53).
        const double m = margin();
        return { m + (gx + 0.5) * (W() - 2.0 * m) / W(), H() - m - (gy + 0.5) * (H() - 2.0 * m) / H() };
    }

    Point<double> at (const GraphNode& node) const
    {
        // Dropping the fraction matters for tension handles, which can sit between pixels: 297.5
        // becomes column 297.
        return at (static_cast<int> (node.getX()), static_cast<int> (node.getY()));
    }

    bool mouseAt (const Point<double>& p, uint button, bool down)
    {
        return editor->mouseEvent (mouse (p.getX(), p.getY(), button, down));
    }

    bool moveTo (const Point<double>& p) { return editor->motionEvent (motion (p.getX(), p.getY())); }

    // No motion is sent between press and release, so this can serve as the first half of a double
    // click.
    void click (const Point<double>& p, uint button = 1)
    {
        mouseAt (p, button, true);
        mouseAt (p, button, false);
    }

    // The handle is looked up afresh on each call, since inserting, deleting or rebuilding can put
    // another one in the slot. The index must be below count(), as the result is dereferenced
    // unchecked.
    GraphVertex& vertex (int index) { return *editor->getVertex (index); }
    CurveVertex& curveVertex (int index) { return editor->getLineEditor().vertexAt (index); }
    int count() const { return editor->getVertexCount(); }

    /** Every shown handle knows its slot and sits on its vertex; together with the pool there are 99. */
    void expectHandlesInStep()
    {
        for (int i = 0; i < count(); ++i)
        {
            SCOPED_TRACE (i);
            // A fatal failure leaves this helper but not the test that called it. The check must
            // come first, because vertex (i) dereferences the pointer.
            ASSERT_NE (editor->getVertex (i), nullptr);
            EXPECT_EQ (vertex (i).getIndex(), i);
            // Handles sit on whole pixels, cut off rather than rounded: 595 * 0.5004 = 297.7 gives
            // 297. The warped position is used because that is what the editor displays.
            EXPECT_EQ (vertex (i).getX(), static_cast<float> (static_cast<int> (static_cast<float> (W()) * curveVertex (i).warpedX())));
            EXPECT_EQ (vertex (i).getY(), static_cast<float> (static_cast<int> (static_cast<float> (H()) * curveVertex (i).warpedY())));
            const auto expectedType = i == 0 ? GraphVertexType::Left : (i == count() - 1 ? GraphVertexType::Right : GraphVertexType::Middle);
            EXPECT_EQ (vertex (i).getType(), expectedType);
        }
        // Handles move between the pool and the curve, so the sum stays at 99. One that is lost or
        // handed back twice would change it.
        EXPECT_EQ (editor->getPooledVertexCount() + count(), Graph::maxVertices);
    }

    const double scale;
    FakeView view;
    FakeView menuView { 0, 0 };
    FixedWidthText text;
    MenuBehaviour menu;
    SentStates sent;
    ManualClock clock;
    // Declared last so that it is built after, and destroyed before, the view, sink, menu and
    // clock it was given.
    std::unique_ptr<GraphEditor> editor;
};

TEST_F (CurveEditor, ANewEditorShowsTheIdentityLineWithHandlesAtItsEnds)
{
    ASSERT_EQ (count(), 2);
    EXPECT_EQ (vertex (0).getX(), 0.0f);
    EXPECT_EQ (vertex (0).getY(), 0.0f);
    EXPECT_EQ (vertex (1).getX(), 595.0f);
    EXPECT_EQ (vertex (1).getY(), 502.0f);
    expectHandlesInStep();

    // The first segment's handle halfway along it; the last vertex has none.
    EXPECT_EQ (vertex (0).getTensionHandle()->getX(), 297.5f);
    // Half of 502. Unlike a vertex, the tension handle is not cut to whole pixels, as the 297.5
    // above shows.
    EXPECT_EQ (vertex (0).getTensionHandle()->getY(), 251.0f);
    EXPECT_FALSE (vertex (1).getTensionHandle()->contains ({ 595, 502 }));
    EXPECT_EQ (editor->getHoveredElement ({ 297, 251 }), vertex (0).getTensionHandle());
    // The point is 5 pixels away from the vertex on both axes, so the handle can be hit some
    // distance from its centre.
    EXPECT_EQ (editor->getHoveredElement ({ 590, 497 }), &vertex (1));
    EXPECT_EQ (editor->getHoveredElement ({ 300, 100 }), nullptr);
    EXPECT_TRUE (sent.texts.empty());
}

TEST_F (CurveEditor, ThePointerIsProjectedIntoTheDrawingArea)
{
    // The bottom left corner of the drawing area, at 502 - 16 = 486, is the origin. The 563 by 470
    // pixels inside the margins are stretched to the full 595 by 502.
    EXPECT_EQ (editor->projectCursorPos ({ 16.0, 486.0 }), Point<int> (0, 0));
    EXPECT_EQ (editor->projectCursorPos ({ 579.0, 16.0 }), Point<int> (595, 502));
    // The border itself counts as inside; a tenth of a pixel beyond it does not.
    EXPECT_TRUE (editor->isInsideGraphArea ({ 16.0, 16.0 }));
    EXPECT_FALSE (editor->isInsideGraphArea ({ 15.9, 100.0 }));
    EXPECT_FALSE (editor->isInsideGraphArea ({ 100.0, 486.5 }));
}

TEST_F (CurveEditor, ARightClickOnEmptySpaceInsertsAVertexThatFollowsUntilRelease)
{
    ASSERT_TRUE (mouseAt (at (400, 100), 2, true));
    ASSERT_EQ (count(), 3);
    EXPECT_EQ (sent.recordsInLast(), 3);
    EXPECT_FLOAT_EQ (curveVertex (1).getX(), 400.0f / 595.0f);
    EXPECT_FLOAT_EQ (curveVertex (1).getY(), 100.0f / 502.0f);
    EXPECT_EQ (curveVertex (1).getTension(), 0.0f);
    EXPECT_EQ (curveVertex (1).getType(), CurveType::SinglePower);
    EXPECT_FALSE (menuView.visible);

    EXPECT_TRUE (moveTo (at (420, 120)));
    EXPECT_FLOAT_EQ (curveVertex (1).getX(), 420.0f / 595.0f);
    // One state for the insertion and one for the move. The release below adds none.
    EXPECT_EQ (sent.texts.size(), 2u);

    EXPECT_TRUE (mouseAt (at (420, 120), 2, false));
    moveTo (at (450, 150));
    EXPECT_FLOAT_EQ (curveVertex (1).getX(), 420.0f / 595.0f);
    EXPECT_EQ (sent.texts.size(), 2u);
    expectHandlesInStep();
}

TEST_F (CurveEditor, PressesInTheMarginOrOnNothingChangeNothing)
{
    EXPECT_FALSE (mouseAt ({ 5.0, 300.0 }, 2, true)); // right press in the margin
    EXPECT_FALSE (mouseAt ({ 5.0, 300.0 }, 2, false));
    EXPECT_FALSE (mouseAt (at (400, 100), 2, false)); // right release on nothing
    EXPECT_FALSE (mouseAt (at (400, 100), 1, true));  // left press on nothing
    // A left release is reported as handled even though its press hit nothing, unlike the right
    // release above.
    EXPECT_TRUE (mouseAt (at (400, 100), 1, false));
    EXPECT_FALSE (mouseAt (at (400, 100), 3, true));  // the middle button is not used
    EXPECT_EQ (count(), 2);
    EXPECT_TRUE (sent.texts.empty());
}

TEST_F (CurveEditor, TheEndsAndPointsOutsideTheSquareTakeNoVertex)
{
    // Columns 0 and 595 normalise to exactly 0 and 1, where the end vertices are. They are refused
    // with a null result, whereas -3 falls outside the range and is also reported on stderr.
    EXPECT_EQ (editor->insertVertex ({ 0, 100 }), nullptr);
    EXPECT_EQ (editor->insertVertex ({ 595, 100 }), nullptr);

    testing::internal::CaptureStderr();
    EXPECT_EQ (editor->insertVertex ({ -3, 100 }), nullptr);
    const auto report = testing::internal::GetCapturedStderr();
    EXPECT_NE (report.find ("\"normalizedX >= 0.f && normalizedX <= 1.f && normalizedY >= 0.f && normalizedY <= 1.f\""),
               std::string::npos) << report;
    // The report's file name and line number are matched as fixed text, so moving the check in the
    // editor must not change them.
    EXPECT_NE (report.find ("Widgets/src/GraphWidget, line 675"), std::string::npos) << report;

    EXPECT_EQ (count(), 2);
    EXPECT_TRUE (sent.texts.empty());
}

TEST_F (CurveEditor, TheHundredthVertexIsRefused)
{
    // With the two ends, 97 insertions reach the limit of 99. Columns run from 3 to 579 in steps
    // of 6, and the alternating heights keep neighbours apart.
    for (int i = 0; i < 97; ++i)
        ASSERT_NE (editor->insertVertex ({ 3 + 6 * i, 50 + (i % 2) * 300 }), nullptr) << i;
    ASSERT_EQ (count(), 99);
    ASSERT_EQ (sent.texts.size(), 97u);
    expectHandlesInStep();

    testing::internal::CaptureStderr();
    // Column 590 is free, between 579 and the right end, so the refusal comes from the count and
    // not from the position.
    EXPECT_EQ (editor->insertVertex ({ 590, 20 }), nullptr);
    EXPECT_FALSE (mouseAt (at (590, 20), 2, true));
    EXPECT_EQ (testing::internal::GetCapturedStderr(), ""); // the pool is never asked for more
    EXPECT_EQ (count(), 99);
    EXPECT_EQ (sent.texts.size(), 97u);
}

TEST_F (CurveEditor, ANewVertexTakesTheSlotTheCurveGivesIt)
{
    // A vertex stored a little past the middle sits in pixel column 297
    // (595 * 0.5004 = 297.7). A new vertex in that same column lies before it
    // on the curve, so it must take the slot before it.
    editor->rebuildFromState (curveText ({ { 0.5004f, 0.2f, 0.0f } }).c_str());
    // Confirms the shared pixel column; without it the rest of the test would not exercise the
    // choice of slot.
    ASSERT_EQ (vertex (1).getX(), 297.0f);

    ASSERT_TRUE (mouseAt (at (297, 400), 2, true));
    ASSERT_EQ (count(), 4);
    // 297 / 595 is about 0.4992, just below 0.5004, so the new vertex belongs in slot 1 although
    // both handles show the same column.
    EXPECT_FLOAT_EQ (curveVertex (1).getX(), 297.0f / 595.0f);
    EXPECT_FLOAT_EQ (curveVertex (2).getX(), 0.5004f);
    expectHandlesInStep();

    // The grabbed handle drags the new vertex, not its neighbour.
    moveTo (at (290, 420));
    mouseAt (at (290, 420), 2, false);
    EXPECT_FLOAT_EQ (curveVertex (1).getY(), 420.0f / 502.0f);
    EXPECT_FLOAT_EQ (curveVertex (2).getX(), 0.5004f);
    EXPECT_FLOAT_EQ (curveVertex (2).getY(), 0.2f);
    expectHandlesInStep();

    // A vertex at exactly the x of another goes after it, as on the curve.
    editor->rebuildFromState (curveText ({ { 0.2f, 0.7f, 0.0f } }).c_str());
    ASSERT_NE (editor->insertVertex ({ 119, 50 }), nullptr); // 119 / 595 = 0.2
    EXPECT_FLOAT_EQ (curveVertex (1).getY(), 0.7f);
    EXPECT_FLOAT_EQ (curveVertex (2).getY(), 50.0f / 502.0f);
    expectHandlesInStep();
}

TEST_F (CurveEditor, ADoubleLeftClickDeletesAMiddleVertex)
{
    editor->insertVertex ({ 400, 100 });
    const auto p = at (vertex (1));

    click (p);
    clock.advanceSeconds (0.1);
    // The second press deletes, without waiting for its release.
    EXPECT_TRUE (mouseAt (p, 1, true));
    EXPECT_EQ (count(), 2);
    EXPECT_EQ (sent.recordsInLast(), 2);
    EXPECT_EQ (editor->getFocusedElement(), nullptr);
    // The release that follows finds its vertex already gone and must still be accepted.
    EXPECT_TRUE (mouseAt (p, 1, false));
    expectHandlesInStep();
}

TEST_F (CurveEditor, ClicksTooSlowOrSplitByADragAreNoDoubleClick)
{
    editor->insertVertex ({ 400, 100 });
    const auto p = at (vertex (1));

    click (p);
    // 0.3 seconds is too long and the 0.1 of the previous test is short enough, so the limit lies
    // between the two.
    clock.advanceSeconds (0.3);
    click (p);
    EXPECT_EQ (count(), 3);

    // A long pause keeps the clicks above from pairing with the next press.
    clock.advanceSeconds (1.0);
    mouseAt (p, 1, true);
    moveTo (at (401, 100));
    mouseAt (at (401, 100), 1, false);
    // Quick enough for a double click by time alone, so it is the drag in between that rules it
    // out.
    clock.advanceSeconds (0.05);
    mouseAt (at (vertex (1)), 1, true);
    EXPECT_EQ (count(), 3);
}

TEST_F (CurveEditor, ADoubleClickOnAnEndOnlyGrabsIt)
{
    const auto p = at (vertex (0));
    click (p);
    clock.advanceSeconds (0.1);
    EXPECT_TRUE (mouseAt (p, 1, true));
    EXPECT_EQ (count(), 2);
    // The second press on an end acts as a plain press: the vertex stays and is grabbed for
    // dragging.
    EXPECT_EQ (editor->getFocusedElement(), &vertex (0));
    EXPECT_TRUE (vertex (0).isGrabbed());
}

TEST_F (CurveEditor, AMiddleVertexStopsOnePixelShortOfItsNeighboursAndInsideTheSquare)
{
    editor->insertVertex ({ 200, 100 });
    editor->insertVertex ({ 400, 300 });
    // The limits are read from the handles rather than assumed, because cutting to whole pixels
    // can leave a handle one pixel short of where it was inserted.
    const float left = vertex (0).getX();
    const float right = vertex (2).getX();

    mouseAt (at (vertex (1)), 1, true);
    moveTo (at (590, 600));
    EXPECT_EQ (vertex (1).getX(), right - 1.0f);
    EXPECT_EQ (vertex (1).getY(), 502.0f);
    // A raw widget position left of and below the view: the drag goes on outside the drawing area,
    // and both coordinates are clamped.
    moveTo ({ -50.0, 900.0 });
    EXPECT_EQ (vertex (1).getX(), left + 1.0f);
    EXPECT_EQ (vertex (1).getY(), 0.0f);
    mouseAt ({ -50.0, 900.0 }, 1, false);

    // The curve vertex follows the handle (in displayed coordinates).
    EXPECT_FLOAT_EQ (curveVertex (1).warpedX(), (left + 1.0f) / 595.0f);
    EXPECT_EQ (curveVertex (1).warpedY(), 0.0f);
}

TEST_F (CurveEditor, TheEndsMoveOnlyVertically)
{
    mouseAt (at (vertex (0)), 1, true);
    moveTo (at (100, 200));
    mouseAt (at (100, 200), 1, false);
    EXPECT_EQ (vertex (0).getX(), 0.0f);
    EXPECT_EQ (vertex (0).getY(), 200.0f);
    // The sideways part of the drag must not reach the stored curve either: the first vertex has
    // to remain at exactly 0.
    EXPECT_EQ (curveVertex (0).getX(), 0.0f);

    mouseAt (at (vertex (1)), 1, true);
    moveTo (at (300, 300));
    EXPECT_EQ (vertex (1).getX(), 595.0f);
    EXPECT_FLOAT_EQ (curveVertex (1).getY(), 300.0f / 502.0f);
}

TEST_F (CurveEditor, ARightClickOnATensionHandleStraightensItsSegment)
{
    editor->rebuildFromState (curveText ({}, 50.0f).c_str());
    auto* handle = vertex (0).getTensionHandle();
    // The straight segment would have its handle at 251, so a value under 100 shows that the
    // tension took effect before it is cleared.
    ASSERT_LT (handle->getY(), 100.0f); // a positive tension sags the segment

    EXPECT_TRUE (mouseAt (at (*handle), 2, true));
    EXPECT_EQ (curveVertex (0).getTension(), 0.0f);
    // The rebuild sent nothing, so this first text comes from the press. The release sends a
    // second one.
    EXPECT_EQ (sent.texts.size(), 1u);
    EXPECT_TRUE (mouseAt (at (*handle), 2, false));
    EXPECT_EQ (sent.texts.size(), 2u);
    EXPECT_EQ (handle->getY(), 251.0f);
    EXPECT_EQ (count(), 2);
}

TEST_F (CurveEditor, TheMenuEnablesWhatTheVertexAllowsAndChecksItsType)
{
    // Held by reference, so the checks below see the enabled flags change each time the menu is
    // opened.
    const auto& items = menu.getItems();
    ASSERT_EQ (items.size(), 7u);

    // First vertex: "Delete" greyed through its section.
    EXPECT_TRUE (mouseAt (at (vertex (0)), 2, true));
    EXPECT_TRUE (menuView.visible);
    EXPECT_FALSE (items[0].enabled);
    EXPECT_TRUE (items[2].enabled);
    // The checked row is the curve type plus 3: type 0 gives row 3 here, and type 2 gives row 5
    // further down.
    EXPECT_EQ (menu.getCheckedIndex(), 3);
    EXPECT_TRUE (mouseAt (at (vertex (0)), 2, false));

    // Last vertex: everything greyed.
    menuView.visible = false;
    // The menu was hidden by hand just before, because a visible menu takes the presses sent to
    // the editor.
    mouseAt (at (vertex (1)), 2, true);
    mouseAt (at (vertex (1)), 2, false);
    EXPECT_FALSE (items[0].enabled);
    EXPECT_FALSE (items[2].enabled);

    // A middle vertex of type "Stairs".
    editor->rebuildFromState ("0x0p+0,0x0p+0,0x0p+0,0;0x1p-1,0x1p-2,0x0p+0,2;0x1p+0,0x1p+0,0x0p+0,0;");
    menuView.visible = false;
    mouseAt (at (vertex (1)), 2, true);
    mouseAt (at (vertex (1)), 2, false);
    for (const auto& item : items)
        EXPECT_TRUE (item.enabled);
    EXPECT_EQ (menu.getCheckedIndex(), 5);
    EXPECT_TRUE (sent.texts.empty()); // opening the menu changes nothing
}

TEST_F (CurveEditor, ACurveTypeChosenInTheMenuAppliesToTheSegmentAndToNewVertices)
{
    editor->insertVertex ({ 300, 100 });
    mouseAt (at (vertex (1)), 2, true);
    mouseAt (at (vertex (1)), 2, false);
    ASSERT_TRUE (menuView.visible);

    // Press "Stairs", the sixth row, through the curve editor as the kit
    // would deliver it: in the curve editor's coordinates.
    const Point<double> row (menuView.position.getX() - view.position.getX() + 20.0,
                             menuView.position.getY() - view.position.getY() + 7.0 + 17.0 * 5 + 8.0);
    // The press lands 7 + 85 + 8 = 100 below the menu's top. With 7 above the rows and 17 for
    // each, the sixth row covers 92 to 109.
    EXPECT_TRUE (mouseAt (row, 1, true));
    EXPECT_FALSE (menuView.visible);
    EXPECT_EQ (curveVertex (1).getType(), CurveType::Stairs);
    EXPECT_EQ (editor->getLastCurveTypeSelected(), CurveType::Stairs);
    // The type is the last field of a record, so a 2 just before a semicolon shows that the choice
    // was sent.
    EXPECT_NE (sent.texts.back().find (",2;"), std::string::npos);
    // The press closed the menu, yet its release must still be taken rather than fall through to
    // the curve.
    EXPECT_TRUE (mouseAt (row, 1, false));

    editor->insertVertex ({ 500, 100 });
    EXPECT_EQ (curveVertex (2).getType(), CurveType::Stairs);

    // "Delete" removes a middle vertex.
    editor->onMenuItemSelected (0);
    EXPECT_EQ (count(), 3);
    expectHandlesInStep();
}

TEST_F (CurveEditor, ChangingAWarpMovesTheHandlesButNotTheStoredCurve)
{
    editor->insertVertex ({ 300, 100 });
    const auto storedX = curveVertex (1).getX();
    const auto states = sent.texts.size();

    editor->setHorizontalWarpType (static_cast<int> (WarpType::SkewMinus));
    editor->setHorizontalWarpAmount (1.0f);
    // SkewMinus at amount 1 cubes the position: 300 / 595 is about 0.504, its cube about 0.128, so
    // the handle lands in column 76.
    EXPECT_EQ (vertex (1).getX(), static_cast<float> (static_cast<int> (595.0f * std::pow (storedX, 3.0f))));
    EXPECT_EQ (curveVertex (1).getX(), storedX);
    // The state text holds unwarped positions, so a change of warp leaves nothing new to send.
    EXPECT_EQ (sent.texts.size(), states);

    editor->setVerticalWarpType (static_cast<int> (WarpType::SkewPlus));
    editor->setVerticalWarpAmount (0.5f);
    expectHandlesInStep();
    EXPECT_EQ (sent.texts.size(), states);
}

TEST_F (CurveEditor, AHostStateRebuildsTheHandlesAndABadOneChangesNothing)
{
    const auto valid = curveText ({ { 0.25f, 0.5f, 10.0f }, { 0.75f, 0.25f, -20.0f } });
    editor->rebuildFromState (valid.c_str());
    ASSERT_EQ (count(), 4);
    expectHandlesInStep();
    EXPECT_TRUE (sent.texts.empty()); // nothing is sent back

    // One record over the limit of 99, with a last vertex at (1, 1) like that of a valid curve.
    std::string hundredRecords;
    for (int i = 0; i < 100; ++i)
        hundredRecords += i == 99 ? "0x1p+0,0x1p+0,0x0p+0,0;" : "0x0p+0,0x0p+0,0x0p+0,0;";

    // In order: empty text, a single vertex, too many vertices, a tension too large for a float,
    // and text that is no record at all.
    for (const std::string& bad : { std::string(), std::string ("0x0p+0,0x0p+0,0x0p+0,0;"), hundredRecords,
                                    std::string ("0x0p+0,0x0p+0,0x1p+5000,0;0x1p+0,0x1p+0,0x0p+0,0;"),
                                    std::string ("garbage") })
    {
        // Captured so that reports about the bad texts stay out of the test output. Their wording
        // is not checked.
        testing::internal::CaptureStderr();
        editor->rebuildFromState (bad.c_str());
        testing::internal::GetCapturedStderr();
        EXPECT_EQ (count(), 4) << '"' << bad << '"';
    }
    // Comparing the text compares the curve exactly, since hexadecimal floats lose no digits. A
    // state applied halfway before being rejected would show here.
    EXPECT_EQ (std::string (editor->getLineEditor().toStateString()), valid);
    expectHandlesInStep();
}

TEST_F (CurveEditor, APressOfTheOtherButtonDuringADragIsIgnored)
{
    editor->insertVertex ({ 300, 100 });
    mouseAt (at (vertex (1)), 1, true);
    // The press counts as handled, but neither inserts a vertex nor opens the menu while the left
    // button holds one.
    EXPECT_TRUE (mouseAt (at (100, 400), 2, true));
    EXPECT_TRUE (mouseAt (at (100, 400), 2, false));
    EXPECT_EQ (count(), 3);
    EXPECT_FALSE (menuView.visible);
    mouseAt (at (vertex (1)), 1, false);
    EXPECT_EQ (editor->getFocusedElement(), nullptr);

    // And the left button during a right-button insertion drag.
    mouseAt (at (500, 100), 2, true);
    ASSERT_EQ (count(), 4);
    EXPECT_TRUE (mouseAt (at (vertex (2)), 1, true));
    moveTo (at (510, 110));
    mouseAt (at (510, 110), 2, false);
    // The left press did not end or take over the insertion drag, so the later move still reached
    // the vertex.
    EXPECT_FLOAT_EQ (curveVertex (2).getX(), 510.0f / 595.0f);
}

TEST_F (CurveEditor, ResetRestoresTheIdentityLineAndSendsIt)
{
    editor->insertVertex ({ 300, 100 });
    editor->insertVertex ({ 400, 100 });
    editor->reset();
    EXPECT_EQ (count(), 2);
    EXPECT_EQ (sent.texts.back(), defaultGraphState);
    expectHandlesInStep();
}

class ScaledCurveEditor : public CurveEditor, public ::testing::WithParamInterface<double>
{
protected:
    // GetParam is static, so it can be called here before the WithParamInterface base has been
    // built.
    ScaledCurveEditor() : CurveEditor (GetParam()) {}
};

TEST_P (ScaledCurveEditor, TensionMovesOneUnitPerFourScaledPixelsWithTheSlopeAndStopsAtAHundred)
{
    auto* handle = vertex (0).getTensionHandle();
    const int x = static_cast<int> (handle->getX());
    const int y = static_cast<int> (handle->getY());
    // In graph pixels: 4 at scale 1 and 8 at scale 2, so the same tension is expected at both
    // scales.
    const int step = static_cast<int> (4 * scale);

    mouseAt (at (x, y), 1, true);
    moveTo (at (x, y - step)); // down on a rising segment
    EXPECT_FLOAT_EQ (curveVertex (0).getTension(), 1.0f);
    moveTo (at (x, y));
    // Returning to the starting point undoes the change in full.
    EXPECT_FLOAT_EQ (curveVertex (0).getTension(), 0.0f);
    // 1000 pixels would be 250 units at scale 1 and 125 at scale 2, both past the limit.
    moveTo (at (x, y - 1000));
    EXPECT_EQ (curveVertex (0).getTension(), 100.0f);
    mouseAt (at (x, y - 1000), 1, false);

    // On a falling segment the same drag bends the other way.
    editor->rebuildFromState (curveText ({}, 0.0f, 1.0f, 0.0f).c_str());
    // Fetched again because the rebuild may have put a different handle in slot 0.
    handle = vertex (0).getTensionHandle();
    const int fx = static_cast<int> (handle->getX());
    const int fy = static_cast<int> (handle->getY());
    mouseAt (at (fx, fy), 1, true);
    moveTo (at (fx, fy - step));
    EXPECT_FLOAT_EQ (curveVertex (0).getTension(), -1.0f);
    // Far past the limit at either scale: 2500 or 1250 units, held at -100.
    moveTo (at (fx, fy - 10000));
    EXPECT_EQ (curveVertex (0).getTension(), -100.0f);
}

INSTANTIATE_TEST_SUITE_P (Scales, ScaledCurveEditor, ::testing::Values (1.0, 2.0));
} // namespace
