// The processor class driven directly, as a host would: parameters, the
// audio path around the graph, latency, bypass and the output guard.
#include <thrum/core/ForwardingParameter.h>
#include <thrum/core/SharedObjects.h>
#include <thrum/plugin/ThrumPlugin.h>
#include <thrum/presets/PresetManager.h>

#include <graph/GraphTestProcessor.h>
#include <support/AllocationCounter.h>
#include <support/CrashedLog.h>
#include <support/MessageLoop.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace
{
using ferrox::test::CallLog;
using ferrox::test::TestProcessor;

constexpr double sampleRate = 48000.0;

// The signal depends on nothing but sample index and channel, so the expected output of a delay of
// n samples is simply sineAt (i - n, channel). The phase offset of 0.7 keeps the channels
// different, which makes swapped or mixed channels visible.
float sineAt (int sampleIndex, int channel = 0)
{
    return 0.5f * std::sin (0.05f * (float) sampleIndex + 0.7f * (float) channel);
}

/** Fills every channel with its own sine, continuing from the given sample index. */
void fillSine (juce::AudioBuffer<float>& buffer, int firstSampleIndex)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, sineAt (firstSampleIndex + i, ch));
}

/** A play head that reports a fixed tempo, or none. */
struct FixedTempoPlayHead : juce::AudioPlayHead
{
    // Without a tempo a position is still returned, just with its bpm unset. That is a different
    // case from having no play head at all, and the tempo test covers both.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo position;
        if (bpm.has_value())
            position.setBpm (*bpm);
        return position;
    }

    std::optional<double> bpm;
};

/** Counts latency notifications sent to host listeners. */
struct LatencyListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // JUCE sends this callback for other changes too, such as program or parameter info, so
        // only those flagged as latency are counted.
        if (details.latencyChanged)
            ++latencyNotifications;
    }

    int latencyNotifications = 0;
};

// GoogleTest makes a new fixture for each test, so the plug-in, the log and the sample counter
// start afresh. Whether a parameter is set before or after prepareToPlay matters: gain and mix
// values set before it hold from the first sample, while later ones arrive as a ramp.
class ThrumTest : public ::testing::Test
{
protected:
    /** Each test starts from an empty board: the Default preset's cable from input to output goes. */
    ThrumTest() { chain().removeConnection ({ &chain().getInputProcessor(), 0, &chain().getOutputProcessor(), 0 }); }

    // Takes the value in the parameter's own unit, such as dB or a choice index, and normalises it
    // for the host interface. The ASSERT leaves only this helper: an unknown id fails the test,
    // but the test's remaining lines still run.
    void setParam (const juce::String& id, float plainValue)
    {
        auto* param = plugin.paramTree.getParameter (id);
        ASSERT_NE (param, nullptr) << id;
        param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
    }

    // factorIndex is the exponent, not the factor: 0 is 1x, 1 is 2x, 3 is 8x and 4 is 16x. Mode 0
    // is minimum phase, 1 is linear phase. The separate render parameters keep their defaults.
    void setOversampling (int factorIndex, int modeIndex = 0)
    {
        setParam ("os_factor", (float) factorIndex);
        setParam ("os_mode", (float) modeIndex);
    }

    ProcessorChain& chain() { return plugin.getProcChain(); }

    void connect (BaseProcessor* from, BaseProcessor* to) { chain().addConnection ({ from, 0, to, 0 }); }
    void connectInputToOutput() { connect (&chain().getInputProcessor(), &chain().getOutputProcessor()); }

    /** Input -> test processor -> output; the processor adds nothing. */
    TestProcessor* insertRecorder()
    {
        auto recorder = std::make_unique<TestProcessor> ("Recorder", log);
        recorder->offset = 0.0f;
        // Taken before the move, because the chain owns the processor from addProcessor on. The
        // pointer is valid as long as the processor stays on the board.
        auto* raw = recorder.get();
        chain().addProcessor (std::move (recorder));
        connect (&chain().getInputProcessor(), raw);
        connect (raw, &chain().getOutputProcessor());
        return raw;
    }

    /** Runs numBlocks blocks of a continuing sine through processBlock; returns the whole output. */
    juce::AudioBuffer<float> runSine (int numChannels, int blockSize, int numBlocks)
    {
        juce::AudioBuffer<float> output (numChannels, blockSize * numBlocks);
        juce::AudioBuffer<float> block (numChannels, blockSize);
        for (int b = 0; b < numBlocks; ++b)
        {
            // processBlock overwrites its input, so the block is filled anew each round and its
            // result copied out.
            fillSine (block, sampleCounter);
            plugin.processBlock (block, midi);
            for (int ch = 0; ch < numChannels; ++ch)
                output.copyFrom (ch, b * blockSize, block, ch, 0, blockSize);
            // Runs on across calls, so successive calls in one test form an unbroken sine. Output
            // index i matches sineAt (i) only for a test's first call.
            sampleCounter += blockSize;
        }
        return output;
    }

