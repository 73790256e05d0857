// Window tests: need a display (Xvfb under test.sh).
#include "GuiTestHelpers.h"

#include <gtest/gtest.h>
#include <thrum/core/gui/PopupMenuHelper.h>

namespace
{
/** A component in a desktop window, with a popup helper attached to it. */
struct PopupFixture
{
    // The menu callback captures this, so a fixture must stay where it was built and must not be
    // copied or moved.
    explicit PopupFixture (ferrox::LongPressActionHelper::Parameters params = fastLongPress())
        : helper (params)
    {
        target.setBounds (100, 100, 200, 200);
        target.addToDesktop (0);
        target.setVisible (true);
        // Associated after the target has its desktop peer, so the tests can send pointer events
        // through that peer straight away.
        helper.setAssociatedComponent (&target);

        helper.popupMenuCallback = [this] (juce::PopupMenu& menu, juce::PopupMenu::Options& options, juce::Point<int> position)
        {
            ++numMenus;
            lastPosition = position;
            lastTarget = options.getTargetComponent();
            // The item actions write into the fixture after the callback has returned, so the
            // fixture has to outlive an open menu.
            menu.addItem ("First", [this] { chosen = "First"; });
            menu.addItem ("Second", [this] { chosen = "Second"; });
        };
    }

    ~PopupFixture()
    {
        // Order matters here. Open menus go first because their items point into this fixture,
        // then the helper lets go of the target, and only then does the target lose its window.
        ferrox::test::dismissOpenMenus();
        helper.setAssociatedComponent (nullptr);
        target.removeFromDesktop();
    }

    // Shortens the hold to 120 ms to keep the tests quick and leaves the other parameters at their
    // defaults. It is static so that it can serve as the constructor's default argument.
    static ferrox::LongPressActionHelper::Parameters fastLongPress()
    {
        ferrox::LongPressActionHelper::Parameters params;
        params.pressLengthMs = 120;
        return params;
    }

    /** Moves the pointer of the given kind over the window, then presses it there. */
    void pressThroughPeer (juce::MouseInputSource::InputSourceType type, juce::Point<float> position)
    {
        // The move with no button held puts the pointer in place first, so the second event is a
        // clean change from up to down.
        sendThroughPeer (type, position, false);
        sendThroughPeer (type, position, true);
    }

