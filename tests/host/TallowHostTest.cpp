// Loads Tallow.vst3 through JUCE's VST3 hosting and drives it as a DAW does:
// its parameters, its state in the project (the kit's component stream, here
// written and read byte for byte), what known curves do to a signal, and its
// editor in a window on the X display (skipped where none can be opened).
// What JUCE never does (processing without a list for the plug-in's output
// parameter changes) is done on the module's own VST3 interface.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <support/MessageLoop.h>
#include <support/X11Window.h>
#include <travesty/audio_processor.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

const std::string identityCurve = "0x0p+0,0x0p+0,0x0p+0,0;0x1p+0,0x1p+0,0x0p+0,0;";
// Twice the input, held at 1 from x 0.5 on: a hard clipper with a gain of 2.
const std::string hardClipCurve = "0x0p+0,0x0p+0,0x0p+0,0;0x1p-1,0x1p+0,0x0p+0,0;0x1p+0,0x1p+0,0x0p+0,0;";

using Values = std::vector<std::pair<std::string, std::string>>;

/** Shaping only, everything else neutral: no DC blocker, no oversampling. */
const Values shapingOnly = { { "pregain", "1" }, { "wet", "1" }, { "postgain", "1" }, { "removedc", "0" },
                             { "oversample", "0" }, { "bipolarmode", "0" }, { "warptype", "0" },
                             { "warpamount", "0" }, { "vwarptype", "0" }, { "vwarpamount", "0" } };

/** The kit's component stream: NUL-terminated strings in sections, closed by 0xFE and a NUL. */
std::string componentStream (const std::string* graph, const Values& parameters)
{
    std::string stream;
    const auto add = [&stream] (const std::string& text) { stream.append (text).push_back ('\0'); };

    if (graph != nullptr)
    {
        add ("__dpf_state_begin__");
        add ("graph");
        add (*graph);
        add ("__dpf_state_end__");
    }
    if (! parameters.empty())
    {
        add ("__dpf_parameters_begin__");
        for (const auto& [symbol, value] : parameters)
        {
            add (symbol);
            add (value);
        }
        add ("__dpf_parameters_end__");
    }
    stream.push_back ('\xfe');
    stream.push_back ('\0');
    return stream;
}

/** A host state block as JUCE saves one for a VST3 plug-in, holding a component stream. */
juce::MemoryBlock hostState (const std::string& stream)
{
    juce::XmlElement state ("VST3PluginState");
    const juce::MemoryBlock component (stream.data(), stream.size());
    state.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (state, block);
    return block;
}

std::string componentStreamOf (const juce::MemoryBlock& block)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr)
        return {};
    juce::MemoryBlock component;
    component.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText());
    return { static_cast<const char*> (component.getData()), component.getSize() };
}

class TallowHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plugin = load();
        ASSERT_NE (plugin, nullptr);
        plugin->enableAllBuses();
        plugin->prepareToPlay (sampleRate, blockSize);
    }

    void TearDown() override
    {
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, TALLOW_BUNDLE);
        if (types.size() != 1)
            return nullptr;
        juce::String error;
        return format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
    }

    void restore (const std::string& stream)
    {
        const auto block = hostState (stream);
        plugin->setStateInformation (block.getData(), (int) block.getSize());
    }

    juce::MemoryBlock save()
    {
        juce::MemoryBlock block;
        plugin->getStateInformation (block);
        return block;
    }

    /** Runs one block with the same signal on both channels and returns the left output. */
    std::vector<float> process (const std::vector<float>& input)
    {
        juce::AudioBuffer<float> buffer (2, (int) input.size());
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input.data(), (int) input.size());
        juce::MidiBuffer midi;
        plugin->processBlock (buffer, midi);
        EXPECT_EQ (0, std::memcmp (buffer.getReadPointer (0), buffer.getReadPointer (1), input.size() * sizeof (float)));
        return { buffer.getReadPointer (0), buffer.getReadPointer (0) + input.size() };
    }

    /** Lets the parameter glides (20 Hz, from 0 at start) settle. */
    void settle()
    {
        const std::vector<float> silence (blockSize, 0.0f);
        for (int i = 0; i < 60; ++i)
            process (silence);
    }

    static std::vector<float> sine (float amplitude)
    {
        std::vector<float> samples (blockSize);
        for (int i = 0; i < blockSize; ++i)
            samples[(size_t) i] = amplitude * std::sin (2.0f * juce::MathConstants<float>::pi * 440.0f * (float) i / (float) sampleRate);
        return samples;
    }

    /** The largest distance of the block's output from a function of its input. */
    template <typename Fn>
    float worstError (const std::vector<float>& input, Fn&& expected)
    {
        const auto output = process (input);
        float worst = 0.0f;
        for (size_t i = 0; i < input.size(); ++i)
            worst = std::max (worst, std::fabs (output[i] - expected (input[i])));
        return worst;
    }

    juce::AudioProcessorParameter* parameter (const juce::String& name)
    {
        for (auto* p : plugin->getParameters())
            if (p->getName (64) == name)
                return p;
        ADD_FAILURE() << "no parameter " << name;
        return nullptr;
    }

    juce::VST3PluginFormat format;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

/** Collects what is written to the process's stderr (file descriptor 2) while it lives. */
class StderrCapture
{
public:
    StderrCapture()
    {
        std::fflush (stderr);
        saved = ::dup (STDERR_FILENO);
        if (file != nullptr && saved >= 0)
            ::dup2 (::fileno (file), STDERR_FILENO);
    }

    ~StderrCapture()
    {
        restore();
        if (file != nullptr)
            std::fclose (file);
    }

    std::string finish()
    {
        restore();
        std::string text;
        if (file == nullptr)
            return "(stderr could not be captured)";
        std::rewind (file);
        for (int c; (c = std::fgetc (file)) != EOF;)
            text.push_back ((char) c);
        return text;
    }

private:
    void restore()
    {
        if (saved < 0)
            return;
        std::fflush (stderr);
        ::dup2 (saved, STDERR_FILENO);
        ::close (saved);
        saved = -1;
    }

    std::FILE* file = std::tmpfile();
    int saved = -1;
};

// The float glides of the parameters settle a few 1e-6 short of their targets.
constexpr float tolerance = 1.0e-4f;
const auto identity = [] (float x) { return x; };
const auto hardClip = [] (float x) { return juce::jlimit (-1.0f, 1.0f, 2.0f * x); };
} // namespace

TEST_F (TallowHost, DescribesItsClass)
{
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, TALLOW_BUNDLE);
    ASSERT_EQ (types.size(), 1);
    EXPECT_EQ (types[0]->name, "Tallow");
    EXPECT_EQ (types[0]->version, "1.0.2");
    EXPECT_EQ (types[0]->category, "Fx|Distortion|Stereo");
    EXPECT_FALSE (types[0]->isInstrument);
    EXPECT_EQ (types[0]->numInputChannels, 2);
    EXPECT_EQ (types[0]->numOutputChannels, 2);
}