    Thrum plugin;
    juce::MidiBuffer midi;
    // Gets an entry for each block a test processor handles, so its size tells how often the graph
    // ran and its entries how long the blocks were.
    CallLog log;
    int sampleCounter = 0;
};
} // namespace

//==============================================================================
TEST_F (ThrumTest, Has509ParametersInHostOrderWithTheirIdsNamesAndDefaults)
{
    const auto& params = plugin.getParameters();
    // Nine parameters of the plug-in's own and 500 forwarding slots.
    ASSERT_EQ (params.size(), 509);

    struct Expected
    {
        const char* id;
        const char* name;
        // For a choice this is index / (number of choices - 1): 2x is index 1 of five factors, so
        // 1 / 4 = 0.25.
        float defaultNormalised;
        const char* defaultText;
    };
    const Expected expected[] = {
        { "os_factor", "Oversampling Factor", 0.25f, "2x" },
        { "os_mode", "Oversampling Mode", 0.0f, "Min. Phase" },
        { "os_render_factor", "Oversampling Factor (render)", 0.25f, "2x" },
        { "os_render_mode", "Oversampling Mode (render)", 0.0f, "Min. Phase" },
        { "os_render_like_realtime", "Oversampling (render like real-time)", 1.0f, "On" },
        { "mono_mode", "Mode", 0.0f, "Mono" },
        { "in_gain", "In Gain", 0.5f, "0.00 dB" },
        { "out_gain", "Out Gain", 0.5f, "0.00 dB" },
        { "dry_wet", "Dry/Wet", 1.0f, "100%" },
    };

    for (int i = 0; i < params.size(); ++i)
    {
        auto* param = dynamic_cast<juce::AudioProcessorParameterWithID*> (params[i]);
        ASSERT_NE (param, nullptr) << i;
        // JUCE's Audio Unit wrapper sorts parameters by this hint, so a different value could
        // reorder them there.
        EXPECT_EQ (param->getVersionHint(), 100) << i;

        if (i < 9)
        {
            const auto& e = expected[i];
            EXPECT_EQ (param->paramID, e.id);
            EXPECT_EQ (param->getName (100), e.name);
            EXPECT_NEAR (param->getDefaultValue(), e.defaultNormalised, 1.0e-6f) << e.id;
            // The current value is checked beside the default, since construction also loads the
            // Default preset, which must leave these parameters at their defaults.
            EXPECT_NEAR (param->getValue(), e.defaultNormalised, 1.0e-6f) << e.id;
            EXPECT_EQ (param->getText (param->getDefaultValue(), 100), e.defaultText) << e.id;
        }
        else
        {
            // Slots count from 0 after the nine own parameters: index 9 is forward_param_0, index
            // 508 is forward_param_499.
            EXPECT_EQ (param->paramID, "forward_param_" + juce::String (i - 9));
            EXPECT_EQ (param->getName (100), "Blank");
            EXPECT_EQ (dynamic_cast<ferrox::ForwardingParameter*> (param)->getForwardedParameter(), nullptr);
        }
    }

    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice*> (params[5])->choices, (juce::StringArray { "Mono", "Stereo", "Left", "Right" }));
    // With 0 dB at the normalised 0.5 expected above, these ends imply a skewed range: a linear
    // one would have (-72 + 18) / 2 = -27 dB in its middle.
    auto* inGain = dynamic_cast<juce::RangedAudioParameter*> (params[6]);
    EXPECT_EQ (inGain->getNormalisableRange().start, -72.0f);
    EXPECT_EQ (inGain->getNormalisableRange().end, 18.0f);
}

TEST_F (ThrumTest, ProcessorsOnTheBoardReachTheHostThroughItsForwardingParameters)
{
    auto& manager = plugin.getParamForwardManager();
    EXPECT_EQ (chain().getParamForwardManager(), &manager);

    const auto& params = plugin.getParameters();
    // Host list and manager must hold the same objects in the same order, or slot i would drive a
    // parameter the host shows at another index.
    for (int i = 0; i < ParamForwardManager::numForwardedParameters; ++i)
        ASSERT_EQ (params[9 + i], manager.getForwardedParameters()[(size_t) i]) << i;

    auto* recorder = insertRecorder();
    auto* hostParam = dynamic_cast<ferrox::ForwardingParameter*> (params[9]);
    ASSERT_NE (hostParam, nullptr);
    // The first processor added takes the slots from 0 on, so host index 9 now leads to the
    // recorder's first parameter and its name changes from Blank to processor and parameter name.
    EXPECT_EQ (hostParam->getForwardedParameter(), recorder->getParameters()[0]);
    EXPECT_EQ (hostParam->getName (100), "Recorder: On/Off");
    EXPECT_EQ (recorder->getForwardingParamsSlotIndex(), 0);
}

