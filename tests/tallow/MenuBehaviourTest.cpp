// The right-click menu's placement, highlight and choice logic.
#include "support/WidgetTestSupport.h"

#include <tallow/Widgets/src/GraphEditor.hpp>
#include <tallow/Widgets/src/MenuBehaviour.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace TallowDISTRHO;
using namespace tallow::test;

// Keeps the ids in the order they arrive, so a test sees a repeated call as well as a wrong one.
// Ids differ from positions: position 5 has id 3.
struct Choices : MenuBehaviour::Callback
{
    void onMenuItemSelected (int id) override { ids.push_back (id); }
    std::vector<int> ids;
};

/**
    The curve editor's menu: "Node" (0), "Delete" (1), "Curve Type" (2), then
    the four types (3 to 6), 17 pixels a row below a top margin of 7.
*/
class Menus : public ::testing::Test
{
protected:
    Menus()
    {
        GraphEditor::addMenuItems (menu);
        menu.setCallback (&choices);
        // Starts hidden, so that a visible view later proves show was the cause.
        view.visible = false;
    }

    /** A point inside the row of an entry, in the menu's coordinates. */
    static double rowY (int position) { return 7.0 + 17.0 * position + 8.0; }

    FakeView view { 0, 0 };
    FixedWidthText text;
    // Built from view and text, which are declared above it because members are initialised in
    // that order.
    MenuBehaviour menu { view, text, 1.0 };
    Choices choices;
    // x, y, width, height: the right edge is at 603 and the bottom at 510.
    const Rectangle<int> bounds { 8, 8, 595, 502 };
};

TEST_F (Menus, ItsSizeComesFromTheWidestEntryAndTheRows)
{
    // "Delete" at 17 plus its comment at 14: 51 + 112 = 163, the widest.
    EXPECT_FLOAT_EQ (menu.getMaxItemWidth(), 163.0f);
    menu.show ({ 8, 8 }, { 100.5, 50.5 }, bounds);
    EXPECT_TRUE (view.visible);
    // Width and height come to 199 and 139, the figures the next test subtracts.
    EXPECT_EQ (view.width, 163u + 7u + 15u + 14u);
    EXPECT_EQ (view.height, 7u + 13u + 7u * 17u);
    // The two points add up to (108.5, 58.5), and the fractions are cut.
    EXPECT_EQ (view.position, Point<int> (108, 58));
}

TEST_F (Menus, NearTheRightOrBottomEdgeItOpensLeftOrUpwards)
{
    // Opening to the right would reach 508 + 199 = 707, past 603, so the menu's right edge goes to
    // the pointer instead.
    menu.show ({ 8, 8 }, { 500.0, 50.0 }, bounds);
    EXPECT_EQ (view.position, Point<int> (508 - 199, 58));

    // 408 + 139 = 547 lies past 510, while x still opens to the right: the two axes are decided
    // separately.
    menu.show ({ 8, 8 }, { 100.0, 400.0 }, bounds);
    EXPECT_EQ (view.position, Point<int> (108, 408 - 139));
}

TEST_F (Menus, APressOnAnEnabledItemChoosesItChecksItAndCloses)
{
    menu.show ({ 0, 0 }, { 10.0, 10.0 }, bounds);
    EXPECT_TRUE (menu.mouseEvent (press (20, rowY (5))));
    EXPECT_EQ (choices.ids, (std::vector<int> { 3 }));
    // The checked index is a position, unlike the reported id.
    EXPECT_EQ (menu.getCheckedIndex(), 5);
    EXPECT_FALSE (view.visible);
}

TEST_F (Menus, ADisabledSectionMakesItsItemsInertAndTheMenuStaysOpen)
{
    menu.setItemEnabled (2, false);
    menu.show ({ 0, 0 }, { 10.0, 10.0 }, bounds);

    // Position 4 lies under the section at 2, which is disabled as a whole. The press is inside
    // the menu, so it neither chooses nor closes.
    EXPECT_FALSE (menu.mouseEvent (press (20, rowY (4))));
    EXPECT_FALSE (menu.mouseEvent (press (20, rowY (2)))); // the heading itself
    EXPECT_TRUE (view.visible);
    EXPECT_TRUE (choices.ids.empty());

    // The other section still works; a release is never handled.
    EXPECT_FALSE (menu.mouseEvent (release (20, rowY (1))));
    EXPECT_TRUE (menu.mouseEvent (press (20, rowY (1))));
    EXPECT_EQ (choices.ids, (std::vector<int> { 0 }));

    menu.setAllItemsEnabled (true);
    for (const auto& item : menu.getItems())
        EXPECT_TRUE (item.enabled);
}

