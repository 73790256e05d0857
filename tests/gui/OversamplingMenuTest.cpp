/*
 * Checks the menu that picks oversampling factor and mode, for real-time use and for offline
 * rendering. The fixture builds parameters, a prepared oversampling object and a menu on top of
 * them; tests then either set parameters and read the menu back, or choose a menu item and read
 * the parameters. Undo steps and the first fill of a menu arrive through the message loop, so
 * tests that depend on them have to run it. One test also prepares the oversampling on a second
 * thread while the menu is being rebuilt.
 */
#include <thrum/gui/OversamplingMenu.h>

#include <thrum/core/VariableOversampling.h>

#include <support/MessageLoop.h>
#include <support/ParameterHost.h>
#include <support/PopupMenuWalk.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using ferrox::test::chooseMenuItem;
using ferrox::test::findSubMenu;
using ferrox::test::MenuEntry;
using ferrox::test::walkMenu;
using Oversampling = ferrox::VariableOversampling<float>;
using Menu = ferrox::OversamplingMenu<Oversampling>;

const juce::Colour accent { 0xFFEAA92C };
const juce::Colour white { 0xFFFFFFFF };

ParameterList makeParameters (bool withRenderOptions)
{
    ParameterList params;
    // The 2x and minimum phase defaults matter later: a test that sets no factor expects "2x" as
    // the menu's text.
    Oversampling::addParameters (params, "os", ferrox::OversamplingFactor::x2, ferrox::OversamplingMode::MinPhase, withRenderOptions);
    return params;
}

/** A menu on a prepared oversampling object whose parameters share one undo history. */
class OversamplingMenuTest : public ::testing::Test
{
protected:
    explicit OversamplingMenuTest (bool withRenderOptions = true)
        : host (makeParameters (withRenderOptions), &undoManager),
          oversampling (host.vts, "os", true)
    {
    }

    void SetUp() override
    {
        // The menu is made after the prepare so that it has content from the start; on an
        // unprepared object it would stay empty until the message loop had run.
        oversampling.prepareToPlay (48000.0, 256);
        menu = std::make_unique<Menu> (oversampling, host.vts);
        menu->setColour (Menu::accentColourId, accent);
        // Setting the colour comes first, since this call is what brings the new accent into the
        // menu's items.
        menu->updateColours();
    }

    void setChoice (const char* id, int index) { host.setPlainValue (id, (float) index); }
    // Turns the normalised value back into an entry index, so that results compare directly with
    // the numbers given to setChoice().
    int choiceOf (const char* id) { return (int) host.vts.getParameter (id)->convertFrom0to1 (host.vts.getParameter (id)->getValue()); }
    /** Lets the tree record pending parameter changes (it does so on its own timer). */
    static void settleTree() { ferrox::test::runMessageLoopUntil ([] { return false; }, 600); }

    juce::PopupMenu& rootMenu() { return *menu->getRootMenu(); }

    /** The text and colour of every item of one level, headers as "[text]". */
    static std::vector<std::pair<juce::String, juce::Colour>> itemsOf (const juce::PopupMenu& m)
    {
        std::vector<std::pair<juce::String, juce::Colour>> items;
        for (const auto& entry : walkMenu (m))
            if (entry.kind == MenuEntry::Kind::item)
                items.emplace_back (entry.text, entry.colour);
        return items;
    }

    // Members are destroyed in reverse order: the menu goes first, then the oversampling object
    // and the host it refers to, and the undo history last.
    juce::UndoManager undoManager;
    ferrox::test::ParameterHost host;
    Oversampling oversampling;
    std::unique_ptr<Menu> menu;
};

class OversamplingMenuWithoutRenderOptions : public OversamplingMenuTest
{
protected:
    OversamplingMenuWithoutRenderOptions() : OversamplingMenuTest (false) {}
};
} // namespace