TEST_F (ThrumTest, AnswersTheHostsFixedQueries)
{
    EXPECT_EQ (plugin.getName(), "Thrum");
    EXPECT_TRUE (plugin.acceptsMidi());
    EXPECT_FALSE (plugin.producesMidi());
    EXPECT_TRUE (plugin.supportsPresetLoad());
    // JUCE's name for an instance created directly and not by a plug-in wrapper.
    EXPECT_EQ (plugin.getWrapperTypeName(), "Undefined");
    EXPECT_EQ (plugin.getNumPrograms(), (int) PresetManager::getFactoryPresets().size());
    EXPECT_EQ (plugin.getProgramName (0), "Default");
    // No block has run yet, so this is the starting value, equal to the one used for hosts without
    // a tempo.
    EXPECT_EQ (chain().hostTempo.load(), 120.0);
}

TEST_F (ThrumTest, InstancesShareOneSettingsObject)
{
    const auto settings = ferrox::getSharedPluginSettings();
    Thrum second;
    EXPECT_EQ (ferrox::getSharedPluginSettings(), settings);
    // The local pointer, the fixture's plug-in and the second instance each hold one reference;
    // further holders are allowed.
    EXPECT_GE (settings.use_count(), 3);
}

TEST (ThrumLog, EachConstructionLogsTheDiagnosticTextAndExitsGracefully)
{
    juce::File logFile;
    {
        // The scope ends the plug-in's life before the file is read, because the closing line is
        // written on destruction. The File is copied out, as the logger goes with the plug-in.
        Thrum plugin;
        logFile = plugin.getPluginLogger().getLogFile();
        EXPECT_EQ (logFile.getParentDirectory().getFileName(), "Logs");
        EXPECT_TRUE (logFile.getFileName().startsWith ("Thrum_Log_"));
    }

    const auto text = logFile.loadFileAsString();
    EXPECT_TRUE (text.contains ("Version: Thrum 1.3.0\n"));
    // prepareToPlay has not run when this is logged, hence the zeros.
    EXPECT_TRUE (text.contains ("running at sample rate 0.0 kHz with block size 0\n"));
    EXPECT_TRUE (text.trimEnd().endsWith ("Exiting gracefully..."));
}

TEST (ThrumLog, ACrashedLogFoundAtConstructionIsKeptForTheEditor)
{
    // Has to exist before the plug-in does, since the search for crashed logs happens at
    // construction.
    const auto crashed = ferrox::test::writeCrashedLog (Thrum::logFolder);
    ASSERT_TRUE (crashed.existsAsFile());

    Thrum plugin;
    ASSERT_TRUE (plugin.getPendingCrashLog().has_value());
    EXPECT_EQ (*plugin.getPendingCrashLog(), crashed);
    EXPECT_TRUE (crashed.loadFileAsString().contains ("The crash in this log file is now being examined!"));
    crashed.deleteFile();
}

TEST_F (ThrumTest, TheEditorStateOpensAtTheDefaultSize)
{
    juce::Component editor;
    // The component has no size of its own before this; attaching it applies the stored size.
    plugin.getEditorState().uiState.attachToComponent (editor);
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 1000, 600));
    EXPECT_EQ (plugin.getEditorState().chain, &chain());
}

//==============================================================================
TEST_F (ThrumTest, ReportsTheLatencyOfJucesOversamplerForEveryFactorAndMode)
{
    using Filter = juce::dsp::Oversampling<float>::FilterType;
    for (int mode = 0; mode < 2; ++mode)
    {
        for (int order = 0; order <= 4; ++order)
        {
            setOversampling (order, mode);
            plugin.prepareToPlay (sampleRate, 256);

            // An oversampler built directly from JUCE gives the expected latency, so no table of
            // numbers is needed. The last argument asks for a whole number of samples, so the cast
            // to int loses nothing.
            juce::dsp::Oversampling<float> reference (2, (size_t) order, mode == 1 ? Filter::filterHalfBandFIREquiripple : Filter::filterHalfBandPolyphaseIIR,
                                                      true, true);
            reference.initProcessing (256);
            EXPECT_EQ (plugin.getLatencySamples(), (int) reference.getLatencyInSamples()) << "mode " << mode << " order " << order;
            // Holds here because these latencies lie within the bypass delay's reach of 1024
            // samples.
            EXPECT_EQ (plugin.getBypassDelaySamples(), (float) plugin.getLatencySamples());
        }
    }
}

