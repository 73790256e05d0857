/*
 * Drives the netlist table from typed text to the circuit and checks the window that shows it.
 * Text entered in a value label is parsed, clamped to the quantity's range, stored in an atomic
 * and flagged; the audio side later clears the flag and calls the setter once, however many edits
 * came before. Layout and painting are checked against a grid of 27 pixel rows beside a 200 by 150
 * schematic. The window tests answer the warning question from delayed callbacks, because opening
 * blocks in a nested message loop until the question is settled.
 */
#include "GuiTestHelpers.h"

#include <gtest/gtest.h>
#include <thrum/core/GlobalPluginSettings.h>
#include <thrum/core/SharedObjects.h>
#include <thrum/core/gui/NetlistViewer.h>

#include <atomic>
#include <thread>

namespace
{
using Quantity = netlist::CircuitQuantity;

/** A schematic of 200 by 150, UTF-8 with a byte-order mark as the embedded ones are. */
const char schematicText[] = "\xef\xbb\xbf<svg width=\"200\" height=\"150\" viewBox=\"0 0 200 150\" xmlns=\"http://www.w3.org/2000/svg\">"
                             "<rect x=\"0\" y=\"0\" width=\"200\" height=\"150\" fill=\"#eeeeee\"/>"
                             "<path d=\"M20 75H180\" stroke=\"black\" stroke-width=\"2\"/></svg>";

/** A circuit owner: its quantity list and a record of what its setters were called with. */
struct Circuit
{
    // Each quantity starts at its default of 4700 and accepts 100 to 2.0e6. The setters capture
    // this object's address, so it has to stay where it was built; the atomic members already rule
    // out copying and moving it.
    explicit Circuit (int numQuantities, const std::string& note = {})
    {
        list.schematicSVG = schematicText;
        // Leaves out the terminating zero that sizeof counts. The three bytes of the byte-order
        // mark remain part of the size.
        list.schematicSVGSize = (int) sizeof (schematicText) - 1;
        list.extraNote = note;
        // With the space reserved, no quantity is moved to new storage while the list is being
        // filled.
        list.quantities.reserve ((size_t) numQuantities);
        for (int i = 0; i < numQuantities; ++i)
            list.quantities.emplace_back (4700.0f, 100.0f, 2.0e6f, Quantity::Type::Resistance, "R" + std::to_string (i + 1),
                                          [this] (const Quantity& q)
                                          {
                                              // Runs on whichever thread calls applyPendingEdits,
                                              // hence the atomics. The count goes up before the
                                              // value is stored, so seeing a new count does not
                                              // yet mean that lastApplied is up to date.
                                              ++setterCalls;
                                              lastApplied = q.value.load();
                                          });
    }

    /** What the processor base does before each block, on the audio thread. */
    void applyPendingEdits()
    {
        for (auto& q : list.quantities)
        {
            // Set again for each quantity, because a failed exchange overwrites it with the flag's
            // actual value, false.
            auto expected = true;
            // The flag is cleared before the setter runs. An edit that arrives during the call
            // raises it again and is picked up on the next pass instead of being lost.
            if (q.needsUpdate.compare_exchange_strong (expected, false))
                q.setter (q);
        }
    }

    netlist::CircuitQuantityList list;
    std::atomic<int> setterCalls { 0 };
    std::atomic<float> lastApplied { 0.0f };
};

// Stands in for typing into a row's value field. The synchronous notification means that the
// viewer has parsed and stored the text before this returns. A label ignores text equal to what it
// already shows, so each entry has to differ from the current display.
void enter (netlist::NetlistViewer& viewer, int row, const juce::String& text)
{
    viewer.rows[row]->valueLabel.setText (text, juce::sendNotificationSync);
}

/** Resets the process-wide warning setting while a test runs. */
struct WarningSetting
{
    // Registers the property with a default of false and then sets the state that the test wants.
    // Tests declare this object first, so it is destroyed last and the setting is back to false
    // for whichever test follows.
    explicit WarningSetting (bool accepted)
    {
        settings->addProperties ({ { netlist::NetlistViewer::warningSettingID, false } });
        settings->setProperty (netlist::NetlistViewer::warningSettingID, accepted);
    }
    ~WarningSetting() { settings->setProperty (netlist::NetlistViewer::warningSettingID, false); }

