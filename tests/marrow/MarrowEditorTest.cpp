/*
 * Drives the plug-in's editor as a host and a user would, and reads the outcome from the
 * processor's public state and the editor's controls. The fixture points the processor at a
 * temporary model folder; opening the editor scans that folder, fills the combo box and loads a
 * model. Files and the remembered model therefore have to be in place before openEditor(), and
 * settle() has to run where a change arrives through the message loop. The last two tests check
 * the film-strip knob drawing without an editor.
 */
#include <marrow/MarrowAudioProcessorEditor.h>

#include "marrow/support/TestModels.h"
#include "support/MessageLoop.h"

#include <MarrowData.h>

#include <gtest/gtest.h>

#include <thread>

namespace
{
/** A processor, a model folder and the editor, all on the message thread. */
class MarrowEditorTest : public ::testing::Test
{
protected:
    // Rate and block size are set before prepareToPlay, the order a host keeps, because
    // prepareToPlay by itself does not store them in the JUCE base class. The folder must be set
    // before an editor opens, since opening scans it.
    MarrowEditorTest()
    {
        folder.createDirectory();
        processor.setRateAndBufferSizeDetails (48000.0, 512);
        processor.prepareToPlay (48000.0, 512);
        processor.modelFolder = folder;
    }

    ~MarrowEditorTest() override
    {
        // The editor goes first, while the processor, the folder and the errors list are still
        // there. Left to member order, errors would be destroyed before the editor whose callback
        // writes to it.
        editor.reset();
        folder.deleteRecursively();
    }

    juce::File writeModel (const juce::String& name, const marrow::test::ModelSpec& spec = marrow::test::ModelSpec()) const
    {
        return writeJson (name, marrow::test::toDocument (spec));
    }

    // Takes any document, so headers that a ModelSpec cannot express can be written as well.
    juce::File writeJson (const juce::String& name, const nlohmann::json& document) const
    {
        const auto file = folder.getChildFile (name);
        marrow::test::writeDocument (document, file.getFullPathName().toStdString());
        return file;
    }

    // Call it once per test: while an editor is active, createEditorIfNeeded hands back that same
    // object, which the unique_ptr already owns.
    MarrowAudioProcessorEditor& openEditor()
    {
        // As a host opens it: the processor knows its active editor.
        editor.reset (dynamic_cast<MarrowAudioProcessorEditor*> (processor.createEditorIfNeeded()));
        // Takes the place of a message to the user and collects the reports. It is set after
        // construction, so a report made while the editor is being built does not reach errors.
        editor->onModelLoadError = [this] (const juce::String& title, const juce::String& message)
        {
            errors.add (title + ": " + message);
        };
        return *editor;
    }

    /** Lets the combo box's pending change notification arrive. */
    static void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil (30); }

    // Also checks the ids: item i must have id i + 1, because JUCE keeps id 0 for "nothing
    // selected".
    juce::StringArray listedNames() const
    {
        juce::StringArray names;
        auto& box = editor->getModelSelect();
        for (int i = 0; i < box.getNumItems(); ++i)
        {
            EXPECT_EQ (box.getItemId (i), i + 1);
            names.add (box.getItemText (i));
        }
        return names;
    }

    juce::File folder { juce::File::createTempFile ("marrow-editor") };
    MarrowAudioProcessor processor;
    std::unique_ptr<MarrowAudioProcessorEditor> editor;
    juce::StringArray errors;
};

// A valid default document with one header field replaced or added, so a file is turned down for
// that field alone.
nlohmann::json withHeader (const char* key, nlohmann::json value)
{
    auto document = marrow::test::toDocument (marrow::test::ModelSpec());
    document["model_data"][key] = std::move (value);
    return document;
}
} // namespace