TEST_F (TallowHost, ShowsItsParametersWithRangesDefaultsAndLabels)
{
    const struct
    {
        const char* name;
        float defaultValue; // normalised
        int steps;
    } expected[] = {
        { "Pre Gain", 0.5f, 0 }, { "Wet", 1.0f, 0 },          { "Post Gain", 1.0f, 0 },     { "Remove DC Offset", 1.0f, 2 },
        { "Oversample", 0.0f, 5 }, { "Bipolar Mode", 0.0f, 2 }, { "H Warp Type", 0.0f, 7 },   { "H Warp Amount", 0.0f, 0 },
        { "V Warp Type", 0.0f, 7 }, { "V Warp Amount", 0.0f, 0 }, { "Out", 0.0f, 0 },
    };

    // One object is component and controller: the kit's wrapper adds no
    // read-only parameters of its own (it does for a separate controller).
    const auto& all = plugin->getParameters();
    ASSERT_EQ (all.size(), (int) std::size (expected));

    for (int i = 0; i < (int) std::size (expected); ++i)
    {
        SCOPED_TRACE (expected[i].name);
        const auto* p = all[i];
        EXPECT_EQ (p->getName (64), expected[i].name);
        EXPECT_EQ (p->getDefaultValue(), expected[i].defaultValue);
        EXPECT_EQ (p->getValue(), expected[i].defaultValue);
        if (expected[i].steps != 0)
        {
            EXPECT_EQ (p->getNumSteps(), expected[i].steps);
        }
        EXPECT_EQ (p->isAutomatable(), i != 10); // "Out" is read-only
    }

    EXPECT_EQ (parameter ("Oversample")->getText (0.5f, 64), "4x");
    EXPECT_EQ (parameter ("Oversample")->getText (1.0f, 64), "16x");
    EXPECT_EQ (parameter ("Bipolar Mode")->getText (1.0f, 64), "Bipolar");
    EXPECT_EQ (parameter ("H Warp Type")->getText (0.5f, 64), "Bend +/-");
    EXPECT_EQ (parameter ("V Warp Type")->getText (1.0f, 64), "Skew +/-");
}

TEST_F (TallowHost, SavesTheDocumentedStreamAndRestoresItByteForByte)
{
    EXPECT_EQ (componentStreamOf (save()),
               componentStream (&identityCurve, { { "pregain", "1" }, { "wet", "1" }, { "postgain", "1" },
                                                  { "removedc", "1" }, { "oversample", "0" }, { "bipolarmode", "0" },
                                                  { "warptype", "0" }, { "warpamount", "0" }, { "vwarptype", "0" },
                                                  { "vwarpamount", "0" } }));

    const auto chosen = componentStream (&hardClipCurve, { { "pregain", "0.5" }, { "wet", "0.25" }, { "postgain", "0.75" },
                                                           { "removedc", "0" }, { "oversample", "2" }, { "bipolarmode", "1" },
                                                           { "warptype", "3" }, { "warpamount", "0.125" }, { "vwarptype", "6" },
                                                           { "vwarpamount", "0.375" } });
    restore (chosen);
    const auto saved = save();
    EXPECT_EQ (componentStreamOf (saved), chosen);
    EXPECT_EQ (parameter ("Pre Gain")->getValue(), 0.25f);
    EXPECT_EQ (parameter ("Oversample")->getValue(), 0.5f);
    EXPECT_EQ (parameter ("V Warp Type")->getValue(), 1.0f);

    // Host edits reach the saved stream too.
    parameter ("Wet")->setValueNotifyingHost (0.5f);
    process (sine (0.5f));
    EXPECT_NE (componentStreamOf (save()).find (std::string ("wet") + '\0' + "0.5" + '\0'), std::string::npos);

    auto fresh = load();
    ASSERT_NE (fresh, nullptr);
    fresh->prepareToPlay (sampleRate, blockSize);
    fresh->setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock savedAgain;
    fresh->getStateInformation (savedAgain);
    EXPECT_EQ (savedAgain, saved);
    fresh->releaseResources();
}

TEST_F (TallowHost, KnownCurvesShapeTheSignal)
{
    restore (componentStream (&identityCurve, shapingOnly));
    settle();
    EXPECT_LT (worstError (sine (0.9f), identity), tolerance);

    restore (componentStream (&hardClipCurve, {}));
    EXPECT_LT (worstError (sine (0.9f), hardClip), tolerance);
    EXPECT_LT (worstError (sine (0.3f), hardClip), tolerance);

    // The default state has the DC blocker on: a constant input dies away.
    restore (componentStream (&identityCurve, { { "removedc", "1" } }));
    std::vector<float> out;
    for (int i = 0; i < 200; ++i)
        out = process (std::vector<float> (blockSize, 0.5f));
    EXPECT_LT (std::fabs (out.back()), 0.02f);
}

