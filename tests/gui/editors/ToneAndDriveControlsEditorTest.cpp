/*
 * Builds the editors of three real processors held in a chain and checks which boxes and sliders
 * each one offers, so that a custom control stands in for its parameters instead of appearing
 * beside a plain one. The fixture template hands the processor to the chain and keeps a raw
 * pointer, from which it makes the editor. Each test passes a check on the knobs component, and
 * that check runs on two successive builds of the editor.
 */
#include "EditorTestFixture.h"

#include <thrum/processors/drive/WaveshapeComboBox.h>
#include <thrum/processors/drive/Waveshaper.h>
#include <thrum/processors/tone/AmpIRs.h>
#include <thrum/processors/tone/AmpIRsSelector.h>
#include <thrum/processors/tone/SVFModeControl.h>
#include <thrum/processors/tone/StateVariableFilter.h>

#include <core/gui/GuiTestHelpers.h>

namespace
{
/** A real processor in the graph whose editor is built, dropped and built again, as the board does. */
template <typename Processor>
struct CustomControlEditorTest : ferrox::test::EditorTest
{
    CustomControlEditorTest()
    {
        // The raw pointer must be taken before the move, which leaves owned empty.
        auto owned = std::make_unique<Processor> (&undoManager);
        processor = owned.get();
        chain.addProcessor (std::move (owned));
    }

    ProcessorEditor& rebuildEditor()
    {
        // The old editor goes first: plain assignment would construct the new one while the old
        // one still existed for the same processor.
        editor.reset();
        editor = std::make_unique<ProcessorEditor> (*processor, chain, hostContext);
        editor->setSize (270, 180);
        return *editor;
    }

    /** The names of the knobs and boxes, each built twice: the second build must make the same. */
    template <typename Check>
    void buildTwice (Check&& check)
    {
        for (int build = 0; build < 2; ++build)
        {
            auto& knobs = rebuildEditor().getKnobs();
            check (knobs);

            // A failed ASSERT inside check leaves only that lambda, so the painting and the second
            // build still run.
            const auto image = ferrox::test::paintIntoImage (*editor);
            EXPECT_EQ (image.getWidth(), 270);
        }
    }

    Processor* processor = nullptr;
    // As a member of the derived fixture it is destroyed before the inherited chain and host
    // context it was built with.
    std::unique_ptr<ProcessorEditor> editor;
};

// Keeps the container's order, so comparing the result checks the order of the controls as well as
// their names.
template <typename Components>
juce::StringArray namesOf (const Components& components)
{
    juce::StringArray names;
    for (auto* component : components)
        names.add (component->getName());
    return names;
}

using AmpIRsEditorTest = CustomControlEditorTest<AmpIRs>;
using WaveshaperEditorTest = CustomControlEditorTest<Waveshaper>;
using SVFEditorTest = CustomControlEditorTest<StateVariableFilter>;
} // namespace

TEST_F (AmpIRsEditorTest, TheSelectorIsTheOnlyBoxForTheIR)
{
    buildTwice ([] (KnobsComponent& knobs)
                {
                    // The size has to hold before element 0 is used below; with no box the later
                    // getText call would have nothing to act on.
                    ASSERT_EQ (knobs.getBoxes().size(), 1);
                    EXPECT_NE (dynamic_cast<AmpIRsSelector*> (knobs.getBoxes()[0]), nullptr);
                    EXPECT_EQ (namesOf (knobs.getBoxes()), juce::StringArray ({ "IR" }));
                    EXPECT_EQ (knobs.getBoxes()[0]->getText(), "Fender");
                    EXPECT_EQ (knobs.getSliders().size(), 2) << "mix and gain";
                });
}

TEST_F (WaveshaperEditorTest, TheGroupedBoxIsTheOnlyBoxForTheShape)
{
    buildTwice ([] (KnobsComponent& knobs)
                {
                    ASSERT_EQ (knobs.getBoxes().size(), 1);
                    EXPECT_NE (dynamic_cast<WaveshapeComboBox*> (knobs.getBoxes()[0]), nullptr);
                    EXPECT_EQ (namesOf (knobs.getBoxes()), juce::StringArray ({ "Shape" }));
                    EXPECT_EQ (knobs.getBoxes()[0]->getText(), "OJD");
                    EXPECT_EQ (knobs.getSliders().size(), 1) << "drive";
                });
}

TEST_F (SVFEditorTest, TheModeControlStandsForBothModeParameters)
{
    buildTwice ([] (KnobsComponent& knobs)
                {
                    EXPECT_EQ (knobs.getBoxes().size(), 0);
                    ASSERT_EQ (knobs.getSliders().size(), 3);
                    // The control counts as one slider although it holds both a knob and a box,
                    // which is why the box list is empty.
                    auto* control = dynamic_cast<ModeControl*> (knobs.getSliders().getLast());
                    ASSERT_NE (control, nullptr) << "after the standard knobs";
                    EXPECT_EQ (namesOf (knobs.getSliders()), juce::StringArray ({ "Freq.", "Q", "Mode" }));
                    EXPECT_TRUE (control->getKnob().isVisible());
                    EXPECT_FALSE (control->getBox().isVisible());
                });
}