TEST_F (ThrumTest, TheDryPathIsDelayedByExactlyTheReportedLatency)
{
    setOversampling (3, 1); // 8x linear phase
    // Leaves only the dry path audible, so the empty graph has no influence.
    setParam ("dry_wet", 0.0f);
    plugin.prepareToPlay (sampleRate, 128);
    const auto latency = plugin.getLatencySamples();
    ASSERT_GT (latency, 0);

    juce::AudioBuffer<float> buffer (2, 128);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    // Both channels carry the impulse because the default Mono mode averages them.
    buffer.setSample (1, 0, 1.0f);

    auto found = -1;
    // The impulse goes in once, so the first sample above the threshold is its delayed copy. Eight
    // blocks of 128 cover 1024 samples; if nothing arrives, found stays -1 and the comparison
    // fails.
    for (int b = 0; b < 8 && found < 0; ++b)
    {
        plugin.processBlock (buffer, midi);
        for (int i = 0; i < 128 && found < 0; ++i)
            if (std::abs (buffer.getSample (0, i)) > 1.0e-6f)
                found = b * 128 + i;
        // Without this the output would be fed back in as the next block's input.
        buffer.clear();
    }
    EXPECT_EQ (found, latency);
}

TEST_F (ThrumTest, TheLinearPhaseWetPathIsAlignedWithTheReportedLatency)
{
    setOversampling (2, 1); // 4x linear phase
    setParam ("mono_mode", 1.0f);
    plugin.prepareToPlay (sampleRate, 256);
    connectInputToOutput();
    const auto latency = plugin.getLatencySamples();

    const auto output = runSine (2, 256, 16);
    // Begins at 2048, past the start of the filters. The tolerance still catches an error of one
    // sample: the sine moves by up to 0.5 * 0.05 = 0.025 a sample, more than 0.01.
    for (int i = 2048; i < output.getNumSamples(); i += 7)
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (output.getSample (ch, i), sineAt (i - latency, ch), 1.0e-2f) << i;
}

TEST_F (ThrumTest, AChangedFactorIsReportedAndPreparesTheGraphInTheSameBlock)
{
    setOversampling (1);
    plugin.prepareToPlay (sampleRate, 64);
    auto* recorder = insertRecorder();
    ASSERT_EQ (recorder->prepareCalls.back().sampleRate, 2 * sampleRate);

    LatencyListener listener;
    plugin.addListener (&listener);
    // There is no prepareToPlay after this, so the next processBlock has to notice the change. The
    // test runs on the message thread, where the graph is prepared within that same call; the next
    // test shows the audio thread's case.
    setOversampling (2, 1);
    runSine (2, 64, 1);
    // The listener is a local and the plug-in outlives it, so it must be taken off again.
    plugin.removeListener (&listener);

    EXPECT_EQ (recorder->prepareCalls.back().sampleRate, 4 * sampleRate);
    EXPECT_EQ (recorder->prepareCalls.back().samplesPerBlock, 4 * 64);
    ASSERT_FALSE (log.empty());
    EXPECT_EQ (log.back().buffer->getNumSamples(), 4 * 64);
    // Factor and mode both changed, yet the host hears of the new latency once.
    EXPECT_EQ (listener.latencyNotifications, 1);
    EXPECT_EQ (plugin.getLatencySamples(), chain().getIOProcessor().getOversampling().currentLatencySamples());
}

TEST_F (ThrumTest, OnTheAudioThreadAFactorChangeIsPreparedOnTheMessageThreadWhileAudioPassesThrough)
{
    setOversampling (0);
    plugin.prepareToPlay (sampleRate, 64);
    auto* recorder = insertRecorder();
    const auto latencyBefore = plugin.getLatencySamples();

    setOversampling (1, 1); // 2x linear phase
    juce::AudioBuffer<float> block (2, 64);
    fillSine (block, 0);
    std::thread audioThread ([&] { plugin.processBlock (block, midi); });
    // Joined without running the message loop, so nothing posted to the message thread has been
    // handled yet and the checks below see exactly what the audio thread left behind.
    audioThread.join();

    // The audio thread neither prepared the processors nor ran them at the new
    // rate; the block still went through the stage at the new factor.
    EXPECT_EQ (recorder->prepareCalls.size(), 1u); // when it was added
    EXPECT_TRUE (log.empty());
    EXPECT_GT (block.getMagnitude (0, 0, 64), 0.0f);
    EXPECT_EQ (plugin.getLatencySamples(), latencyBefore);

    // The message thread catches up: processors at the new rate, latency reported.
    ASSERT_TRUE (ferrox::test::runMessageLoopUntil ([&] { return recorder->prepareCalls.size() == 2u && plugin.getLatencySamples() != latencyBefore; }));
    EXPECT_EQ (recorder->prepareCalls.back().sampleRate, 2 * sampleRate);

    // Again from another thread: with the processors prepared, the graph now runs the block at 2x.
    std::thread nextBlock ([&] { plugin.processBlock (block, midi); });
    nextBlock.join();
    ASSERT_EQ (log.size(), 1u);
    EXPECT_EQ (log[0].buffer->getNumSamples(), 2 * 64);
}