    /** Sends a pointer event of the given kind through the window's peer, as the system would. */
    void sendThroughPeer (juce::MouseInputSource::InputSourceType type, juce::Point<float> position, bool down)
    {
        auto* peer = target.getPeer();
        // ASSERT leaves only this function, not the calling test, so without a peer the event is
        // simply not sent and the test runs on with a recorded failure.
        ASSERT_NE (peer, nullptr);
        // The left button flag is what marks the pointer as down. Sending down again at another
        // position is therefore a drag, and sending it without the flag is the release.
        peer->handleMouseEvent (type, position, down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys(),
                                down ? 1.0f : 0.0f, juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }

    // The condition is never true, so the message loop runs for the full time. A plain sleep would
    // not do, because timers and menus need the loop.
    static void wait (int ms) { ferrox::test::runMessageLoopUntil ([] { return false; }, ms); }

    // Declared before the helper and so destroyed after it.
    juce::Component target;
    ferrox::PopupMenuHelper helper;
    int numMenus = 0;
    juce::Point<int> lastPosition;
    juce::Component* lastTarget = nullptr;
    juce::String chosen;
};

using Source = juce::MouseInputSource::InputSourceType;
} // namespace

TEST (LongPressActionHelper, DefaultParametersAreTouchAndPenHeld800ms)
{
    const ferrox::LongPressActionHelper::Parameters params;
    EXPECT_FLOAT_EQ (params.dragDistanceThreshold, 8.0f);
    EXPECT_EQ (params.pressLengthMs, 800);
    EXPECT_EQ (params.inputSources, (std::vector<Source> { Source::touch, Source::pen }));
}

TEST (PopupMenuHelper, RightClickBuildsTheMenuAtTheClick)
{
    PopupFixture f;
    // Calls the helper's handler directly, without the peer, so no button is left held in the
    // desktop's input state.
    f.helper.mouseDown (ferrox::test::makeMouseEvent (f.target, { 30.0f, 40.0f }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    EXPECT_EQ (f.numMenus, 1);
    // The position is relative to the component: with the target at (100, 100) a screen position
    // would have been (130, 140).
    EXPECT_EQ (f.lastPosition, juce::Point<int> (30, 40));
    EXPECT_EQ (f.lastTarget, &f.target);
    EXPECT_TRUE (ferrox::test::dismissOpenMenus());

    // A left click opens nothing.
    f.helper.mouseDown (ferrox::test::makeMouseEvent (f.target, { 30.0f, 40.0f }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));
    // The count is still 1, from the right click above.
    EXPECT_EQ (f.numMenus, 1);
}

TEST (PopupMenuHelper, MenuItemsCarryTheirOwnActions)
{
    PopupFixture f;
    f.helper.showPopupMenu ({ 10, 10 });

    // Walk the open menu with the keyboard: down twice, then return.
    auto* menuWindow = juce::Component::getCurrentlyModalComponent();
    // An open JUCE popup menu is modal, which is how the test reaches its window. If none is open
    // the result is null, and the key presses below would crash.
    ASSERT_NE (menuWindow, nullptr);
    // The first press highlights "First" and the second moves on to "Second".
    menuWindow->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menuWindow->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menuWindow->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));

    // The chosen action runs later from the message loop, so the test waits for it, up to two
    // seconds.
    EXPECT_TRUE (ferrox::test::runMessageLoopUntil ([&f] { return f.chosen.isNotEmpty(); }, 2000));
    EXPECT_EQ (f.chosen, "Second");
}

TEST (PopupMenuHelper, OpensWithoutAnAssociatedComponent)
{
    PopupFixture f;
    // Without a component the menu has no target to be placed by, yet the callback still runs and
    // a menu still opens.
    f.helper.setAssociatedComponent (nullptr);
    f.helper.showPopupMenu ({ 5, 6 });
    EXPECT_EQ (f.numMenus, 1);
    EXPECT_EQ (f.lastTarget, nullptr);
    EXPECT_TRUE (ferrox::test::dismissOpenMenus());
}

// This platform makes no touch sources, so the pen stands for touch input.
TEST (PopupMenuHelper, PenHeldInPlaceOpensTheMenuOnce)
{
    PopupFixture f;
    f.pressThroughPeer (Source::pen, { 50.0f, 60.0f });
    // Three times the press length, 360 ms, is long enough for a second menu to show up if the
    // hold were to fire repeatedly.
    PopupFixture::wait (PopupFixture::fastLongPress().pressLengthMs * 3);
    EXPECT_EQ (f.numMenus, 1);
    EXPECT_EQ (f.lastPosition, juce::Point<int> (50, 60));
    ferrox::test::dismissOpenMenus();
    // Lifts the pen at the end, since JUCE keeps pointer state for the whole desktop and a held
    // pen would carry over into the next test.
    f.sendThroughPeer (Source::pen, { 50.0f, 60.0f }, false);
}

TEST (PopupMenuHelper, MouseHeldDownNeverLongPresses)
{
    PopupFixture f;
    f.pressThroughPeer (Source::mouse, { 50.0f, 60.0f });
    // Same position and same wait as the pen test, so the kind of pointer is the only difference.
    PopupFixture::wait (PopupFixture::fastLongPress().pressLengthMs * 3);
    f.sendThroughPeer (Source::mouse, { 50.0f, 60.0f }, false);
    EXPECT_EQ (f.numMenus, 0);
}

TEST (PopupMenuHelper, DragBeyondTheThresholdCancelsTheLongPress)
{
    struct Case
    {
        float distance;
        int expectedMenus;
    };
    // The threshold is the default 8. A move that rounds to 8 does not exceed it and the menu
    // still opens, while 9 cancels the hold.
    for (const auto& c : { Case { 8.4f, 1 }, Case { 8.6f, 0 } }) // rounds to 8, to 9
    {
        // A new fixture for each distance starts the menu count at 0 again.
        PopupFixture f;
        f.pressThroughPeer (Source::pen, { 50.0f, 60.0f });
        // Still down, so this counts as a drag within the same press and not as a new one.
        f.sendThroughPeer (Source::pen, { 50.0f + c.distance, 60.0f }, true);
        PopupFixture::wait (PopupFixture::fastLongPress().pressLengthMs * 3);
        EXPECT_EQ (f.numMenus, c.expectedMenus) << c.distance;
        ferrox::test::dismissOpenMenus();
        f.sendThroughPeer (Source::pen, { 50.0f + c.distance, 60.0f }, false);
    }
}
