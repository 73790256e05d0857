// Marrow through JUCE's own VST3 hosting, as a DAW runs it: its parameters,
// its state as the host stores it, what it does to audio with and without a
// model, and its editor on a real display.
#include "marrow/support/TestModels.h"
#include "support/MessageLoop.h"

#include <support/X11Window.h>

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdlib>

namespace
{
// Used both to prepare an instance and to size the buffers in run, which must agree.
constexpr int blockSize = 512;

// Gives each test a temporary folder for model files and the means to load the bundle. Models are
// chosen by editing the saved state and restoring it, the way a stored project would, so no test
// has to work the editor to select one.
class MarrowHostTest : public ::testing::Test
{
protected:
    MarrowHostTest() { folder.createDirectory(); }
    ~MarrowHostTest() override { folder.deleteRecursively(); }

    // Returns an instance already prepared at 48 kHz, or null after recording a failure, so
    // callers check the pointer before they use it.
    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, MARROW_BUNDLE);
        // Element 0 is used below, and a bundle with several classes would make that choice
        // arbitrary.
        if (types.size() != 1)
        {
            ADD_FAILURE() << "expected one plug-in class in " << MARROW_BUNDLE;
            return nullptr;
        }
        juce::String error;
        auto instance = format.createInstanceFromDescription (*types[0], 48000.0, blockSize, error);
        EXPECT_NE (instance, nullptr) << error;
        if (instance != nullptr)
            instance->prepareToPlay (48000.0, blockSize);
        return instance;
    }

    /** Marrow's own saved state ("PARAMETER") inside the state the host keeps. */
    static std::unique_ptr<juce::XmlElement> marrowState (juce::AudioPluginInstance& plugin)
    {
        // Unwraps two layers: the host's XML, then the base64 text of IComponent. The inner binary
        // form stores its own text length, so bytes that follow the XML do not disturb the
        // parsing.
        juce::MemoryBlock hostState;
        plugin.getStateInformation (hostState);
        const auto wrapper = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        if (wrapper == nullptr || wrapper->getChildByName ("IComponent") == nullptr)
            return nullptr;
        juce::MemoryBlock component;
        component.fromBase64Encoding (wrapper->getChildByName ("IComponent")->getAllSubText());
        return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
    }

    /** Restores plugin from the host's state with Marrow's own part replaced by state. */
    static void restoreMarrowState (juce::AudioPluginInstance& plugin, const juce::XmlElement& state)
    {
        // The instance's current state serves as the envelope, so other elements the host keeps
        // are passed back as they were. A failed ASSERT leaves only this helper, and the calling
        // test carries on.
        juce::MemoryBlock hostState;
        plugin.getStateInformation (hostState);
        auto wrapper = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        ASSERT_NE (wrapper, nullptr);
        auto* component = wrapper->getChildByName ("IComponent");
        ASSERT_NE (component, nullptr);

        juce::MemoryBlock bytes;
        juce::AudioProcessor::copyXmlToBinary (state, bytes);
        // The old text must go first: text elements add up, and reading them back would join the
        // old base64 to the new.
        component->deleteAllTextElements();
        component->addTextElement (bytes.toBase64Encoding());

        juce::MemoryBlock edited;
        juce::AudioProcessor::copyXmlToBinary (*wrapper, edited);
        plugin.setStateInformation (edited.getData(), (int) edited.getSize());
    }

    // Writes into the test's folder, so the file is gone once the fixture is destroyed.
    juce::File writeModel (const juce::String& name, const marrow::test::ModelSpec& spec) const
    {
        const auto file = folder.getChildFile (name);
        marrow::test::writeDocument (marrow::test::toDocument (spec), file.getFullPathName().toStdString());
        return file;
    }

    /** A host whose project names this model file, with the cabinet off. */
    std::unique_ptr<juce::AudioPluginInstance> loadWithModel (const juce::File& model)
    {
        auto plugin = load();
        if (plugin == nullptr)
            return nullptr;
        // Only two attributes of the instance's own state are changed, so everything else stays as
        // the plug-in saved it.
        auto state = marrowState (*plugin);
        EXPECT_NE (state, nullptr);
        if (state == nullptr)
            return nullptr;
        state->setAttribute ("saved_model", model.getFullPathName());
        // With the cabinet off, the outputs of different models can be compared by gain alone.
        state->setAttribute ("cab_state", 0);
        restoreMarrowState (*plugin, *state);
        return plugin;
    }

    /** Runs a sine through the plug-in; returns channel 0 of the output. */
    static std::vector<float> run (juce::AudioPluginInstance& plugin, int numBlocks, double frequency = 700.0)
    {
        // The sine starts at phase zero on every call, while the plug-in keeps whatever state
        // earlier calls left. Comparing two instances therefore needs the same sequence of calls
        // on both. Six blocks return 6 * 512 = 3072 samples.
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int b = 0; b < numBlocks; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, 0.4f * (float) std::sin (2.0 * M_PI * frequency * (b * blockSize + i) / 48000.0));
            plugin.processBlock (buffer, midi);
            // processBlock works in place, so the buffer now holds the output and is filled afresh
            // for the next block.
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }
        return out;
    }

    juce::VST3PluginFormat format;
    // createTempFile only picks an unused name; the constructor makes the directory.
    juce::File folder { juce::File::createTempFile ("marrow-host") };
};