TEST_F (ThrumTest, ALatencyReportSetsTheHostLatencyAndTheBypassDelayWithinItsReach)
{
    LatencyListener listener;
    plugin.addListener (&listener);

    plugin.reportLatency (2000);
    EXPECT_EQ (plugin.getLatencySamples(), 2000);
    // The host is told the full 2000 samples, while the bypass delay stops at its maximum of 1024.
    EXPECT_EQ (plugin.getBypassDelaySamples(), 1024.0f);

    // Reporting the same latency again must not notify the host, so the count stays at 1.
    plugin.reportLatency (2000);
    EXPECT_EQ (listener.latencyNotifications, 1);

    // A negative latency is held at 0 for the delay.
    plugin.reportLatency (-1);
    EXPECT_EQ (plugin.getBypassDelaySamples(), 0.0f);
    plugin.removeListener (&listener);
}

//==============================================================================
TEST_F (ThrumTest, ThroughTheWetPathEachModeRoutesTheHostChannels)
{
    struct Case
    {
        int mode;
        int numChannels;
        float left, right; // expected output, for host channels holding 0.2 and 0.6
    };
    // Mono averages, (0.2 + 0.6) / 2 = 0.4, Stereo passes both channels, and modes 2 and 3 put
    // left or right on both. A mono host has just the 0.2, so mode 3 gives that instead of a right
    // channel.
    const Case cases[] = {
        { 0, 2, 0.4f, 0.4f }, { 1, 2, 0.2f, 0.6f }, { 2, 2, 0.2f, 0.2f }, { 3, 2, 0.6f, 0.6f },
        { 0, 1, 0.2f, 0.2f }, { 1, 1, 0.2f, 0.2f }, { 3, 1, 0.2f, 0.2f },
    };

    setOversampling (0);
    plugin.prepareToPlay (sampleRate, 32);
    connectInputToOutput();

    for (const auto& c : cases)
    {
        setParam ("mono_mode", (float) c.mode);
        juce::AudioBuffer<float> buffer (c.numChannels, 32);
        for (int ch = 0; ch < c.numChannels; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), ch == 0 ? 0.2f : 0.6f, 32);

        plugin.processBlock (buffer, midi);

        EXPECT_FLOAT_EQ (buffer.getSample (0, 31), c.left) << "mode " << c.mode << ", " << c.numChannels << " channels";
        if (c.numChannels == 2)
        {
            EXPECT_FLOAT_EQ (buffer.getSample (1, 31), c.right) << "mode " << c.mode;
        }
    }
}

TEST_F (ThrumTest, GainsSettleAtTheirExactFactorsAfterTheRamp)
{
    setOversampling (0);
    setParam ("in_gain", 6.0f);
    setParam ("out_gain", -15.0f);
    plugin.prepareToPlay (sampleRate, 480);
    connectInputToOutput();
    setParam ("in_gain", 9.0f); // ramps over 0.1 s from 6 dB

    const auto output = runSine (1, 480, 20);
    // Gains in series add in dB: 9 - 15 = -6 dB, a factor of about 0.5.
    const auto expectedGain = juce::Decibels::decibelsToGain (9.0f - 15.0f);

    // 0.1 s is 4800 samples, ten of the twenty blocks, so the second half runs at the final gain.
    const auto rampEnd = (int) (0.1 * sampleRate);
    for (int i = rampEnd + 1; i < output.getNumSamples(); i += 13)
        EXPECT_NEAR (output.getSample (0, i), sineAt (i) * expectedGain, 1.0e-5f) << i;

    // Mid-ramp the gain lies between its end points.
    const auto midRamp = rampEnd / 2;
    // The gain is recovered by division, which needs a sample away from a zero crossing: at index
    // 2400 the sine is about 0.29.
    const auto midGain = output.getSample (0, midRamp) / sineAt (midRamp);
    EXPECT_GT (midGain, juce::Decibels::decibelsToGain (6.0f - 15.0f));
    EXPECT_LT (midGain, expectedGain);
}

