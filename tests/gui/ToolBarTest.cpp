/*
 * Drives the tool bar over a real plugin instance and checks the layout and colours of its
 * children, the undo and redo buttons, and the strip of global parameter controls. Clicks and
 * changes of the undo history take effect through the message loop, so the tests poll for the
 * result and do not read it at once. Tests that depend on the history first let pending work run
 * and then clear it, so that their own edit is the one that gets undone.
 */
#include <thrum/plugin/ThrumPlugin.h>
#include <thrum/gui/ToolBar.h>

#include <support/MessageLoop.h>

#include <gtest/gtest.h>

namespace
{
using Rect = juce::Rectangle<int>;

/** A stand-in for the editor window, which the host-context provider needs. */
struct BareEditor : juce::AudioProcessorEditor
{
    explicit BareEditor (juce::AudioProcessor& owner) : juce::AudioProcessorEditor (owner) {}
};

/** An undoable step that only counts, for driving the undo history directly. */
struct CountingAction : juce::UndoableAction
{
    explicit CountingAction (int& counterToUse) : counter (counterToUse) {}
    // The undo manager calls perform when the action is handed over and again on redo, so the
    // counter is 1 after either and 0 after an undo. Returning false would tell the manager that
    // the action failed, and it would not be kept.
    bool perform() override { ++counter; return true; }
    bool undo() override { --counter; return true; }
    // A reference, because the undo manager owns the action while the test reads the count from
    // its own variable. That variable must live as long as the action can still be performed or
    // undone.
    int& counter;
};

/** A mouse drag to the right on a component, as a user's gesture. */
void dragHorizontally (juce::Component& component, float distance)
{
    const auto start = component.getLocalBounds().getCentre().toFloat();
    // The press position stays at the centre in each event, so the component sees the offset from
    // one mouse-down grow: 50 and then 100 for a distance of 100.
    auto event = [&component, start] (juce::Point<float> position, juce::ModifierKeys mods, bool dragged)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, &component, &component, now, start, now, 1, dragged);
    };
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    const auto end = start.translated (distance, 0.0f);
    component.mouseDown (event (start, left, false));
    component.mouseDrag (event (start.translated (distance * 0.5f, 0.0f), left, true));
    component.mouseDrag (event (end, left, true));
    component.mouseUp (event (end, juce::ModifierKeys(), true));
}

class ToolBarTest : public ::testing::Test
{
protected:
    // The order of these members matters: the editor is built from the plugin, the host context
    // from both, and the bar from plugin and context. Destruction runs in reverse, so the bar goes
    // first.
    Thrum plugin;
    BareEditor editor { plugin };
    ferrox::HostContextProvider hostContext { plugin, editor };
    ToolBar toolBar { plugin, hostContext };

    // Converts the normalised 0 to 1 value back to the parameter's own range. The id must name an
    // existing parameter, since the pointer is used without a check.
    float gainDB (const char* id) { return plugin.paramTree.getParameter (id)->convertFrom0to1 (plugin.paramTree.getParameter (id)->getValue()); }
    // The condition is never true, so the loop runs for the whole limit of 600 and delayed
    // messages and timers get their turn.
    static void settleTree() { ferrox::test::runMessageLoopUntil ([] { return false; }, 600); }
};
} // namespace

TEST_F (ToolBarTest, PlacesItsFiveChildrenAlongTheBar)
{
    // The first four children follow each other with gaps of 3: 4 + 70 + 3 = 77, 77 + 600 + 3 =
    // 680, 680 + 236 + 3 = 919. Those lower than the bar are centred in it, as the 30 high presets
    // component at y = 5.
    toolBar.setSize (1000, 40);
    EXPECT_EQ (toolBar.getUndoRedo().getBounds(), Rect (4, 0, 70, 40));
    EXPECT_EQ (toolBar.getGlobalParamControls().getBounds(), Rect (77, 0, 600, 40));
    EXPECT_EQ (toolBar.getPresetsComp().getBounds(), Rect (680, 5, 236, 30));
    EXPECT_EQ (toolBar.getCPUMeter().getBounds(), Rect (919, 6, 34, 28));
    EXPECT_EQ (toolBar.getSettingsButton().getBounds(), Rect (960, 4, 32, 32));

    // Children in their order of addition, all visible. (The preset menu's
    // two hidden windows float over the top-level component, here the bar.)
    const juce::Component* expectedOrder[] = { &toolBar.getUndoRedo(), &toolBar.getGlobalParamControls(), &toolBar.getSettingsButton(),
                                               &toolBar.getCPUMeter(), &toolBar.getPresetsComp() };
    // Only a lower bound, because the preset menu's windows can be children of the bar too.
    ASSERT_GE (toolBar.getNumChildComponents(), 5);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (toolBar.getChildComponent (i), expectedOrder[i]) << i;
        EXPECT_TRUE (expectedOrder[i]->isVisible()) << i;
    }
}

