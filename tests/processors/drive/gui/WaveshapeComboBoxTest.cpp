/*
 * Drives a combo box and the shape parameter behind it from three sides: the parameter, the box
 * and the undo manager. The fixture gives the processor an undo manager and takes the box from its
 * custom components. Menu ids are the shape index plus one throughout, so id 41 is shape 40. Undo
 * steps are recorded by a timer, so a test must run the message loop between a change and its
 * undo.
 */
#include <thrum/processors/drive/WaveshapeComboBox.h>
#include <thrum/processors/drive/Waveshaper.h>
#include <thrum/processors/drive/WaveshaperShapes.h>

#include <core/gui/HostContextTestHelpers.h>
#include <support/MessageLoop.h>

#include <gtest/gtest.h>

#include <set>

namespace
{
/** Counts the changes of one parameter. */
struct ChangeCounter : juce::AudioProcessorParameter::Listener
{
    // The counter is a local of a test body and the parameter belongs to the fixture, so the
    // parameter is still there when the destructor unregisters.
    explicit ChangeCounter (juce::AudioProcessorParameter& p) : param (p) { param.addListener (this); }
    ~ChangeCounter() override { param.removeListener (this); }

    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool) override {}

    juce::AudioProcessorParameter& param;
    int changes = 0;
};

/** The Waveshaper's box as the knob panel gets it. */
struct WaveshapeComboBoxTest : ::testing::Test, ferrox::test::ProviderFixture
{
    WaveshapeComboBoxTest()
    {
        EXPECT_FALSE (waveshaper.getCustomComponents (components, provider)) << "placed after the standard controls";
        EXPECT_EQ (components.size(), 1);
        box = dynamic_cast<WaveshapeComboBox*> (components.getFirst());
        if (box == nullptr)
            throw std::runtime_error ("expected a WaveshapeComboBox");
    }

    ~WaveshapeComboBoxTest() override { components.clear(); }

    void setShape (int index) { shapeParam->setValueNotifyingHost (shapeParam->convertTo0to1 ((float) index)); }
    [[nodiscard]] int shape() { return (int) waveshaper.getVTS().getRawParameterValue ("shape")->load(); }

    /** Waits for the parameter tree's timer to record the changes made so far as undo steps. */
    void waitForUndoStep()
    {
        ASSERT_TRUE (ferrox::test::runMessageLoopUntil ([this] { return undoManager.canUndo(); }));
    }

    // Declared before the processor that takes its address, so it is built earlier and destroyed
    // later.
    juce::UndoManager undoManager;
    Waveshaper waveshaper { &undoManager };
    juce::RangedAudioParameter* shapeParam = waveshaper.getVTS().getParameter ("shape");
    juce::OwnedArray<juce::Component> components;
    WaveshapeComboBox* box = nullptr;
};
} // namespace

TEST_F (WaveshapeComboBoxTest, GroupsEveryShapeOnceInSubMenusByName)
{
    juce::StringArray subMenus;
    std::set<int> seen;
    // The iterator doesn't descend into sub-menus by default, hence the second one inside.
    for (juce::PopupMenu::MenuItemIterator top (*box->getRootMenu()); top.next();)
    {
        const auto& group = top.getItem();
        ASSERT_NE (group.subMenu, nullptr) << group.text;
        subMenus.add (group.text);
        for (juce::PopupMenu::MenuItemIterator items (*group.subMenu); items.next();)
        {
            const auto& item = items.getItem();
            // A combo box reserves id 0 for no selection, so shape 0 has id 1.
            const auto shapeIndex = item.itemID - 1;
            ASSERT_TRUE (juce::isPositiveAndBelow (shapeIndex, ferrox::drive::numShapes)) << item.text;
            EXPECT_EQ (item.text, ferrox::drive::shapeNames[shapeIndex]);
            EXPECT_TRUE (seen.insert (shapeIndex).second) << item.text << " listed twice";
            EXPECT_EQ (item.isTicked, shapeIndex == 40) << item.text;
        }
    }
    EXPECT_EQ (subMenus, juce::StringArray ({ "Effect", "Fuzz", "Harmonic", "Rectifiers", "Saturator", "Trigonometric", "Wavefolder" }));
    // The indices seen are in range and distinct, so this count proves that no shape is missing.
    EXPECT_EQ ((int) seen.size(), ferrox::drive::numShapes);

    const auto& fuzz = WaveshapeComboBox::getShapeGroups().at ("Fuzz");
    // Order matters here and isn't index order: 24 follows 26.
    EXPECT_EQ (fuzz, (std::vector<int> { 23, 25, 26, 24, 27 }));

    // The current shape ("OJD") is selected; the name hands "shape" to the box until it is shown.
    EXPECT_EQ (box->getSelectedId(), 41);
    EXPECT_EQ (box->getText(), "OJD");
    EXPECT_EQ (box->getName(), "shape__box");
    box->setVisible (true);
    EXPECT_EQ (box->getName(), "Shape");
}

TEST_F (WaveshapeComboBoxTest, FollowsTheParameterWithoutChangingItAgain)
{
    ChangeCounter counter (*shapeParam);
    setShape (13);
    EXPECT_EQ (box->getSelectedId(), 14);
    EXPECT_EQ (box->getText(), "Single Fold");
    // A box that wrote the value back would make this 2.
    EXPECT_EQ (counter.changes, 1);
    EXPECT_EQ (shape(), 13);

    // An undo of a change made elsewhere moves the box back the same way.
    waitForUndoStep();
    undoManager.undo();
    EXPECT_EQ (shape(), 40);
    EXPECT_EQ (box->getSelectedId(), 41);
    EXPECT_EQ (counter.changes, 2);
}

TEST_F (WaveshapeComboBoxTest, AChoiceIsOneUndoStepAndReChoosingIsNone)
{
    ChangeCounter counter (*shapeParam);

    box->setSelectedId (41, juce::sendNotificationSync);
    // Finding no undo step means something only once the timer has had time to record one.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
    EXPECT_EQ (counter.changes, 0);
    EXPECT_FALSE (undoManager.canUndo());

    box->setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (shape(), 3);
    EXPECT_EQ (counter.changes, 1) << "the parameter's callback finds the box already showing it";
    // The first choice must be recorded before the second is made, or the timer could see just the
    // move from 40 to 23 and shape 3 would be lost as a step.
    waitForUndoStep();

    box->setSelectedId (24, juce::sendNotificationSync);
    EXPECT_EQ (shape(), 23);
    // canUndo is already true from the first choice and can't tell when the second is recorded. A
    // transaction just begun counts 0 actions, so a count above 0 does.
    ASSERT_TRUE (ferrox::test::runMessageLoopUntil ([this] { return undoManager.getNumActionsInCurrentTransaction() > 0; }));

    // Undo walks back one choice at a time, 23 to 3 and 3 to 40, and then nothing is left, since
    // choosing id 41 again added no step.
    undoManager.undo();
    EXPECT_EQ (shape(), 3);
    EXPECT_EQ (box->getText(), "Sine");
    undoManager.undo();
    EXPECT_EQ (shape(), 40);
    EXPECT_EQ (box->getSelectedId(), 41);
    EXPECT_FALSE (undoManager.canUndo());
}