TEST_F (OversamplingMenuTest, BuildsTheFactorModeOfflineAndLatencySections)
{
    setChoice ("os_factor", 2);
    setChoice ("os_mode", 0);
    setChoice ("os_render_like_realtime", 1);

    const auto entries = walkMenu (rootMenu());
    // Two headers, five factors, two modes, a separator, the submenu and the latency line make 12.
    ASSERT_EQ (entries.size(), 12u);

    struct Expected
    {
        MenuEntry::Kind kind;
        const char* text;
        int id;
    };
    using K = MenuEntry::Kind;
    // Ids of the real-time items start at 2 here because the menu has an offline part; without it
    // "1x" has id 1. Headers, the separator and the submenu entry carry 0.
    const Expected expected[] = {
        { K::header, "OS Factor", 0 }, { K::item, "1x", 2 }, { K::item, "2x", 3 }, { K::item, "4x", 4 },
        { K::item, "8x", 5 }, { K::item, "16x", 6 }, { K::header, "Mode", 0 }, { K::item, "Min. Phase", 7 },
        { K::item, "Linear Phase", 8 }, { K::separator, "", 0 }, { K::submenu, "Offline:", 0 },
    };
    for (size_t i = 0; i < std::size (expected); ++i)
    {
        EXPECT_EQ (entries[i].kind, expected[i].kind) << i;
        EXPECT_EQ (entries[i].text, expected[i].text) << i;
        if (expected[i].kind == K::item)
        {
            EXPECT_EQ (entries[i].itemID, expected[i].id) << i;
            EXPECT_TRUE (entries[i].enabled);
            EXPECT_FALSE (entries[i].ticked);
        }
    }
    // The latency figure depends on the oversampler, so only the text around it is checked here.
    EXPECT_EQ (entries[11].kind, K::header);
    EXPECT_TRUE (entries[11].text.startsWith ("Oversampling Latency: ")) << entries[11].text;
    EXPECT_TRUE (entries[11].text.endsWith (" ms"));

    // Real-time "4x" and "Min. Phase" are in the accent colour, the rest white.
    for (const auto& [text, colour] : itemsOf (rootMenu()))
        EXPECT_EQ (colour, (text == "4x" || text == "Min. Phase") ? accent : white) << text;
    EXPECT_EQ (menu->getText(), "4x");

    // Offline: only "Same as real-time" is highlighted; ids count from 1 on their own.
    const auto* offline = findSubMenu (rootMenu(), "Offline:");
    ASSERT_NE (offline, nullptr);
    const auto offlineEntries = walkMenu (*offline);
    const juce::StringArray offlineTexts { "Same as real-time", "OS Factor", "1x", "2x", "4x", "8x", "16x", "Mode", "Min. Phase", "Linear Phase" };
    // The two headers take no id, so counting carries on across them: "16x" is 5 and "Min. Phase"
    // is 6. "Same as real-time" and "1x" both have id 1, so an id alone does not tell them apart.
    const int offlineIds[] = { 1, 0, 1, 2, 3, 4, 5, 0, 6, 7 };
    ASSERT_EQ (offlineEntries.size(), (size_t) offlineTexts.size());
    for (size_t i = 0; i < offlineEntries.size(); ++i)
    {
        EXPECT_EQ (offlineEntries[i].text, offlineTexts[(int) i]);
        EXPECT_EQ (offlineEntries[i].itemID, offlineIds[i]) << i;
    }
    for (const auto& [text, colour] : itemsOf (*offline))
        EXPECT_EQ (colour, text == "Same as real-time" ? accent : white) << text;
}