    bool accepted() const { return settings->getProperty<bool> (netlist::NetlistViewer::warningSettingID); }

    std::shared_ptr<ferrox::GlobalPluginSettings> settings = ferrox::getSharedPluginSettings();
};
} // namespace

TEST (NetlistViewer, ReadsNumbersWithSIPrefixes)
{
    struct Case
    {
        const char* text;
        float expected;
    };
    // The number has to begin at the first character, so a sign or a leading space gives 0. It
    // ends at the first character that cannot continue it, but the prefix is looked for in all of
    // the remaining text: "1,5k" reads 1, still finds the k and gives 1000. Testing k first also
    // matters for "4.7kOhm", which contains an m. Upper and lower case are the same for k but not
    // for M and m.
    const Case cases[] = {
        { "4700", 4700.0f },
        { "4.7k", 4700.0f },
        { "4.7K", 4700.0f },
        { "4.7 k\xce\xa9", 4700.0f },
        { "4.7kOhm", 4700.0f },
        { "1.5km", 1500.0f },        // the k test comes first
        { "10M", 1.0e7f },
        { "3m", 3.0e-3f },
        { "2.2u", 2.2e-6f },
        { "2.2\xce\xbc", 2.2e-6f },  // Greek mu
        { "2.2\xc2\xb5", 2.2f },     // the micro sign is not a prefix
        { "100n", 1.0e-7f },
        { "1p", 1.0e-12f },
        { "1e3", 1.0f },             // the number stops at the e
        { "1,5k", 1000.0f },
        { "1.2.3", 1.2f },
        { "", 0.0f },
        { "abc", 0.0f },
        { "-5", 0.0f },
        { " 5", 0.0f },
    };
    // The texts hold multi-byte characters, so they are converted explicitly; the plain String
    // constructor is meant for ASCII.
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (netlist::NetlistViewer::parseValueText (juce::String::fromUTF8 (c.text)), c.expected) << c.text;
}

TEST (NetlistViewer, EntryIsClampedStoredAndShownNormalised)
{
    Circuit circuit (2);
    netlist::NetlistViewer viewer (circuit.list);
    auto& q = circuit.list.quantities[0];

    // 1.0e7 exceeds the maximum and becomes 2.0e6. The label is then rewritten from the stored
    // value, so the user sees the limit and not what was typed.
    enter (viewer, 0, "10M");
    EXPECT_FLOAT_EQ (q.value, 2.0e6f);
    EXPECT_TRUE (q.needsUpdate);
    EXPECT_EQ (viewer.rows[0]->valueLabel.getText(), juce::String::fromUTF8 ("2.0 M\xce\xa9"));

    enter (viewer, 0, "1p");
    EXPECT_FLOAT_EQ (q.value, 100.0f);

    enter (viewer, 0, "47000");
    EXPECT_FLOAT_EQ (q.value, 47000.0f);
    EXPECT_EQ (viewer.rows[0]->valueLabel.getText(), juce::String::fromUTF8 ("47.0 k\xce\xa9"));

    // Unreadable text counts as 0 and is clamped like any other number, so the field drops from
    // 47000 to the minimum of 100 and does not keep its old value.
    enter (viewer, 0, "no number");
    EXPECT_FLOAT_EQ (q.value, 100.0f);

    // The other quantity is untouched.
    EXPECT_FALSE (circuit.list.quantities[1].needsUpdate);
    EXPECT_FLOAT_EQ (circuit.list.quantities[1].value, 4700.0f);
}