TEST_F (ToolBarTest, RoundsHalvesToEvenAndNeverGoesNegative)
{
    toolBar.setSize (1000, 30);
    // The pair is 1.75 times as wide as the bar is high. Height 30 gives exactly 52.5, and the tie
    // goes to the even 52, where rounding halves up would give 53.
    EXPECT_EQ (toolBar.getUndoRedo().getWidth(), 52); // nearest (52.5)

    // Bars this narrow have no room for the children, so each of the five must get width 0.
    for (const auto width : { 0, 3, 7 })
    {
        toolBar.setSize (width, 40);
        // The casts give the braced list one element type, as a type cannot be deduced from
        // pointers to different classes.
        for (auto* child : { (juce::Component*) &toolBar.getUndoRedo(), (juce::Component*) &toolBar.getGlobalParamControls(),
                             (juce::Component*) &toolBar.getSettingsButton(), (juce::Component*) &toolBar.getCPUMeter(),
                             (juce::Component*) &toolBar.getPresetsComp() })
        {
            EXPECT_EQ (child->getWidth(), 0) << width;
            EXPECT_GE (child->getHeight(), 0) << width;
        }
    }
}

TEST_F (ToolBarTest, ColoursItsChildren)
{
    auto& meter = toolBar.getCPUMeter();
    EXPECT_EQ (meter.findColour (juce::ProgressBar::backgroundColourId), juce::Colour (0xFF000000));
    EXPECT_EQ (meter.findColour (juce::ProgressBar::foregroundColourId), juce::Colour (0x90C8D02C));
    EXPECT_EQ (toolBar.getPresetsComp().findColour (ferrox::PresetsComp::textHighlightColourId), juce::Colour (0xFFD0592C));

    toolBar.setSize (200, 40);
    // The image starts fully transparent, so the alpha read back is that of the bar's own fill.
    juce::Image image (juce::Image::ARGB, 200, 40, true);
    {
        juce::Graphics g (image);
        toolBar.paint (g);
    }
    EXPECT_EQ (image.getPixelAt (100, 20).getAlpha(), 0x3A);
}

TEST_F (ToolBarTest, UndoRedoButtonsAreSquaresInTheirHalves)
{
    auto& pair = toolBar.getUndoRedo();
    // Each half is 35 wide. Margins of 10 outside and 5 towards the middle leave 20, the same as
    // the height of 40 less 10 above and below. In the pair of width 10 a half is only 5, less
    // than the margins, so the buttons shrink to 0.
    pair.setBounds (0, 0, 70, 40);
    EXPECT_EQ (pair.getUndoButton().getBounds(), Rect (10, 10, 20, 20));
    EXPECT_EQ (pair.getRedoButton().getBounds(), Rect (40, 10, 20, 20));
    EXPECT_EQ (pair.getUndoButton().getName(), "Undo");
    EXPECT_EQ (pair.getRedoButton().getName(), "Redo");

    pair.setBounds (0, 0, 10, 40);
    EXPECT_EQ (pair.getUndoButton().getWidth(), 0);
    EXPECT_EQ (pair.getRedoButton().getWidth(), 0);
}

TEST_F (ToolBarTest, UndoRedoButtonsFollowTheHistory)
{
    auto& um = plugin.getUndoManager();
    auto& undoButton = toolBar.getUndoRedo().getUndoButton();
    auto& redoButton = toolBar.getUndoRedo().getRedoButton();
    settleTree();
    um.clearUndoHistory();
    // The undo manager announces its changes asynchronously, so the buttons catch up only when the
    // message loop runs.
    ASSERT_TRUE (ferrox::test::runMessageLoopUntil ([&] { return ! undoButton.isEnabled(); }));
    EXPECT_FALSE (redoButton.isEnabled());

    int counter = 0;
    // A new transaction keeps the action apart from earlier edits, so one undo reverts just this
    // step. perform also takes ownership of the action and runs it at once, which leaves the
    // counter at 1.
    um.beginNewTransaction();
    um.perform (new CountingAction (counter));
    ASSERT_TRUE (ferrox::test::runMessageLoopUntil ([&] { return undoButton.isEnabled(); }));
    EXPECT_FALSE (redoButton.isEnabled());

    undoButton.triggerClick();
    ASSERT_TRUE (ferrox::test::runMessageLoopUntil ([&] { return counter == 0; }));
    EXPECT_FALSE (undoButton.isEnabled());
    EXPECT_TRUE (redoButton.isEnabled());

    redoButton.triggerClick();
    ASSERT_TRUE (ferrox::test::runMessageLoopUntil ([&] { return counter == 1; }));
    EXPECT_TRUE (undoButton.isEnabled());
    EXPECT_FALSE (redoButton.isEnabled());

    undoButton.triggerClick();
    ASSERT_TRUE (ferrox::test::runMessageLoopUntil ([&] { return redoButton.isEnabled(); }));
    // A step is now waiting to be redone. Performing a new action discards it, so redo must switch
    // off while undo stays available.
    um.beginNewTransaction();
    um.perform (new CountingAction (counter));
    EXPECT_TRUE (ferrox::test::runMessageLoopUntil ([&] { return ! redoButton.isEnabled(); }));
    EXPECT_TRUE (undoButton.isEnabled());
}