TEST_F (OversamplingMenuTest, ChoosingAnOfflineFactorLeavesRenderLikeRealtime)
{
    setChoice ("os_factor", 2);
    setChoice ("os_render_like_realtime", 1);
    // The tree has to record the setup changes before the history is cleared. Otherwise its timer
    // would add them afterwards, and the undo loop below would revert them as well.
    settleTree();
    undoManager.clearUndoHistory();

    ASSERT_TRUE (chooseMenuItem (*findSubMenu (rootMenu(), "Offline:"), "8x"));
    EXPECT_EQ (choiceOf ("os_render_like_realtime"), 0);
    // Choices are stored as positions in the list 1x, 2x, 4x, 8x, 16x, so "8x" is 3.
    EXPECT_EQ (choiceOf ("os_render_factor"), 3);
    // The box shows real-time and offline factors side by side once they are set separately, and
    // goes back to one factor when offline follows real-time.
    EXPECT_EQ (menu->getText(), "4x / 8x");

    for (const auto& [text, colour] : itemsOf (*findSubMenu (rootMenu(), "Offline:")))
        EXPECT_EQ (colour, (text == "8x" || text == "Min. Phase") ? accent : white) << text;

    // The gestures reach the shared undo history (the tree records them on
    // its timer); undoing restores the box.
    ASSERT_TRUE (ferrox::test::runMessageLoopUntil ([this] { return undoManager.canUndo(); }));
    // Undoes until nothing is left, so the test does not depend on how many steps the one choice
    // was recorded as.
    while (undoManager.canUndo())
        undoManager.undo();
    EXPECT_EQ (choiceOf ("os_render_like_realtime"), 1);
    EXPECT_EQ (choiceOf ("os_render_factor"), 1);
    EXPECT_EQ (menu->getText(), "4x");
}

TEST_F (OversamplingMenuTest, ChoosingWhatIsAlreadySetAddsNoUndoStep)
{
    setChoice ("os_render_like_realtime", 1);
    settleTree();
    undoManager.clearUndoHistory();

    ASSERT_TRUE (chooseMenuItem (*findSubMenu (rootMenu(), "Offline:"), "Same as real-time"));
    // Here the timeout is the passing result: false means that no undo step turned up in 700 ms,
    // which is longer than the wait in settleTree().
    EXPECT_FALSE (ferrox::test::runMessageLoopUntil ([this] { return undoManager.canUndo(); }, 700));

    // A choice that does change something must add a step, which shows that the silence above was
    // not just a history that records nothing.
    ASSERT_TRUE (chooseMenuItem (rootMenu(), "16x"));
    EXPECT_EQ (choiceOf ("os_factor"), 4);
    EXPECT_EQ (menu->getText(), "16x");
    EXPECT_TRUE (ferrox::test::runMessageLoopUntil ([this] { return undoManager.canUndo(); }));
}

TEST_F (OversamplingMenuTest, FollowsParameterChangesFromElsewhere)
{
    setChoice ("os_factor", 1);
    // The text is read without running the message loop, so the menu has to follow a parameter
    // within the call that sets it.
    EXPECT_EQ (menu->getText(), "2x");
    setChoice ("os_render_like_realtime", 0);
    setChoice ("os_render_factor", 4);
    EXPECT_EQ (menu->getText(), "2x / 16x");
    setChoice ("os_mode", 1);
    for (const auto& [text, colour] : itemsOf (rootMenu()))
        EXPECT_EQ (colour, (text == "2x" || text == "Linear Phase") ? accent : white) << text;
}

TEST_F (OversamplingMenuTest, LatencyLineShowsTheRealtimeChoicesLatency)
{
    for (const auto [factor, mode] : { std::pair { 0, 0 }, std::pair { 1, 0 }, std::pair { 3, 1 } })
    {
        setChoice ("os_factor", factor);
        setChoice ("os_mode", mode);
        // Oversamplers are stored mode by mode with five factors each: factor 3 in mode 1 is at 3
        // + 1 * 5 = 8.
        const auto& oversampler = oversampling.getOversamplers()[(size_t) (factor + mode * 5)];
        const auto expectedMs = (float) oversampler->getLatencyInSamples() / 48000.0f * 1000.0f;
        const auto entries = walkMenu (rootMenu());
        EXPECT_EQ (entries.back().text, "Oversampling Latency: " + juce::String (expectedMs, 3) + " ms") << factor << " " << mode;
    }

    // The three-decimal format: 24 samples at 48 kHz read 0.500.
    EXPECT_EQ ("Oversampling Latency: " + juce::String (24.0f / 48000.0f * 1000.0f, 3) + " ms", "Oversampling Latency: 0.500 ms");
}