TEST_F (Menus, TheCheckedItemIsNeverHighlightedButCanBeChosen)
{
    menu.setCheckedIndex (3);
    menu.show ({ 0, 0 }, { 10.0, 10.0 }, bounds);

    EXPECT_TRUE (menu.motionEvent (motion (20, rowY (4))));
    EXPECT_EQ (menu.getHoveredIndex(), 4);
    // Still handled, but the highlight left on position 4 has to be cleared.
    EXPECT_TRUE (menu.motionEvent (motion (20, rowY (3))));
    EXPECT_EQ (menu.getHoveredIndex(), -1);
    EXPECT_TRUE (menu.motionEvent (motion (20, rowY (0)))); // a section
    EXPECT_EQ (menu.getHoveredIndex(), -1);
    EXPECT_FALSE (menu.motionEvent (motion (-5, rowY (4))));

    EXPECT_TRUE (menu.mouseEvent (press (20, rowY (3))));
    EXPECT_EQ (choices.ids, (std::vector<int> { 1 }));
}

TEST_F (Menus, APressOutsideClosesItWithoutAChoice)
{
    menu.show ({ 0, 0 }, { 10.0, 10.0 }, bounds);
    // False says the press wasn't used for a choice; the menu has closed all the same.
    EXPECT_FALSE (menu.mouseEvent (press (-3, 10)));
    EXPECT_FALSE (view.visible);
    EXPECT_TRUE (choices.ids.empty());
}

TEST_F (Menus, ThePointerLeavingTheBoundsClosesIt)
{
    // The point is out of bounds, yet a hidden menu has nothing to close.
    EXPECT_FALSE (menu.hideOnMouseOutOfBounds ({ 1000.0, 1000.0 })); // not open

    menu.show ({ 8, 8 }, { 10.0, 10.0 }, bounds);
    EXPECT_FALSE (menu.hideOnMouseOutOfBounds ({ 300.0, 300.0 }));
    EXPECT_TRUE (view.visible);
    EXPECT_TRUE (menu.hideOnMouseOutOfBounds ({ 300.0, 600.0 }));
    EXPECT_FALSE (view.visible);
    EXPECT_TRUE (choices.ids.empty());
}

TEST_F (Menus, ItsOwnerPassesEventsInItsOwnCoordinates)
{
    // Hidden, it takes nothing.
    EXPECT_FALSE (menu.handleMouse (press (30, 30), { 8, 8 }));

    menu.show ({ 8, 8 }, { 10.0, 10.0 }, bounds); // the menu at (18, 18)
    // The owner sits at (8, 8) and the menu at (18, 18), so 10 comes off each coordinate: (30, 10
    // + rowY) becomes (20, rowY).
    EXPECT_TRUE (menu.handleMotion (motion (10.0 + 20.0, 10.0 + rowY (6)), { 8, 8 }));
    EXPECT_EQ (menu.getHoveredIndex(), 6);
    EXPECT_TRUE (menu.handleMouse (press (10.0 + 20.0, 10.0 + rowY (6)), { 8, 8 }));
    EXPECT_EQ (choices.ids, (std::vector<int> { 4 }));
}

TEST_F (Menus, ANegativeIdIsReportedAndKept)
{
    testing::internal::CaptureStderr();
    menu.addItem (-1, "Odd", "");
    const auto report = testing::internal::GetCapturedStderr();
    EXPECT_NE (report.find ("\"id >= 0\""), std::string::npos) << report;
    EXPECT_NE (report.find ("Widgets/src/MenuWidget, line 96"), std::string::npos) << report;
    // The report doesn't stop the call: the item is still appended.
    EXPECT_EQ (menu.getItems().back().id, -1);
}
} // namespace