TEST_F (TallowHost, BadCurvesFromAProjectLeaveThePreviousCurve)
{
    restore (componentStream (&hardClipCurve, shapingOnly));
    settle();
    ASSERT_LT (worstError (sine (0.9f), hardClip), tolerance);

    std::string hundredRecords;
    for (int i = 0; i < 100; ++i)
        hundredRecords += i == 99 ? "0x1p+0,0x1p+0,0x0p+0,0;" : "0x0p+0,0x0p+0,0x0p+0,0;";

    const std::string badCurves[] = {
        "",
        "0x0p+0,0x0p+0,0x0p+0,0;",
        hundredRecords,
        "0x1p-2,0x0p+0,0x0p+0,0;0x1p+0,0x1p+0,0x0p+0,0;",
        "0x0p+0,0x0p+0,0x1p+5000,0;0x1p+0,0x1p+0,0x0p+0,0;",
        "0x0p+0,0x0p+0,0x0p+0,0;0x1p+0,0x1p+0",
        "not a curve",
    };
    for (const auto& bad : badCurves)
    {
        restore (componentStream (&bad, {}));
        EXPECT_LT (worstError (sine (0.9f), hardClip), tolerance) << '"' << bad << '"';
    }

    restore (componentStream (&identityCurve, {}));
    EXPECT_LT (worstError (sine (0.9f), identity), tolerance);
}

TEST_F (TallowHost, OutOfRangeValuesFromAProjectAreClamped)
{
    restore (componentStream (&identityCurve, { { "oversample", "30" }, { "pregain", "7" }, { "warptype", "-4" },
                                                { "bipolarmode", "9" }, { "removedc", "0" } }));
    const auto stream = componentStreamOf (save());
    for (const auto& expected : { std::string ("oversample") + '\0' + "4" + '\0', std::string ("pregain") + '\0' + "2" + '\0',
                                  std::string ("warptype") + '\0' + "0" + '\0', std::string ("bipolarmode") + '\0' + "1" + '\0' })
        EXPECT_NE (stream.find (expected), std::string::npos) << expected.substr (0, expected.find ('\0'));

    settle();
    for (float sample : process (sine (0.5f)))
        ASSERT_TRUE (std::isfinite (sample));
}

TEST_F (TallowHost, OpensItsEditorWhoseEditsReachThePlugin)
{
    ASSERT_TRUE (plugin->hasEditor());
    const auto reason = ferrox::test::openGLWindowUnavailableReason();
    if (! reason.empty())
        GTEST_SKIP() << "no OpenGL window can be opened here: " << reason;

    // The editor opens on the plug-in's state: a hard clipper, pre gain 0.5,
    // the horizontal warp list on "BEND +/-".
    auto values = shapingOnly;
    values[0].second = "0.5";
    values[6].second = "3";
    restore (componentStream (&hardClipCurve, values));

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 611);
    EXPECT_EQ (editor->getHeight(), 662);
    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);

    const auto hostWindow = (unsigned long) (juce::pointer_sized_uint) editor->getPeer()->getNativeHandle();
    ferrox::test::RgbImage image;
    const auto curvePixels = [&image] { return image.count ({ 239, 61, 227 }, 12); };
    ferrox::test::runMessageLoopUntil ([&]
    {
        image = ferrox::test::captureWindow (hostWindow);
        return image.width == 611 && curvePixels() > 300;
    });
    ASSERT_EQ (image.width, 611);
    ASSERT_EQ (image.height, 662);
    EXPECT_TRUE (ferrox::test::writePng (std::string (FERROX_SCREENSHOT_DIR) + "/tallow-hosted-editor.png", image));
    EXPECT_GT (curvePixels(), 300);
    EXPECT_GT (image.count ({ 42, 44, 47 }), 611 * 20); // the window background

    // A right click on empty space inside the curve editor's drawing area
    // (about 0.25, 0.75 in curve space, above the clipper's rising edge)
    // inserts a vertex there; the curve travels to the plug-in as its state.
    const auto pluginWindow = ferrox::test::innermostChildWindow (hostWindow);
    const int x = 8 + 16 + (int) (0.25 * (595 - 32));
    const int y = 8 + 16 + (int) (0.25 * (502 - 32));
    ferrox::test::sendMotion (pluginWindow, x, y);
    ferrox::test::sendButton (pluginWindow, x, y, 3, true);
    ferrox::test::sendButton (pluginWindow, x, y, 3, false);

    const auto recordsSaved = [this]
    {
        const auto stream = componentStreamOf (save());
        const auto graph = stream.find (std::string ("graph") + '\0');
        const auto end = stream.find ('\0', graph + 6);
        return (int) std::count (stream.begin() + (std::ptrdiff_t) graph, stream.begin() + (std::ptrdiff_t) end, ';');
    };
    EXPECT_TRUE (ferrox::test::runMessageLoopUntil ([&] { return recordsSaved() == 4; }));

    // The new vertex shapes the signal: an input of 0.5, pre-gained to 0.25,
    // now comes out at the vertex's height instead of the clipper's 0.5.
    settle();
    const auto out = process (std::vector<float> (blockSize, 0.5f));
    EXPECT_NEAR (out.back(), 0.75f, 0.01f);

    editor.reset();
}