TEST_F (OversamplingMenuTest, RebuildsWhileTheHostPreparesOnItsOwnThread)
{
    // Hosts prepare on a thread of their own while the editor is open: a
    // rebuild reads only what a prepare publishes, never the oversamplers a
    // prepare is replacing. Mid-prepare the menu is empty; otherwise it ends
    // with a latency line.
    std::atomic<bool> done { false };
    // The rates alternate and the last pass has i = 199, which is odd, so the object ends up
    // prepared at 48000 Hz. The latency check after the join divides by that rate.
    std::thread hostThread ([&]
    {
        for (int i = 0; i < 200; ++i)
            oversampling.prepareToPlay (i % 2 == 0 ? 96000.0 : 48000.0, 256);
        done = true;
    });

    while (! done.load())
    {
        menu->generateComboBoxMenu();
        const auto entries = walkMenu (rootMenu());
        if (! entries.empty())
            EXPECT_TRUE (entries.back().text.startsWith ("Oversampling Latency: ")) << entries.back().text;
    }
    // The check below needs the final prepare to be complete, so the thread is joined before the
    // menu is rebuilt once more.
    hostThread.join();

    // Settled at 48 kHz: the line is that prepare's.
    menu->generateComboBoxMenu();
    const auto expectedMs = (float) oversampling.latencyOfChoice (oversampling.getCurrentIndex()) / 48000.0f * 1000.0f;
    EXPECT_EQ (walkMenu (rootMenu()).back().text, "Oversampling Latency: " + juce::String (expectedMs, 3) + " ms");
}

TEST_F (OversamplingMenuTest, FillsOnlyOnceThePluginIsPrepared)
{
    // A second object on the same "os" parameters, deliberately left unprepared while the
    // fixture's own is ready.
    Oversampling unprepared (host.vts, "os", true);
    Menu early (unprepared, host.vts);
    early.setColour (Menu::accentColourId, accent);
    early.updateColours();
    EXPECT_EQ (early.getRootMenu()->getNumItems(), 0);
    EXPECT_EQ (early.getText(), "");

    unprepared.prepareToPlay (44100.0, 128);
    // The prepare does not fill the menu by itself; the update is delivered by the message loop,
    // which therefore runs until items appear.
    EXPECT_TRUE (ferrox::test::runMessageLoopUntil ([&early] { return early.getRootMenu()->getNumItems() > 0; }));
    EXPECT_EQ (early.getText(), "2x");
}

TEST_F (OversamplingMenuTest, APreparationAfterTheMenuHasGoneDoesNothing)
{
    menu.reset();
    oversampling.prepareToPlay (48000.0, 256);
    // Gives anything the prepare may have queued for the destroyed menu time to be delivered; the
    // test passes if that does not crash.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    SUCCEED();
}

TEST_F (OversamplingMenuWithoutRenderOptions, HasNoOfflineSubmenu)
{
    setChoice ("os_factor", 0);
    const auto entries = walkMenu (rootMenu());
    // Without the separator and the offline submenu, 10 of the 12 entries remain, and the ids
    // start at 1 instead of 2.
    ASSERT_EQ (entries.size(), 10u);
    EXPECT_EQ (entries[1].text, "1x");
    EXPECT_EQ (entries[1].itemID, 1);
    EXPECT_EQ (entries[8].text, "Linear Phase");
    EXPECT_EQ (entries[8].itemID, 7);
    EXPECT_EQ (findSubMenu (rootMenu(), "Offline:"), nullptr);
    EXPECT_EQ (menu->getText(), "1x");
}