/** The plug-in's own parameters, in order, without the wrapper's bypass. */
juce::Array<juce::AudioProcessorParameter*> ownParameters (juce::AudioPluginInstance& plugin)
{
    // The pointers belong to the plug-in and are valid only as long as it lives.
    juce::Array<juce::AudioProcessorParameter*> parameters;
    for (auto* p : plugin.getParameters())
        if (p != plugin.getBypassParameter())
            parameters.add (p);
    return parameters;
}
} // namespace

TEST_F (MarrowHostTest, PresentsItsIdentity)
{
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, MARROW_BUNDLE);
    ASSERT_EQ (types.size(), 1);
    EXPECT_EQ (types[0]->name, "Marrow");
    EXPECT_EQ (types[0]->manufacturerName, "Brindle");
    EXPECT_EQ (types[0]->version, "1.2.0");
    EXPECT_EQ (types[0]->category, "Fx|Distortion");
    EXPECT_FALSE (types[0]->isInstrument);
}

TEST_F (MarrowHostTest, ParametersHaveTheirIdsRangesAndDefaults)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    struct Expected
    {
        const char* id;
        const char* name;
        const char* minimum;
        const char* maximum;
        const char* defaultText;
    };
    // The rows must follow the plug-in's parameter order, since they are matched by index.
    const Expected expected[] = { { "drive", "Drive", "0.00", "1.00", "0.50" }, { "bass", "Bass", "-8.00", "8.00", "0.00" },
                                  { "mid", "Mid", "-8.00", "8.00", "0.00" },     { "treble", "Treble", "-8.00", "8.00", "0.00" },
                                  { "level", "Level", "0.00", "1.00", "0.50" } };

    const auto parameters = ownParameters (*plugin);
    ASSERT_EQ (parameters.size(), 5);
    for (int i = 0; i < 5; ++i)
    {
        // The parameter id is available only through the hosted parameter class.
        auto* p = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameters[i]);
        ASSERT_NE (p, nullptr);
        const auto& e = expected[i];
        // The VST3 wrapper numbers parameters by the hash of their id.
        EXPECT_EQ (p->getParameterID(), juce::String ((juce::uint32) juce::String (e.id).hashCode() & 0x7fffffffu)) << e.id;
        EXPECT_EQ (p->getName (32), e.name);
        // getText takes a normalised value, so 0.0 asks for the low end of the range, such as
        // -8.00 for the bass.
        EXPECT_EQ (p->getText (0.0f, 16), e.minimum) << e.id;
        EXPECT_EQ (p->getText (1.0f, 16), e.maximum) << e.id;
        EXPECT_EQ (p->getText (p->getDefaultValue(), 16), e.defaultText) << e.id;
        // Every default lies in the middle of its range: for -8 to 8 a default of 0 gives (0 + 8)
        // / 16 = 0.5.
        EXPECT_FLOAT_EQ (p->getValue(), 0.5f) << e.id;
    }
    EXPECT_EQ (plugin->getLatencySamples(), 0);
}