TEST_F (ThrumTest, AGraphWithoutPathMixesSilenceWithTheDelayedDrySignal)
{
    setOversampling (1); // 2x, some latency
    setParam ("mono_mode", 1.0f);
    setParam ("dry_wet", 0.5f);
    plugin.prepareToPlay (sampleRate, 256);
    const auto latency = plugin.getLatencySamples();

    const auto output = runSine (2, 256, 4);
    // The graph has no cable and adds silence, so at a mix of 0.5 half of the delayed dry signal
    // is all that is left.
    for (int i = latency; i < output.getNumSamples(); i += 11)
        EXPECT_NEAR (output.getSample (1, i), 0.5f * sineAt (i - latency, 1), 1.0e-6f) << i;
    // Until the first input sample has passed the delay, the output is exactly zero.
    EXPECT_EQ (output.getMagnitude (1, 0, latency), 0.0f);

    setParam ("dry_wet", 1.0f);
    // A new mix is reached over one block, so this output is thrown away and only the next block
    // has to be silent.
    runSine (2, 256, 1); // the ramp from 0.5
    const auto silent = runSine (2, 256, 1);
    EXPECT_EQ (silent.getMagnitude (0, 256), 0.0f);
}

TEST_F (ThrumTest, ADryWetChangeCrossfadesLinearlyOverExactlyOneBlock)
{
    setOversampling (0); // no latency: dry is the input itself
    plugin.prepareToPlay (sampleRate, 100);
    setParam ("dry_wet", 0.0f); // from 1 (silent empty graph) to 0 (dry)

    juce::AudioBuffer<float> block (1, 100);
    juce::FloatVectorOperations::fill (block.getWritePointer (0), 1.0f, 100);
    plugin.processBlock (block, midi);
    // The input is 1 and the wet part silent, so each sample shows the dry share itself: 0 at i =
    // 0, 0.5 at i = 50 and 0.99 at the last. The full 1.0 comes with the first sample of the next
    // block, which is checked after this.
    for (int i = 0; i < 100; ++i)
        EXPECT_NEAR (block.getSample (0, i), (float) i / 100.0f, 1.0e-6f) << i;

    juce::FloatVectorOperations::fill (block.getWritePointer (0), 1.0f, 100);
    plugin.processBlock (block, midi);
    for (int i = 0; i < 100; ++i)
        EXPECT_FLOAT_EQ (block.getSample (0, i), 1.0f) << i;
}

//==============================================================================
TEST_F (ThrumTest, BypassedOutputIsTheInputDelayedByTheLatencyWithoutAGap)
{
    setOversampling (4, 1); // 16x linear phase
    plugin.prepareToPlay (sampleRate, 64);
    const auto latency = plugin.getLatencySamples();
    // A latency longer than one block forces the delay to carry samples over block borders.
    ASSERT_GT (latency, 64);

    // Normal and bypassed blocks alternate; the bypass path keeps running.
    juce::AudioBuffer<float> block (2, 64);
    juce::AudioBuffer<float> bypassed (2, 64 * 12);
    for (int b = 0; b < 12; ++b)
    {
        fillSine (block, b * 64);
        // Bypasses blocks 2, 5, 8 and 11. The samples due there went in during earlier blocks, so
        // processBlock has to feed the bypass delay as well, or there would be a gap at each
        // switch.
        if (b % 3 == 2)
        {
            plugin.processBlockBypassed (block, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 64; ++i)
                {
                    const auto n = b * 64 + i;
                    EXPECT_FLOAT_EQ (block.getSample (ch, i), n >= latency ? sineAt (n - latency, ch) : 0.0f) << n;
                }
        }
        else
        {
            plugin.processBlock (block, midi);
        }
    }
}

TEST_F (ThrumTest, BlocksPassUntouchedWhileAGraphEditHoldsTheLock)
{
    plugin.prepareToPlay (sampleRate, 64);
    connectInputToOutput();

    juce::AudioBuffer<float> block (2, 64);
    fillSine (block, 0);
    juce::AudioBuffer<float> original;
    original.makeCopyOf (block);
    {
        // Held by the same thread that calls processBlock, so the call can only return if it tries
        // the lock and gives up; waiting for it would hang here. An audio thread must not wait for
        // an edit.
        const juce::SpinLock::ScopedLockType editInProgress (chain().getProcessingLock());
        plugin.processBlock (block, midi);
    }
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            EXPECT_EQ (block.getSample (ch, i), original.getSample (ch, i));
}

