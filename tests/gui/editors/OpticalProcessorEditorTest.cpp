#include "EditorTestFixture.h"

#include <thrum/processors/common/OptoLNF.h>
#include <thrum/processors/modulation/OptoPhase.h>
#include <thrum/processors/drive/PandoraDrive.h>
#include <thrum/processors/other/OptoComp.h>

using ferrox::test::EditorTest;

/** The optical compressor's editor: its knobs in the optical look and power colour, its mode only in the popup menu. */
TEST_F (EditorTest, OpticalCompressorKnobsAreOptoSliders)
{
    auto owned = std::make_unique<Opto_Comp> (&undoManager);
    auto* processor = owned.get();
    chain.addProcessor (std::move (owned));
    ProcessorEditor editor (*processor, chain, hostContext);
    editor.setSize (270, 180);

    auto& knobs = editor.getKnobs();
    EXPECT_EQ (knobs.getBoxes().size(), 0) << "\"mode\" lives in the popup menu";
    ASSERT_EQ (knobs.getSliders().size(), 5);
    for (auto* slider : knobs.getSliders())
    {
        EXPECT_NE (dynamic_cast<OptoSlider*> (slider), nullptr) << slider->getName();
        EXPECT_EQ (slider->findColour (juce::Slider::thumbColourId), juce::Colour (0xFFE71285));
    }
}

/** The optical phaser's editor: four optical knobs in its power colour, the stage count in a box, "stereo" only in the popup menu. */
TEST_F (EditorTest, OpticalPhaserKnobsAreOptoSliders)
{
    auto owned = std::make_unique<Opto_Phase> (&undoManager);
    auto* processor = owned.get();
    chain.addProcessor (std::move (owned));
    ProcessorEditor editor (*processor, chain, hostContext);
    editor.setSize (270, 180);

    auto& knobs = editor.getKnobs();
    ASSERT_EQ (knobs.getBoxes().size(), 1);
    ASSERT_EQ (knobs.getSliders().size(), 4);
    for (auto* slider : knobs.getSliders())
    {
        EXPECT_NE (dynamic_cast<OptoSlider*> (slider), nullptr) << slider->getName();
        EXPECT_EQ (slider->findColour (juce::Slider::thumbColourId), juce::Colour (0xFF32CD32));
    }
}

/** The opto-coupled drive's editor: its own drive knob in place of the board's, named "Drive" once shown; "forbidden" only in the popup menu. */
TEST_F (EditorTest, OpticalDriveShowsItsOwnDriveKnob)
{
    auto owned = std::make_unique<Pandora_Drive> (&undoManager);
    auto* processor = owned.get();
    chain.addProcessor (std::move (owned));
    ProcessorEditor editor (*processor, chain, hostContext);
    editor.setSize (270, 180);

    auto& knobs = editor.getKnobs();
    EXPECT_EQ (knobs.getButtons().size(), 0) << "\"forbidden\" lives in the popup menu";
    juce::StringArray names;
    for (auto* slider : knobs.getSliders())
        names.add (slider->getName());
    ASSERT_EQ (names, (juce::StringArray { "Gain", "Speed", "Low Cut", "Drive" })) << "its drive knob joins the board's, last";

    auto* driveKnob = dynamic_cast<OptoSlider*> (knobs.getSliders().getLast());
    ASSERT_NE (driveKnob, nullptr);
    EXPECT_TRUE (driveKnob->getComponentID().isEmpty()) << "the processor's own, not one the board made";
    EXPECT_TRUE (driveKnob->isVisible());
    EXPECT_TRUE (driveKnob->isEnabled());

    auto* forbidden = processor->getVTS().getParameter ("forbidden");
    forbidden->setValueNotifyingHost (1.0f);
    EXPECT_FALSE (driveKnob->isEnabled());
    forbidden->setValueNotifyingHost (0.0f);
    EXPECT_TRUE (driveKnob->isEnabled());
}