TEST_F (MarrowHostTest, StateRoundTripKeepsModelAndCabinet)
{
    // The space in the file name has to survive the path's way through the state.
    const auto model = writeModel ("round trip.json", marrow::test::linearGainModel (0.5f));
    auto plugin = loadWithModel (model);
    ASSERT_NE (plugin, nullptr);

    const auto state = marrowState (*plugin);
    ASSERT_NE (state, nullptr);
    EXPECT_TRUE (state->hasTagName ("PARAMETER"));
    const juce::StringArray expectedOrder { "fw_state", "folder", "saved_model", "current_model_index", "cab_state" };
    juce::StringArray names;
    for (int i = 0; i < state->getNumAttributes(); ++i)
        names.add (state->getAttributeName (i));
    // Joining the names compares their order too, and shows both full lists if they differ.
    EXPECT_EQ (names.joinIntoString (","), expectedOrder.joinIntoString (","));
    EXPECT_EQ (state->getStringAttribute ("saved_model"), model.getFullPathName());
    EXPECT_EQ (state->getIntAttribute ("cab_state"), 0);
    // The test never sets this attribute, so 1 is the plug-in's own value.
    EXPECT_EQ (state->getIntAttribute ("fw_state"), 1);
    EXPECT_EQ (state->getNumChildElements(), 5);

    // Into a second instance, which then sounds like the first.
    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    auto restored = load();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (saved.getData(), (int) saved.getSize());
    const auto again = marrowState (*restored);
    ASSERT_NE (again, nullptr);
    // The false argument makes the order of attributes count.
    EXPECT_TRUE (again->isEquivalentTo (state.get(), false));
    // Exact equality is fair because neither instance has processed a block yet, so both start
    // with the same history.
    EXPECT_EQ (run (*restored, 8), run (*plugin, 8));
}

TEST_F (MarrowHostTest, PassesAudioUnchangedWithoutAModel)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    const auto out = run (*plugin, 6);
    // The expected value repeats the expression in run, with n standing for b * blockSize + i, so
    // the samples can be compared bit for bit. Rearranging either one could change the rounding
    // and break the match.
    for (size_t n = 0; n < out.size(); ++n)
        ASSERT_EQ (out[n], 0.4f * (float) std::sin (2.0 * M_PI * 700.0 * (double) n / 48000.0)) << n;
}

TEST_F (MarrowHostTest, ModelFromAFolderShapesTheSoundAsItsWeightsSay)
{
    // The same chain around a network that adds nothing, one that inverts the
    // sample and one that halves it: the outputs keep those ratios.
    auto unity = loadWithModel (writeModel ("unity.json", marrow::test::ModelSpec()));
    ASSERT_NE (unity, nullptr);
    // Everything around the network acts on this reference as well, so it cancels out of the
    // comparison and the network's gain remains.
    const auto reference = run (*unity, 20);

    struct Case
    {
        float gain;
        const char* file;
    };
    for (const auto& c : { Case { -1.0f, "invert.json" }, Case { 0.5f, "half.json" } })
    {
        auto plugin = loadWithModel (writeModel (c.file, marrow::test::linearGainModel (c.gain)));
        ASSERT_NE (plugin, nullptr);
        const auto out = run (*plugin, 20);

        double peak = 0.0, worst = 0.0;
        // The first 8 of 20 blocks are left out, so 4096 samples of settling at the start do not
        // count and 6144 are compared.
        for (size_t n = 8 * blockSize; n < out.size(); ++n)
        {
            peak = std::max (peak, (double) std::abs (reference[n]));
            // For a gain of -1 the output has to be the reference upside down, and for 0.5 half of
            // it.
            worst = std::max (worst, (double) std::abs (out[n] - c.gain * reference[n]));
        }
        // The input peaks at 0.4, so the reference must keep more than half of that level for the
        // comparison to mean something.
        EXPECT_GT (peak, 0.2) << c.file;
        // The limit scales with the signal: at a peak of 0.25 the largest error allowed is 0.0005.
        EXPECT_LT (worst, 2.0e-3 * peak) << c.file;
    }
}