TEST_F (ThrumTest, TheOutputGuardSilencesRunawayBlocksAndTheNextBlockStartsClean)
{
    setOversampling (1);
    setParam ("dry_wet", 0.0f);
    plugin.prepareToPlay (sampleRate, 64);
    connectInputToOutput();

    // In the default Mono mode the two channels are averaged: 300 reaches the output as 150.
    for (const auto bad : { 300.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        juce::AudioBuffer<float> block (2, 64);
        fillSine (block, 0);
        // A single bad sample, in one channel, must silence the whole block in both channels.
        block.setSample (1, 20, bad);
        plugin.processBlock (block, midi);
        EXPECT_EQ (block.getMagnitude (0, 0, 64), 0.0f);
        EXPECT_EQ (block.getMagnitude (1, 0, 64), 0.0f);
        // JUCE sets this flag in clear(), so zeros written sample by sample would not satisfy it.
        EXPECT_TRUE (block.hasBeenCleared());
    }

    // The wet path was reset too, so finite input gives finite output again.
    setParam ("dry_wet", 1.0f);
    // A NaN left in a recursive filter would feed itself and come out in the following blocks too;
    // four finite blocks show that the reset reached the wet path.
    const auto output = runSine (2, 64, 4);
    for (int i = 0; i < output.getNumSamples(); ++i)
        ASSERT_TRUE (std::isfinite (output.getSample (0, i)) && std::abs (output.getSample (0, i)) < 1.0f) << i;
}

TEST_F (ThrumTest, TheHostTempoIsPublishedAnd120WhenThereIsNone)
{
    plugin.prepareToPlay (sampleRate, 64);
    FixedTempoPlayHead playHead;
    plugin.setPlayHead (&playHead);

    // The tempo is read while a block is processed, so a new value shows in hostTempo only after a
    // block has run.
    const auto tempoAfterBlock = [this] (std::optional<double> bpm, FixedTempoPlayHead& head)
    {
        head.bpm = bpm;
        runSine (2, 64, 1);
        return chain().hostTempo.load();
    };
    EXPECT_EQ (tempoAfterBlock (90.0, playHead), 90.0);
    EXPECT_EQ (tempoAfterBlock (std::nullopt, playHead), 120.0);
    // A tempo of zero counts as none, so processors that divide by it never get 0.
    EXPECT_EQ (tempoAfterBlock (0.0, playHead), 120.0);

    // Covers the host without a play head, and also takes back the pointer to a local object.
    plugin.setPlayHead (nullptr);
    runSine (2, 64, 1);
    EXPECT_EQ (chain().hostTempo.load(), 120.0);
}

TEST_F (ThrumTest, MidiReachesProcessorsAtOversampledPositions)
{
    setOversampling (2); // 4x
    plugin.prepareToPlay (sampleRate, 64);
    auto* recorder = insertRecorder();

    midi.addEvent (juce::MidiMessage::noteOn (1, 64, 0.8f), 10);
    runSine (2, 64, 1);
    // Positions scale with the factor: sample 10 at 4x is sample 40.
    EXPECT_EQ (recorder->midiPositions, std::vector<int> { 40 });
}

TEST_F (ThrumTest, SteadyStateBlocksAllocateNothing)
{
    // Stereo and a partial mix keep both the wet and the dry path at work in the counted blocks.
    setParam ("mono_mode", 1.0f);
    setParam ("dry_wet", 0.7f);
    plugin.prepareToPlay (sampleRate, 256);
    auto* recorder = insertRecorder();
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, 0.8f), 3);
    runSine (2, 256, 4); // gains and mix settle, buffers reach their sizes
    log.reserve (1000); // the recorder's own bookkeeping must not count
    recorder->midiPositions.reserve (1000);

    const ferrox::test::ScopedAllocationCounter counter;
    runSine (2, 256, 32);
    juce::AudioBuffer<float> bypassBlock (2, 256);
    // Bypassed blocks run on the audio thread too and are held to the same rule.
    plugin.processBlockBypassed (bypassBlock, midi);
    EXPECT_EQ (counter.getNumAllocations(), 0u);
}

//==============================================================================
TEST_F (ThrumTest, BlocksBeforeTheFirstPrepareAndWithoutChannelsPassSafely)
{
    juce::AudioBuffer<float> block (2, 64);
    fillSine (block, 0);
    juce::AudioBuffer<float> original;
    original.makeCopyOf (block);
    // Without a prepare there are no buffers sized for the block, so both calls have to hand it on
    // unchanged.
    plugin.processBlock (block, midi);
    plugin.processBlockBypassed (block, midi);
    EXPECT_EQ (block.getSample (1, 30), original.getSample (1, 30));

    plugin.prepareToPlay (sampleRate, 64);
    // With no channels or no samples there is no output to compare; the calls just have to return.
    juce::AudioBuffer<float> noChannels (0, 64);
    plugin.processBlock (noChannels, midi);
    plugin.processBlockBypassed (noChannels, midi);
    juce::AudioBuffer<float> noSamples (2, 0);
    plugin.processBlock (noSamples, midi);
}