TEST_F (TallowHost, ProcessesWithoutAnOutputParameterListSilently)
{
    // VST3 lets a host pass no list for the parameter changes a plug-in
    // reports back; JUCE always passes one, so the module's own audio
    // processor is called here, as such a host calls it.
    restore (componentStream (&hardClipCurve, shapingOnly));
    settle();

    auto** component = static_cast<v3_funknown**> (plugin->getPlatformSpecificData());
    ASSERT_NE (component, nullptr);
    v3_audio_processor** processor = nullptr;
    ASSERT_EQ (v3_cpp_obj_query_interface (component, v3_audio_processor_iid, &processor), V3_OK);
    ASSERT_NE (processor, nullptr);

    const auto input = sine (0.9f);
    // A block of audio, and a call of no samples (which hosts use to pass parameter changes alone).
    for (const int numSamples : { blockSize, 0 })
    {
        SCOPED_TRACE (numSamples);
        std::vector<float> left (input), right (input), outLeft (blockSize, 2.0f), outRight (blockSize, 2.0f);
        float* ins[] = { left.data(), right.data() };
        float* outs[] = { outLeft.data(), outRight.data() };
        v3_audio_bus_buffers inputBus {};
        inputBus.num_channels = 2;
        inputBus.channel_buffers_32 = ins;
        v3_audio_bus_buffers outputBus {};
        outputBus.num_channels = 2;
        outputBus.channel_buffers_32 = outs;

        v3_process_data data {};
        data.process_mode = V3_REALTIME;
        data.symbolic_sample_size = V3_SAMPLE_32;
        data.nframes = numSamples;
        data.num_input_buses = 1;
        data.num_output_buses = 1;
        data.inputs = &inputBus;
        data.outputs = &outputBus;
        data.output_params = nullptr;

        StderrCapture capture;
        const auto result = v3_cpp_obj (processor)->process (processor, &data);
        const auto printed = capture.finish();

        EXPECT_EQ (result, V3_OK);
        EXPECT_EQ (printed, "");
        if (numSamples == 0)
            continue;
        float worst = 0.0f;
        for (size_t i = 0; i < input.size(); ++i)
            worst = std::max ({ worst, std::fabs (outLeft[i] - hardClip (input[i])), std::fabs (outRight[i] - hardClip (input[i])) });
        EXPECT_LT (worst, tolerance);
    }

    v3_cpp_obj_unref (processor);

    // JUCE's own calls, with a list, go on as before.
    EXPECT_LT (worstError (sine (0.3f), hardClip), tolerance);
}