TEST (NetlistViewer, DoubleClickOnANameRestoresTheDefault)
{
    Circuit circuit (1);
    netlist::NetlistViewer viewer (circuit.list);
    enter (viewer, 0, "1k");
    // Consumes the flag raised by the "1k" entry, so that the flag checked below can only come
    // from the double click.
    circuit.applyPendingEdits();

    auto& name = viewer.rows[0]->nameLabel;
    name.mouseDoubleClick (ferrox::test::makeMouseEvent (name, { 5.0f, 5.0f }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 2));
    EXPECT_FLOAT_EQ (circuit.list.quantities[0].value, 4700.0f);
    EXPECT_TRUE (circuit.list.quantities[0].needsUpdate);
    EXPECT_EQ (viewer.rows[0]->valueLabel.getText(), juce::String::fromUTF8 ("4.7 k\xce\xa9"));
}

TEST (NetlistViewer, EachEditReachesTheAudioThreadAsOneSetterCall)
{
    Circuit circuit (3);
    netlist::NetlistViewer viewer (circuit.list);

    // This flag and the circuit are used by the thread through references, so the thread has to be
    // joined before they go out of scope.
    std::atomic<bool> running { true };
    std::thread audio ([&]
                       {
                           while (running)
                           {
                               circuit.applyPendingEdits();
                               std::this_thread::sleep_for (std::chrono::microseconds (200));
                           }
                       });

    for (const auto* text : { "1k", "22k", "330" })
    {
        // Read before the edit, because the other thread may apply it within 200 microseconds.
        const auto before = circuit.setterCalls.load();
        enter (viewer, 1, text);
        const auto expected = circuit.list.quantities[1].value.load();
        ASSERT_TRUE (ferrox::test::runMessageLoopUntil ([&] { return circuit.setterCalls.load() > before; }, 2000));
        // Gives the setter time to finish storing lastApplied, and leaves room for about two dozen
        // more passes in which a wrong second call would show up.
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
        EXPECT_EQ (circuit.setterCalls.load(), before + 1) << text;
        EXPECT_FLOAT_EQ (circuit.lastApplied, expected);
    }
    // From here on this thread plays the audio side itself, so that it decides exactly when a
    // block begins.
    running = false;
    audio.join();

    // Two edits between blocks reach the circuit as one call with the last value.
    enter (viewer, 2, "1k");
    enter (viewer, 2, "2k");
    const auto before = circuit.setterCalls.load();
    // The first pass delivers 2000 and clears the flag; the second finds nothing to do. The 1k
    // entry is overwritten before any block sees it.
    circuit.applyPendingEdits();
    circuit.applyPendingEdits();
    EXPECT_EQ (circuit.setterCalls.load(), before + 1);
    EXPECT_FLOAT_EQ (circuit.lastApplied, 2000.0f);
}

// The width is the table plus 220, the 200 of the schematic and a margin of 10 on each side; the
// table takes 250 for one group of rows and 450 for two. The height is the larger of 150 + 20 and
// 27 * (rows in the first group + 1 heading). Three rows need only 108, so 170 wins; 16 rows need
// 27 * 17 = 459. A group holds at most 16 rows, so 17 and 29 quantities give the same size.
TEST (NetlistViewer, SizeFollowsTheSchematicAndTheNumberOfRows)
{
    struct Case
    {
        int numQuantities;
        int width;
        int height;
    };
    for (const auto& c : { Case { 3, 470, 170 }, Case { 16, 470, 459 }, Case { 17, 670, 459 }, Case { 29, 670, 459 } })
    {
        Circuit circuit (c.numQuantities);
        netlist::NetlistViewer viewer (circuit.list);
        EXPECT_EQ (viewer.getName(), "Circuit Netlist");
        EXPECT_EQ (viewer.getWidth(), c.width) << c.numQuantities;
        EXPECT_EQ (viewer.getHeight(), c.height) << c.numQuantities;
        ASSERT_NE (viewer.schematic, nullptr);
    }
}

