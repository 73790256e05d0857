/*
 * Checks a control that holds a combo box and a knob in the same place and shows the one that the
 * filter's "multi_mode" parameter selects. The tests get it from the processor, change parameters
 * directly, through undo or by loading a saved state, and then look at which child is visible and
 * what it says. Parameter changes reach the control at once, while undo steps and the raw values
 * the processor reads may need the message loop to run first. Layout and colours set on the
 * control have to reach both children.
 */
#include <thrum/processors/tone/SVFModeControl.h>
#include <thrum/processors/tone/StateVariableFilter.h>

#include <core/gui/HostContextTestHelpers.h>
#include <support/MessageLoop.h>

#include <gtest/gtest.h>

namespace
{
// Takes the value in the parameter's own units, such as 2 for the third mode, and maps it to the 0
// to 1 that the host call expects.
void setPlain (BaseProcessor& processor, const juce::String& id, float value)
{
    auto* param = processor.getVTS().getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

/** The SVF's mode control as the knob panel gets it. */
struct ModeControlTest : ::testing::Test, ferrox::test::ProviderFixture
{
    // The fixture's array keeps the control, so the reference holds until the fixture's
    // destructor.
    ModeControl& makeControl()
    {
        EXPECT_FALSE (svf.getCustomComponents (components, provider)) << "placed after the standard knobs";
        EXPECT_EQ (components.size(), 1);
        auto* control = dynamic_cast<ModeControl*> (components.getFirst());
        if (control == nullptr)
            throw std::runtime_error ("expected a ModeControl");
        return *control;
    }

    // Deletes the control while the filter whose parameters it shows still exists.
    ~ModeControlTest() override { components.clear(); }

    // Declared above the filter, which is given its address, so that it is built first and
    // destroyed last.
    juce::UndoManager undoManager;
    StateVariableFilter svf { &undoManager };
    juce::OwnedArray<juce::Component> components;
};
} // namespace

TEST_F (ModeControlTest, ShowsTheControlThatMultiModeSelectsAndSwitchesLive)
{
    auto& control = makeControl();
    // Two parameter IDs, "mode" and "multi_mode_type", each followed by "__".
    EXPECT_EQ (control.getName(), "mode__multi_mode_type__") << "the board leaves out both standard controls";
    EXPECT_EQ (control.getBox().getNumItems(), 3);
    EXPECT_EQ (control.getBox().getItemText (2), "BPF");

    // A new SVF has "multi_mode" on: the continuous knob shows.
    control.setVisible (true);
    EXPECT_EQ (control.getName(), "Mode");
    EXPECT_TRUE (control.getKnob().isVisible());
    EXPECT_FALSE (control.getBox().isVisible());

    setPlain (svf, "multi_mode", 0.0f);
    EXPECT_TRUE (control.getBox().isVisible());
    EXPECT_FALSE (control.getKnob().isVisible());

    // Undoing a toggle swaps the controls back. The parameter tree takes
    // changes (and their undo steps) on its timer.
    ASSERT_TRUE (ferrox::test::runMessageLoopUntil ([this] { return undoManager.canUndo(); }));
    // Drops the step recorded for the change above. From here on canUndo can only turn true for
    // the toggle, and undo can only take back the toggle.
    undoManager.clearUndoHistory();
    auto* multiMode = svf.getVTS().getParameter ("multi_mode");
    // Acts as a button would: a complete gesture on an attachment with an undo manager opens a
    // transaction of its own.
    juce::ParameterAttachment toggle (*multiMode, [] (float) {}, &undoManager);
    toggle.setValueAsCompleteGesture (1.0f);
    EXPECT_TRUE (control.getKnob().isVisible());
    ASSERT_TRUE (ferrox::test::runMessageLoopUntil ([this] { return undoManager.canUndo(); }));
    undoManager.undo();
    EXPECT_TRUE (control.getBox().isVisible());
    EXPECT_FALSE (control.getKnob().isVisible());
}

TEST_F (ModeControlTest, AnOldStateShowsTheBoxWithItsSavedChoice)
{
    StateVariableFilter saved;
    setPlain (saved, "mode", 1.0f);
    // A new filter has "multi_mode" on, yet a state loaded as version 1.0.1 has to come up with it
    // off and its "mode" kept, here 1 for HPF.
    svf.fromXML (saved.toXML().get(), ferrox::Version (1, 0, 1), false);

    auto& control = makeControl();
    control.setVisible (true);
    EXPECT_TRUE (control.getBox().isVisible());
    EXPECT_FALSE (control.getKnob().isVisible());
    EXPECT_EQ (control.getBox().getText(), "HPF");

    // The wheel steps through the modes.
    juce::MouseWheelDetails wheel {};
    // A negative delta moves down the list, by one item here: from HPF to BPF.
    wheel.deltaY = -0.3f;
    auto& box = control.getBox();
    box.mouseWheelMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                          &box, &box, juce::Time(), {}, juce::Time(), 1, false),
                        wheel);
    EXPECT_EQ (box.getText(), "BPF");

    // The box and the parameter follow each other.
    EXPECT_TRUE (ferrox::test::runMessageLoopUntil ([this] { return svf.getVTS().getRawParameterValue ("mode")->load() == 2.0f; }));
    setPlain (svf, "mode", 0.0f);
    // Item IDs are the mode plus one, so mode 0 is ID 1, just as BPF is mode 2 and ID 3.
    EXPECT_EQ (control.getBox().getSelectedId(), 1);
}

TEST_F (ModeControlTest, TheBoxTakesTheUpperPartAndTheKnobTheWhole)
{
    auto& control = makeControl();
    control.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 80, 20);
    control.setBounds (0, 0, 90, 100);
    EXPECT_EQ (control.getBox().getBounds(), juce::Rectangle<int> (0, 0, 90, 40));
    EXPECT_EQ (control.getKnob().getBounds(), juce::Rectangle<int> (0, 0, 90, 100));
    EXPECT_EQ (control.getKnob().getTextBoxPosition(), juce::Slider::TextBoxBelow);
    EXPECT_EQ (control.getKnob().getTextBoxWidth(), 80);

    control.setSize (90, 57);
    // The box takes 40 % of the height, rounded: 100 gives 40, and 57 gives 22.8 and so 23, where
    // cutting off would give 22.
    EXPECT_EQ (control.getBox().getHeight(), 23);

    control.setColour (juce::Slider::textBoxTextColourId, juce::Colours::orange);
    // A combo box has no slider text colour, so the control passes that colour on as the box's
    // arrow colour.
    EXPECT_EQ (control.getBox().findColour (juce::ComboBox::arrowColourId), juce::Colours::orange);
    EXPECT_EQ (control.getKnob().findColour (juce::Slider::textBoxTextColourId), juce::Colours::orange);
}