TEST_F (ToolBarTest, StripCutsFiveEqualSlots)
{
    auto& strip = toolBar.getGlobalParamControls();
    // Each slot is 120 wide. The box is inset by 3 on either side, giving 114, and the other
    // controls by 2, giving 116; the third slider thus starts at 3 * 120 + 2 = 362.
    strip.setBounds (0, 0, 600, 40);

    ASSERT_EQ (strip.getBoxes().size(), 1);
    ASSERT_EQ (strip.getSliders().size(), 3);
    EXPECT_EQ (strip.getBoxes()[0]->getBounds(), Rect (3, 5, 114, 30));
    const int sliderX[] = { 122, 242, 362 };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (strip.getSliders()[i]->getBounds(), Rect (sliderX[i], 3, 116, 34)) << i;
    EXPECT_EQ (strip.getOversamplingMenu().getBounds(), Rect (482, 5, 116, 30));
}

TEST_F (ToolBarTest, StripControlsShowTheirParameters)
{
    auto& strip = toolBar.getGlobalParamControls();
    auto* box = strip.getBoxes()[0];
    EXPECT_EQ (box->getName(), "Mode");
    EXPECT_EQ (box->getNumItems(), 4);
    const juce::StringArray modes { "Mono", "Stereo", "Left", "Right" };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (box->getItemText (i), modes[i]);
        // Ids are the index plus one, because a combo box uses id 0 for no selection.
        EXPECT_EQ (box->getItemId (i), i + 1);
    }
    EXPECT_EQ (box->findColour (juce::ComboBox::textColourId), juce::Colour (0xFF0EDED4));
    EXPECT_EQ (box->findColour (juce::ComboBox::outlineColourId), juce::Colours::white);
    EXPECT_EQ (box->findColour (juce::ComboBox::backgroundColourId), juce::Colour (0x00000000));

    const char* labels[] = { "Input", "Output", "Dry/Wet" };
    for (int i = 0; i < 3; ++i)
    {
        auto* slider = strip.getSliders()[i];
        EXPECT_EQ (slider->getName(), labels[i]);
        EXPECT_EQ (slider->findColour (juce::Slider::textBoxTextColourId), juce::Colour (0xFF0EDED4));
        EXPECT_EQ (slider->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    }

    // The box follows the parameter both ways.
    plugin.paramTree.getParameter ("mono_mode")->setValueNotifyingHost (plugin.paramTree.getParameter ("mono_mode")->convertTo0to1 (2.0f));
    // Parameter value 2 is the third mode, \"Left\", which the box shows as id 3. In the other
    // direction id 2 writes the value 1.
    EXPECT_TRUE (ferrox::test::runMessageLoopUntil ([box] { return box->getSelectedId() == 3; }));
    // The synchronous notification updates the parameter within this call, so the next line can
    // read it without running the message loop.
    box->setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ ((int) plugin.paramTree.getParameter ("mono_mode")->convertFrom0to1 (plugin.paramTree.getParameter ("mono_mode")->getValue()), 1);

    auto& osMenu = strip.getOversamplingMenu();
    EXPECT_EQ (osMenu.findColour (juce::ComboBox::textColourId), juce::Colour (0xFF0EDED4));
    EXPECT_EQ (osMenu.findColour (GlobalParamControls::OversamplingMenu::accentColourId), juce::Colour (0xFFEAA92C));
}

TEST_F (ToolBarTest, AnInputGainGestureCanBeUndone)
{
    auto& um = plugin.getUndoManager();
    settleTree();
    um.clearUndoHistory();
    const auto before = gainDB ("in_gain");

    auto* input = toolBar.getGlobalParamControls().getSliders()[0];
    // The bar is never given a size in this test, so the slider needs its own bounds before the
    // drag can start from its centre.
    input->setBounds (0, 0, 100, 30);
    dragHorizontally (*input, 100.0f);
    // Only the direction and a clear change of more than 1 are checked, since the exact gain
    // depends on the slider's drag sensitivity.
    EXPECT_GT (gainDB ("in_gain"), before + 1.0f);

    ASSERT_TRUE (ferrox::test::runMessageLoopUntil ([&] { return um.canUndo(); }));
    toolBar.getUndoRedo().getUndoButton().triggerClick();
    EXPECT_TRUE (ferrox::test::runMessageLoopUntil ([&] { return std::abs (gainDB ("in_gain") - before) < 0.01f; }));
    // The undo must reach the slider as well as the parameter, so both are compared with the value
    // from before the drag.
    EXPECT_NEAR (input->getValue(), before, 0.01);
}