TEST (NetlistViewer, RowsFillOneOrTwoColumnGroups)
{
    {
        // The heading takes the first 27 pixels, so row i starts at 27 * (i + 1), which puts the
        // third row at 81. The schematic begins 10 pixels after the table.
        Circuit circuit (3);
        netlist::NetlistViewer viewer (circuit.list);
        // Table width 470 - 220 = 250: two columns of 125.
        EXPECT_EQ (viewer.rows[0]->nameLabel.getBounds(), juce::Rectangle<int> (0, 27, 125, 27));
        EXPECT_EQ (viewer.rows[2]->valueLabel.getBounds(), juce::Rectangle<int> (125, 81, 125, 27));
        EXPECT_EQ (viewer.schematic->getBoundsInParent().getTopLeft(), juce::Point<int> (260, 10));
    }
    {
        // 450 / 4 is cut down to 112 whole pixels, so the second group starts at 224. Its first
        // row returns to y = 27, level with the first row of the left group.
        Circuit circuit (17);
        netlist::NetlistViewer viewer (circuit.list);
        // Table width 670 - 220 = 450: four columns of 112; the 17th row starts the second group.
        EXPECT_EQ (viewer.rows[15]->nameLabel.getBounds(), juce::Rectangle<int> (0, 432, 112, 27));
        EXPECT_EQ (viewer.rows[16]->nameLabel.getBounds(), juce::Rectangle<int> (224, 27, 112, 27));
        EXPECT_EQ (viewer.rows[16]->valueLabel.getBounds(), juce::Rectangle<int> (336, 27, 112, 27));
    }
}

TEST (NetlistViewer, NoteSitsUnderTheLastRow)
{
    Circuit circuit (3, "Only in one mode.");
    netlist::NetlistViewer viewer (circuit.list);
    EXPECT_TRUE (viewer.noteLabel.isVisible());
    EXPECT_EQ (viewer.noteLabel.getText(), "Note: Only in one mode.");
    // The note starts where a fourth row would, at 27 * 4 = 108, and takes the table's width and
    // all the height that is left.
    EXPECT_EQ (viewer.noteLabel.getBounds(), juce::Rectangle<int> (0, 108, 250, 170 - 108));

    Circuit plain (3);
    netlist::NetlistViewer withoutNote (plain.list);
    EXPECT_FALSE (withoutNote.noteLabel.isVisible());
}

TEST (NetlistViewer, PaintsATableOnWhite)
{
    Circuit circuit (4);
    netlist::NetlistViewer viewer (circuit.list);
    const auto image = ferrox::test::paintIntoImage (viewer);
    ferrox::test::writeScreenshot (image, "netlist_viewer");

    // Table width 250: rule under each row, a middle line at 125 and the border at 250.
    EXPECT_EQ (image.getPixelAt (60, 27), juce::Colours::black);
    // The rule under the last of the four rows, with the heading counted as a fifth. The vertical
    // lines continue below it to y = 160, while the space between them stays white.
    EXPECT_EQ (image.getPixelAt (60, 27 * 5), juce::Colours::black);
    EXPECT_EQ (image.getPixelAt (125, 160), juce::Colours::black);
    EXPECT_EQ (image.getPixelAt (250, 160), juce::Colours::black);
    EXPECT_EQ (image.getPixelAt (60, 150), juce::Colours::white);
}

// Opening the window: nested question loops; needs no display.