TEST_F (MarrowEditorTest, LaysOutItsControls)
{
    auto& e = openEditor();
    EXPECT_EQ (e.getWidth(), 500);
    EXPECT_EQ (e.getHeight(), 650);

    EXPECT_EQ (e.getModelSelect().getBounds(), juce::Rectangle<int> (52, 11, 400, 28));
    EXPECT_EQ (e.getLoadButton().getBounds(), juce::Rectangle<int> (186, 48, 120, 24));
    EXPECT_EQ (e.getBassKnob().getBounds(), juce::Rectangle<int> (113, 131, 62, 62));
    EXPECT_EQ (e.getMidKnob().getBounds(), juce::Rectangle<int> (227, 131, 62, 62));
    EXPECT_EQ (e.getTrebleKnob().getBounds(), juce::Rectangle<int> (340, 131, 62, 62));
    EXPECT_EQ (e.getLevelKnob().getBounds(), juce::Rectangle<int> (340, 225, 62, 62));
    EXPECT_EQ (e.getCabOnButton().getBounds(), juce::Rectangle<int> (115, 233, 53, 39));
    EXPECT_EQ (e.getDriveKnob().getBounds(), juce::Rectangle<int> (168, 242, 190, 190));
    EXPECT_EQ (e.getVersionLabel().getBounds(), juce::Rectangle<int> (462, 632, 60, 10));

    EXPECT_EQ (e.getLoadButton().getButtonText(), "LOAD MODEL");
    EXPECT_EQ (e.getVersionLabel().getText(), "v1.2");
    EXPECT_EQ (e.getVersionLabel().findColour (juce::Label::textColourId), juce::Colours::white);

    // Children in the order that decides which lies on top.
    const juce::Component* expectedOrder[] = { &e.getLoadButton(), &e.getModelSelect(), &e.getCabOnButton(), &e.getDriveKnob(),
                                               &e.getLevelKnob(), &e.getBassKnob(), &e.getMidKnob(), &e.getTrebleKnob(),
                                               &e.getVersionLabel() };
    // Later children lie in front. The level knob (x from 340, y from 225) overlaps the drive knob
    // (x up to 358, y from 242), so it has to come later to stay visible and clickable there. The
    // count is checked first, since the loop would not notice a tenth child.
    ASSERT_EQ (e.getNumChildComponents(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (e.getChildComponent (i), expectedOrder[i]) << i;
}

TEST_F (MarrowEditorTest, KnobsFollowTheirParametersAndResetOnDoubleClick)
{
    auto& e = openEditor();
    // One row per knob. The id finds the parameter and also names the knob in a failure message.
    struct Knob
    {
        juce::Slider& slider;
        const char* id;
        double reset, minimum, maximum;
    };
    const Knob knobs[] = { { e.getDriveKnob(), "drive", 0.5, 0.0, 1.0 },   { e.getLevelKnob(), "level", 0.5, 0.0, 1.0 },
                           { e.getBassKnob(), "bass", 0.0, -8.0, 8.0 },    { e.getMidKnob(), "mid", 0.0, -8.0, 8.0 },
                           { e.getTrebleKnob(), "treble", 0.0, -8.0, 8.0 } };
    for (const auto& k : knobs)
    {
        EXPECT_EQ (k.slider.getSliderStyle(), juce::Slider::RotaryVerticalDrag) << k.id;
        EXPECT_EQ (k.slider.getTextBoxPosition(), juce::Slider::NoTextBox) << k.id;
        EXPECT_TRUE (k.slider.isDoubleClickReturnEnabled()) << k.id;
        EXPECT_EQ (k.slider.getDoubleClickReturnValue(), k.reset) << k.id;
        EXPECT_EQ (k.slider.getMinimum(), k.minimum) << k.id;
        EXPECT_EQ (k.slider.getMaximum(), k.maximum) << k.id;
        EXPECT_NEAR (k.slider.getInterval(), 0.01, 1.0e-7) << k.id;

        // A value away from the default, 0.75 for drive and 0.25 for bass, so a knob without a
        // connection to its parameter is noticed. The synchronous notification means the parameter
        // has changed by the next line, and it is read in its own units, not scaled to 0..1.
        k.slider.setValue (k.reset + 0.25, juce::sendNotificationSync);
        EXPECT_NEAR (processor.parameterState.getRawParameterValue (k.id)->load(), k.reset + 0.25, 1.0e-6) << k.id;
    }
}

TEST_F (MarrowEditorTest, ListsOnlyLstmModelsOfFortyUnits)
{
    // Of the files below only three may be listed. "lstm" in lower case is turned down, so the
    // comparison minds the case, and "40" as text does not count as the number 40. A folder named
    // like a model is no model either.
    writeModel ("Alpha.json");
    writeJson ("lower case.json", withHeader ("unit_type", "lstm"));
    writeJson ("gru.json", withHeader ("unit_type", "GRU"));
    writeJson ("small.json", withHeader ("hidden_size", 24));
    writeJson ("hidden text.json", withHeader ("hidden_size", "40"));
    writeJson ("unit number.json", withHeader ("unit_type", 7));
    auto noUnit = marrow::test::toDocument (marrow::test::ModelSpec());
    noUnit["model_data"].erase ("unit_type");
    writeJson ("no unit.json", noUnit);
    folder.getChildFile ("broken.json").replaceWithText ("{ \"model_data\": ");
    folder.getChildFile ("notes.txt").replaceWithText ("not a model");
    folder.getChildFile ("sub.json").createDirectory();
    // The scan looks at unit type and hidden size, not at the number of inputs, so this file is
    // listed although it cannot be loaded.
    writeModel ("three inputs.json", marrow::test::ModelSpec (3));
    // Only the last extension is cut off for display, leaving "Beta.v2".
    writeModel ("Beta.v2.json");

    openEditor();
    auto names = listedNames();
    // The order in which a folder is read is not fixed, so the names are sorted before the
    // comparison.
    names.sort (false);
    EXPECT_EQ (names.joinIntoString ("|"), "Alpha|Beta.v2|three inputs");

    // Entry i of the box must stand for modelFiles[i], because a selected index is used to look up
    // the file.
    ASSERT_EQ (processor.modelFiles.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (processor.modelFiles[(size_t) i].getFileNameWithoutExtension(), editor->getModelSelect().getItemText (i));
}

TEST_F (MarrowEditorTest, OpeningLoadsTheRememberedModel)
{
    writeModel ("one.json");
    // The two files differ in kind: "one" has a single input, "two" is conditioned.
    // modelConditioned below therefore tells which of them was really loaded, not just which name
    // is shown.
    const auto remembered = writeModel ("two.json", marrow::test::conditionedGainModel());
    processor.savedModelFile = remembered;

    openEditor();
    settle();
    EXPECT_TRUE (processor.modelLoaded.load());
    EXPECT_TRUE (processor.modelConditioned.load());
    EXPECT_EQ (editor->getModelSelect().getText(), "two");
    EXPECT_EQ (processor.savedModelFile, remembered);
    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("\n");
}

TEST_F (MarrowEditorTest, OpeningWithoutAUsableRememberedModelLoadsTheFirstEntry)
{
    writeModel ("only.json");
    // A file that was never written stands for one that has been removed since the last session.
    processor.savedModelFile = folder.getChildFile ("deleted.json");
    openEditor();
    // Checked without settle(): the fallback model has to be loaded by the time the editor is
    // open.
    EXPECT_TRUE (processor.modelLoaded.load());
    EXPECT_FALSE (processor.modelConditioned.load());
    EXPECT_EQ (editor->getModelSelect().getText(), "only");
}

TEST_F (MarrowEditorTest, OpeningOnAFolderWithoutModelsStopsTheModel)
{
    const auto elsewhere = juce::File::createTempFile ("marrow-elsewhere.json");
    marrow::test::writeDocument (marrow::test::toDocument (marrow::test::ModelSpec()), elsewhere.getFullPathName().toStdString());
    // A model has to be running first, or the final check that it was stopped would hold from the
    // start.
    ASSERT_TRUE (processor.loadModelFile (elsewhere).wasOk());
    elsewhere.deleteFile();
    writeJson ("gru.json", withHeader ("unit_type", "GRU"));
    // Puts the scan back on the test's own folder after the load from elsewhere; the single file
    // there is no LSTM and is not listed.
    processor.modelFolder = folder;
    openEditor();
    EXPECT_EQ (editor->getModelSelect().getNumItems(), 0);
    EXPECT_FALSE (processor.modelLoaded.load());
}

TEST_F (MarrowEditorTest, ChoosingAModelFileLoadsAndRemembersIt)
{
    const auto other = folder.getChildFile ("other");
    other.createDirectory();
    const auto chosen = other.getChildFile ("chosen.json");
    marrow::test::writeDocument (marrow::test::toDocument (marrow::test::conditionedGainModel()), chosen.getFullPathName().toStdString());
    marrow::test::writeDocument (marrow::test::toDocument (marrow::test::ModelSpec()), other.getChildFile ("second.json").getFullPathName().toStdString());

    // The folder set so far holds no model file of its own, only the subfolder, so whatever is
    // loaded later comes from the choice.
    openEditor();
    editor->onModelFolderChosen (chosen);
    settle();

    // Choosing a file makes its parent the model folder, and the other model beside it is listed
    // as well.
    EXPECT_EQ (processor.modelFolder, other);
    EXPECT_EQ (processor.savedModelFile, chosen);
    EXPECT_TRUE (processor.modelLoaded.load());
    EXPECT_TRUE (processor.modelConditioned.load());
    ASSERT_EQ (processor.modelFiles.size(), 2u);
    // Whether the chosen file is entry 0 or 1 depends on the scan order, so only the link between
    // index and file is checked. The lower bound comes first because the index is used as a
    // subscript.
    const auto index = processor.currentModelIndex.load();
    ASSERT_GE (index, 0);
    EXPECT_EQ (processor.modelFiles[(size_t) index], chosen);
    EXPECT_EQ (editor->getModelSelect().getText(), "chosen");
}

TEST_F (MarrowEditorTest, ChoosingAFolderLoadsItsFirstModel)
{
    // Opened before the files exist, so the model loaded below must come from the new scan.
    openEditor();
    writeModel ("a.json");
    writeModel ("b.json");
    editor->onModelFolderChosen (folder);
    settle();
    EXPECT_TRUE (processor.modelLoaded.load());
    EXPECT_EQ (processor.currentModelIndex.load(), 0);
    // "First" means the first entry of the scan, which need not be a.json.
    EXPECT_EQ (processor.savedModelFile, processor.modelFiles.front());
    EXPECT_EQ (editor->getModelSelect().getSelectedItemIndex(), 0);
}

TEST_F (MarrowEditorTest, ChoosingFoldersWithoutModels)
{
    const auto remembered = writeModel ("remembered.json");
    processor.savedModelFile = remembered;
    openEditor();
    settle();

    // Only invalid JSON files: nothing listed or loaded, the remembered model stays remembered.
    const auto invalid = folder.getChildFile ("invalid");
    // Two kinds of empty result have to be told apart: JSON files that are all unusable, and no
    // JSON files whatsoever. Only the latter drops the remembered model.
    invalid.createDirectory();
    invalid.getChildFile ("x.json").replaceWithText ("[]");
    editor->onModelFolderChosen (invalid);
    settle();
    EXPECT_EQ (editor->getModelSelect().getNumItems(), 0);
    EXPECT_FALSE (processor.modelLoaded.load());
    EXPECT_EQ (processor.savedModelFile, remembered);
    // The folder does change, although nothing in it could be used.
    EXPECT_EQ (processor.modelFolder, invalid);

    // No JSON files at all: the remembered model is forgotten.
    const auto empty = folder.getChildFile ("empty");
    empty.createDirectory();
    editor->onModelFolderChosen (empty);
    settle();
    EXPECT_EQ (processor.savedModelFile, juce::File());

    // A cancelled dialog or a vanished path changes nothing.
    processor.modelLoaded = true;
    // The flag was set by hand just above while the folder in use has no models. A rescan would
    // clear it, so it stays true only if both calls return early.
    editor->onModelFolderChosen (juce::File());
    editor->onModelFolderChosen (folder.getChildFile ("gone"));
    EXPECT_TRUE (processor.modelLoaded.load());
    EXPECT_EQ (processor.modelFolder, empty);
}

TEST_F (MarrowEditorTest, UnloadableModelIsReportedAndChangesNothing)
{
    // A one-input model, so modelConditioned must still be false after the failed load.
    writeModel ("good.json", marrow::test::linearGainModel (-1.0f));
    openEditor();
    settle();
    ASSERT_TRUE (processor.modelLoaded.load());
    const auto index = processor.currentModelIndex.load();
    const auto saved = processor.savedModelFile;

    // Listed (the file test does not look at the input size), but not loadable.
    const auto three = writeModel ("three.json", marrow::test::ModelSpec (3));
    // The choice passes the scan and becomes the selected entry; the reader then refuses three
    // inputs, so the failure comes late, after folder, list and remembered file have been updated.
    editor->onModelFolderChosen (three);
    settle();
    EXPECT_GE (errors.size(), 1);
    EXPECT_TRUE (errors[0].startsWith ("Unable to load model!: ")) << errors[0];
    EXPECT_TRUE (errors[0].contains ("three.json")) << errors[0];
    // A suspended processor puts out no sound, so a failed load must leave it running.
    EXPECT_FALSE (processor.isSuspended());
    EXPECT_FALSE (processor.modelConditioned.load());
    EXPECT_EQ (processor.currentModelIndex.load(), index);
    EXPECT_EQ (processor.savedModelFile.getFileName(), "three.json"); // chosen and valid by the file test

    // An entry deleted since the scan loads nothing.
    errors.clear();
    editor->onModelFolderChosen (folder);
    settle();
    // Taken after the new scan, because that choice may itself change which file is remembered.
    const auto before = processor.savedModelFile;
    // No scan follows the deletion, so the box still offers the entry and selecting it has to cope
    // with the missing file.
    processor.modelFiles.front().deleteFile();
    editor->getModelSelect().setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (processor.savedModelFile, before);
}

TEST_F (MarrowEditorTest, CabSwitchFlipsTheCabinetAndItsPicture)
{
    auto& e = openEditor();
    // Comparing two juce::Image objects compares the shared pixel data, not the pixels. It works
    // here because the image cache returns the same image for the same memory block, provided that
    // the editor takes its pictures from there too.
    const auto on = juce::ImageCache::getFromMemory (MarrowData::cab_switch_on_png, MarrowData::cab_switch_on_pngSize);
    const auto off = juce::ImageCache::getFromMemory (MarrowData::cab_switch_off_png, MarrowData::cab_switch_off_pngSize);
    EXPECT_EQ (e.getCabOnButton().getNormalImage(), on);

    // triggerClick only posts the click, so the message loop has to run before anything changes.
    e.getCabOnButton().triggerClick();
    settle();
    EXPECT_EQ (processor.cabinetOn.load(), 0);
    EXPECT_EQ (e.getCabOnButton().getNormalImage(), off);
    // The picture for the pressed button must change as well, or the old position would flash up
    // during the next click.
    EXPECT_EQ (e.getCabOnButton().getDownImage(), off);
    // Giving an image button new pictures can resize it, so its place is checked again.
    EXPECT_EQ (e.getCabOnButton().getBounds(), juce::Rectangle<int> (115, 233, 53, 39));

    // Called directly, the switch takes effect at once and needs no settle().
    e.toggleCab();
    EXPECT_EQ (processor.cabinetOn.load(), 1);
    EXPECT_EQ (e.getCabOnButton().getNormalImage(), on);
}

TEST_F (MarrowEditorTest, StateRestoreRefreshesTheSwitchOnTheMessageThread)
{
    auto& e = openEditor();
    const auto off = juce::ImageCache::getFromMemory (MarrowData::cab_switch_off_png, MarrowData::cab_switch_off_pngSize);

    // Saves a state with the cabinet off, then turns it on again, so that restoring has something
    // to change in both the flag and the picture.
    processor.cabinetOn = 0;
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    processor.cabinetOn = 1;
    e.updateCabSwitchImages();

    // The host's own thread: the picture changes only once the message loop runs.
    std::thread host ([&] { processor.setStateInformation (state.getData(), (int) state.getSize()); });
    // The message thread waits here and handles no messages meanwhile, so restoring must not wait
    // for it, or the two would block each other. After the join the flag is already set while the
    // picture is still to come.
    host.join();
    EXPECT_EQ (processor.cabinetOn.load(), 0);
    // Polls instead of waiting a fixed time, since the refresh arrives as a message at some later
    // point.
    EXPECT_TRUE (ferrox::test::runMessageLoopUntil ([&] { return e.getCabOnButton().getNormalImage() == off; }));
}

TEST_F (MarrowEditorTest, BackgroundShowsTheKindOfModelAndNothingWhenSwitchedOff)
{
    writeModel ("model.json");
    auto& e = openEditor();
    // Calls paint() by itself, which leaves out the child components. That matters because (263,
    // 300) lies under the drive knob, whose centre is at x = 168 + 190 / 2 = 263. The image starts
    // out transparent, so alpha 0 means that nothing was drawn.
    const auto glowAt = [&e]
    {
        juce::Image image (juce::Image::ARGB, 500, 650, true);
        juce::Graphics g (image);
        e.paint (g);
        return image.getPixelAt (263, 300);
    };

    // Opening has loaded the one-input model, which glows blue; a conditioned one glows warm.
    const auto blue = glowAt();
    EXPECT_GT (blue.getBlue(), blue.getRed());

    // Setting the flag is enough, since paint() reads the processor's state afresh each time.
    processor.modelConditioned = true;
    const auto warm = glowAt();
    EXPECT_GT (warm.getRed(), warm.getBlue());

    processor.processingOn = 0;
    EXPECT_EQ (glowAt().getAlpha(), 0);
}

TEST (MyLookAndFeel, FrameIndexRoundsUp)
{
    // With 100 frames the index runs from 0 to 99, so 1.0 must end at 99 and not at 100. Rounding
    // up makes 0.001 give frame 1, where rounding to nearest would give 0: only the exact minimum
    // shows the first frame.
    EXPECT_EQ (myLookAndFeel::frameForProportion (0.0, 100), 0);
    EXPECT_EQ (myLookAndFeel::frameForProportion (1.0, 100), 99);
    EXPECT_EQ (myLookAndFeel::frameForProportion (0.001, 100), 1);
    EXPECT_EQ (myLookAndFeel::frameForProportion (0.5, 100), 50);
}

TEST (MyLookAndFeel, DrawsTheValuesFrameIntoASquareOneToTheLeft)
{
    // Four 10-pixel frames, each a colour of its own.
    const juce::Colour colours[] = { juce::Colours::red, juce::Colours::green, juce::Colours::blue, juce::Colours::yellow };
    // Frames are stacked from top to bottom, frame f covering rows f * 10 to f * 10 + 9.
    juce::Image strip (juce::Image::ARGB, 10, 40, true);
    {
        // The inner scope ends the Graphics object, and with it the drawing, before the strip is
        // used.
        juce::Graphics g (strip);
        for (int f = 0; f < 4; ++f)
        {
            g.setColour (colours[f]);
            g.fillRect (0, f * 10, 10, 10);
        }
    }
    myLookAndFeel look;

    juce::Slider slider;
    slider.setRange (0.0, 1.0);
    // Draws one knob onto a fresh transparent canvas. The position and angle arguments stay 0
    // throughout, so a frame that follows the value must have been worked out from the slider
    // itself.
    const auto drawAt = [&] (double value, juce::Rectangle<int> area)
    {
        slider.setValue (value, juce::dontSendNotification);
        juce::Image canvas (juce::Image::ARGB, 100, 100, true);
        juce::Graphics g (canvas);
        look.drawRotarySlider (g, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0.0f, 0.0f, 0.0f, slider);
        return canvas;
    };

    // No strip yet: nothing is drawn.
    EXPECT_EQ (drawAt (0.5, { 10, 10, 40, 40 }).getPixelAt (30, 30).getAlpha(), 0);

    // Only the image is handed over, so the number of frames has to follow from its shape: 40 / 10
    // = 4.
    look.setFilmStrip (strip);
    EXPECT_EQ (drawAt (0.0, { 10, 10, 40, 40 }).getPixelAt (30, 30), colours[0]);
    // One hundredth of the way up already shows the second frame, the same rounding up as above.
    EXPECT_EQ (drawAt (0.01, { 10, 10, 40, 40 }).getPixelAt (30, 30), colours[1]);
    EXPECT_EQ (drawAt (1.0, { 10, 10, 40, 40 }).getPixelAt (30, 30), colours[3]);

    // A square of 40 at (9, 10): one pixel to the left of the knob's area.
    const auto square = drawAt (1.0, { 10, 10, 40, 40 });
    // The square covers x from 9 to 48 and y from 10 to 49. Column 49, which belongs to the knob's
    // own area, therefore stays empty.
    EXPECT_EQ (square.getPixelAt (9, 10), colours[3]);
    EXPECT_EQ (square.getPixelAt (48, 49), colours[3]);
    EXPECT_EQ (square.getPixelAt (49, 30).getAlpha(), 0);

    // Taller than wide: a square of the width, centred vertically.
    const auto tall = drawAt (1.0, { 10, 10, 40, 60 });
    // The spare height is split evenly: (60 - 40) / 2 = 10, so the square covers rows 20 to 59,
    // and rows 19 and 60 stay empty.
    EXPECT_EQ (tall.getPixelAt (30, 19).getAlpha(), 0);
    EXPECT_EQ (tall.getPixelAt (30, 20), colours[3]);
    EXPECT_EQ (tall.getPixelAt (30, 59), colours[3]);
    EXPECT_EQ (tall.getPixelAt (30, 60).getAlpha(), 0);
}