TEST_F (ThrumTest, AHostForcingFourChannelsGetsLeftAndRightAlternatelyAndNoOverrun)
{
    setOversampling (0);
    setParam ("mono_mode", 1.0f);
    plugin.prepareToPlay (sampleRate, 32);
    connectInputToOutput();

    juce::AudioBuffer<float> block (4, 32);
    // Channels 2 and 3 both start at 0.2, so the 0.6 expected in channel 3 can only have come from
    // the right output.
    for (int ch = 0; ch < 4; ++ch)
        juce::FloatVectorOperations::fill (block.getWritePointer (ch), ch == 1 ? 0.6f : 0.2f, 32);
    plugin.processBlock (block, midi);
    EXPECT_FLOAT_EQ (block.getSample (0, 10), 0.2f);
    EXPECT_FLOAT_EQ (block.getSample (1, 10), 0.6f);
    EXPECT_FLOAT_EQ (block.getSample (2, 10), 0.2f);
    EXPECT_FLOAT_EQ (block.getSample (3, 10), 0.6f);

    plugin.processBlockBypassed (block, midi);
    // This is the value processBlock left there.
    EXPECT_FLOAT_EQ (block.getSample (3, 10), 0.6f); // beyond the delay's channels: passed on
}

TEST_F (ThrumTest, BlocksLargerThanPreparedRunInPartsWithTheirMidi)
{
    setOversampling (0);
    setParam ("mono_mode", 1.0f);
    plugin.prepareToPlay (sampleRate, 64);
    auto* recorder = insertRecorder();

    midi.addEvent (juce::MidiMessage::noteOn (1, 64, 0.8f), 150);
    juce::AudioBuffer<float> block (2, 200);
    fillSine (block, 0);
    plugin.processBlock (block, midi);

    ASSERT_EQ (log.size(), 4u); // 64 + 64 + 64 + 8
    EXPECT_EQ (log.back().buffer->getNumSamples(), 8);
    // The parts start at 0, 64, 128 and 192, so the event belongs to the third and its position is
    // counted from that part's start: 22.
    EXPECT_EQ (recorder->midiPositions, std::vector<int> { 150 - 128 }); // in the third part
    // Compares across the joints as well, so a sample lost or repeated between two parts would
    // show.
    for (int i = 0; i < 200; i += 9)
        EXPECT_FLOAT_EQ (block.getSample (0, i), sineAt (i, 0)) << i;
}

TEST_F (ThrumTest, APrepareWithoutABlockSizeStillProcessesBlocks)
{
    setOversampling (0);
    setParam ("mono_mode", 1.0f);
    // A host may name no block size; blocks of 512 samples then all exceed it and must still come
    // through whole.
    plugin.prepareToPlay (sampleRate, 0);
    connectInputToOutput();

    const auto output = runSine (2, 512, 2);
    for (int i = 0; i < output.getNumSamples(); i += 17)
        EXPECT_FLOAT_EQ (output.getSample (0, i), sineAt (i, 0)) << i;
}

TEST_F (ThrumTest, AMemoryWarningClearsTheUndoHistory)
{
    // Changes nothing, but perform has to return true, as JUCE's UndoManager keeps only actions
    // that succeeded.
    struct Dummy : juce::UndoableAction
    {
        bool perform() override { return true; }
        bool undo() override { return true; }
    };
    plugin.getUndoManager().perform (new Dummy());
    ASSERT_TRUE (plugin.getUndoManager().canUndo());
    plugin.memoryWarningReceived();
    EXPECT_FALSE (plugin.getUndoManager().canUndo());
}

TEST_F (ThrumTest, PresetRequestsFromACLAPHostForFilesThatAreNotThereLoadNothing)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    // The folder exists, so existence alone must not be enough: only a file can be a preset.
    EXPECT_FALSE (plugin.presetLoadFromLocation (0, folder.getFullPathName().toRawUTF8(), ""));
    EXPECT_FALSE (plugin.presetLoadFromLocation (0, nullptr, ""));
    EXPECT_FALSE (plugin.presetLoadFromLocation (0, "relative/path.ferxpreset", ""));
    // In CLAP, location kind 0 is a file and 1 the plug-in's own presets; 2 is neither, so even a
    // valid preset name loads nothing.
    EXPECT_FALSE (plugin.presetLoadFromLocation (2, nullptr, "Default"));
    EXPECT_TRUE (chain().getInputProcessor().getOutputConnections (0).empty()) << "the board is as it was";

    // Loading Default brings back the cable from input to output that the fixture took away, hence
    // the one connection.
    EXPECT_TRUE (plugin.presetLoadFromLocation (1, nullptr, "Default"));
    EXPECT_EQ (chain().getInputProcessor().getOutputConnections (0).size(), 1u);
}