TEST (NetlistWindow, FirstOpeningAsksAndRemembersTheAnswer)
{
    WarningSetting setting (false);
    ferrox::test::DummyProcessor processor;
    ferrox::test::OverlayEditor editor (processor);
    Circuit circuit (3);

    // Scheduled before the window is opened, because openNetlistWindow does not return until the
    // question is answered. The callback fires inside its nested loop and gives that answer.
    juce::Timer::callAfterDelay (60, [&editor]
                                 {
                                     EXPECT_TRUE (editor.overlay.isVisible());
                                     EXPECT_EQ (editor.overlay.titleLabel.getText(), "Warning");
                                     EXPECT_EQ (editor.overlay.messageLabel.getText().length(), 310);
                                     editor.overlay.yesButton.triggerClick();
                                 });
    // The last argument reports whether the owner of the quantities still exists. It is a function
    // rather than a flag because the answer can change while the question is open.
    auto window = netlist::openNetlistWindow (editor, circuit.list, [] { return true; });
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (setting.accepted());
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (window->getParentComponent(), &editor);
    EXPECT_EQ (window->getName(), "Circuit Netlist");
    EXPECT_FALSE (window->isResizable());
    EXPECT_EQ (window->getBounds().getCentre(), juce::Point<int> (500, 300));

    // Accepted once, it is not asked again.
    auto second = netlist::openNetlistWindow (editor, circuit.list, [] { return true; });
    EXPECT_NE (second, nullptr);
    EXPECT_FALSE (editor.overlay.isVisible());
}

TEST (NetlistWindow, DecliningShowsNothingAndAsksAgainNextTime)
{
    WarningSetting setting (false);
    ferrox::test::DummyProcessor processor;
    ferrox::test::OverlayEditor editor (processor);
    Circuit circuit (3);

    juce::Timer::callAfterDelay (60, [&editor] { editor.overlay.noButton.triggerClick(); });
    EXPECT_EQ (netlist::openNetlistWindow (editor, circuit.list, [] { return true; }), nullptr);
    // A refusal is not stored, which is why the next opening asks again.
    EXPECT_FALSE (setting.accepted());
    EXPECT_EQ (editor.getNumChildComponents(), 1); // only the overlay is left
}

TEST (NetlistWindow, EditorOrOwnerGoneDuringTheQuestionShowsNothing)
{
    WarningSetting setting (false);
    ferrox::test::DummyProcessor processor;
    Circuit circuit (3);

    // The editor closes while the question is open.
    auto editor = std::make_unique<ferrox::test::OverlayEditor> (processor);
    // Destroys the editor from inside the nested loop. The reference passed to openNetlistWindow
    // dangles from then on, so that function has to notice the loss before it touches the editor
    // again.
    juce::Timer::callAfterDelay (60, [&editor] { editor.reset(); });
    EXPECT_EQ (netlist::openNetlistWindow (*editor, circuit.list, [] { return true; }), nullptr);
    EXPECT_FALSE (setting.accepted());

    // The processor goes (a graph load) and the user still says yes.
    ferrox::test::OverlayEditor other (processor);
    auto ownerAlive = true;
    juce::Timer::callAfterDelay (60, [&]
                                 {
                                     // Only the report changes here; the circuit itself stays
                                     // alive. The owner is gone before the click, so the yes must
                                     // neither open a window nor be remembered.
                                     ownerAlive = false;
                                     other.overlay.yesButton.triggerClick();
                                 });
    EXPECT_EQ (netlist::openNetlistWindow (other, circuit.list, [&ownerAlive] { return ownerAlive; }), nullptr);
    EXPECT_FALSE (setting.accepted());
}

TEST (NetlistWindow, LargeWindowsStayInsideTheEditorsTopLeft)
{
    // Already accepted, so no question appears and no delayed answer is needed.
    WarningSetting setting (true);
    ferrox::test::DummyProcessor processor;
    ferrox::test::OverlayEditor editor (processor);
    editor.setSize (300, 200);
    // 20 quantities need two groups, which makes the viewer 670 by 459. Centred in an editor 300
    // wide it would start at x = (300 - 670) / 2 = -185, so the position has to be limited to 0 to
    // keep the window's top left corner within reach.
    Circuit circuit (20);

    auto window = netlist::openNetlistWindow (editor, circuit.list, [] { return true; });
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getPosition(), juce::Point<int> (0, 0));
}