TEST_F (MarrowHostTest, BadModelPathInAProjectLeavesTheModelRunning)
{
    const auto model = writeModel ("keep.json", marrow::test::linearGainModel (-1.0f));
    auto plugin = loadWithModel (model);
    // The twin never sees a bad path and shows what the first instance should still sound like.
    auto twin = loadWithModel (model);
    ASSERT_NE (plugin, nullptr);
    ASSERT_NE (twin, nullptr);
    // Both get the same four blocks, so their inner states match before the bad restores.
    run (*plugin, 4);
    run (*twin, 4);

    auto state = marrowState (*plugin);
    ASSERT_NE (state, nullptr);
    auto broken = marrow::test::linearGainModel (-1.0f);
    // The first bad path names a file that exists but whose biasHh has been resized to 100
    // entries; the second names a file that was never written.
    broken.biasHh.resize (100);
    state->setAttribute ("saved_model", writeModel ("broken.json", broken).getFullPathName());
    restoreMarrowState (*plugin, *state);
    state->setAttribute ("saved_model", folder.getChildFile ("deleted.json").getFullPathName());
    restoreMarrowState (*plugin, *state);

    // Exact equality also shows that the refused restores did not disturb the running model's
    // history.
    EXPECT_EQ (run (*plugin, 6), run (*twin, 6));
}

// Needs a display with a window manager (see test.sh); the picture goes to
// the build's screenshot folder.
TEST_F (MarrowHostTest, EditorOpensAndIsPhotographed)
{
    if (ferrox::test::screenSize().width == 0)
        GTEST_SKIP() << "no display";

    auto plugin = loadWithModel (writeModel ("unity.json", marrow::test::ModelSpec()));
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 500);
    EXPECT_EQ (editor->getHeight(), 650);
    editor->setTopLeftPosition (0, 0);
    // This creates the native window, so the peer's handle can be read only after it.
    editor->addToDesktop (0);
    editor->setVisible (true);

    // The panel is dark, with the blue glow of an unconditioned model behind the drive knob.
    const auto hostWindow = (unsigned long) (juce::pointer_sized_uint) editor->getPeer()->getNativeHandle();
    ferrox::test::RgbImage image;
    // Looks at whichever picture was captured last; blue must exceed red by more than 20, which a
    // neutral grey cannot do.
    const auto glowIsBlue = [&image]
    {
        const auto glow = image.at (145, 380);
        return glow.blue > glow.red + 20;
    };
    ferrox::test::runMessageLoopUntil ([&]
    {
        image = ferrox::test::captureWindow (hostWindow);
        // The width is tested first, so the pixel is not read from a picture of another size. The
        // wait's result is not used, and the assertions below report a window that never got this
        // far.
        return image.width == 500 && glowIsBlue();
    });
    ASSERT_EQ (image.width, 500);
    ASSERT_EQ (image.height, 650);
    EXPECT_TRUE (ferrox::test::writePng (std::string (FERROX_SCREENSHOT_DIR) + "/marrow-hosted-editor.png", image));
    EXPECT_TRUE (glowIsBlue());
    // The product is 10000 pixels, as many as 20 full rows of the window.
    EXPECT_GT (image.count ({ 17, 18, 21 }, 6), 500 * 20); // the strip behind the model list

    // JUCE requires an editor to be deleted before its processor, and the plug-in is still alive
    // here.
    editor.reset();
}
