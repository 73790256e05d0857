/*
 * Builds a small processor graph inside a whole plug-in instance, plays a sine through it and
 * checks both the level that comes out and the pitch a side-chained tuner reads. The processors
 * come from a store over the registry, go into the plug-in's own chain and are then cabled by
 * pointer and port. Settings, cables and stereo mode are in place before prepareToPlay, and the
 * tuner's task runs by hand after the last block.
 */
#include <thrum/core/GraphIOStage.h>
#include <thrum/processors/ProcessorRegistry.h>
#include <thrum/plugin/ThrumPlugin.h>
#include <thrum/processors/utility/Tuner.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Ownership moves into the chain, so the raw pointer is taken before the move and is good only
// while the chain holds the processor.
BaseProcessor* addByName (Thrum& plugin, ProcessorStore& store, const juce::String& name)
{
    auto processor = store.createProcByName (name);
    auto* raw = processor.get();
    plugin.getProcChain().addProcessor (std::move (processor));
    return raw;
}

// Parameters take 0 to 1 values, so the plain value goes through the parameter's own range first.
// The id must exist, as the lookup is not checked.
void setPlain (BaseProcessor& processor, const juce::String& id, float plainValue)
{
    auto* param = processor.getVTS().getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
}
} // namespace

TEST (ThrumUtilityGraphTest, PluginPlaysAGraphOfUtilityProcessors)
{
    Thrum plugin;
    juce::UndoManager undoManager;
    ProcessorStore store (&undoManager, getProcessorRegistry());
    auto& chain = plugin.getProcChain();
    auto* input = &chain.getInputProcessor();
    auto* output = &chain.getOutputProcessor();
    // Left in place, this cable would give the dry input a second path to the output beside the +6
    // dB one.
    chain.removeConnection ({ input, 0, output, 0 }); // the Default preset's cable

    // Input -> Clean Gain (+6 dB) -> Stereo Splitter (M/S) -> Stereo Merger (M/S) -> DC Blocker -> Output,
    // with a Tuner listening to the input.
    auto* gain = addByName (plugin, store, "Clean Gain");
    auto* splitter = addByName (plugin, store, "Stereo Splitter");
    auto* merger = addByName (plugin, store, "Stereo Merger");
    auto* blocker = addByName (plugin, store, "DC Blocker");
    auto* tuner = dynamic_cast<Tuner*> (addByName (plugin, store, "Tuner"));
    ASSERT_NE (tuner, nullptr);
    setPlain (*gain, "gain", 6.0f);
    setPlain (*splitter, "mode", 1.0f);
    setPlain (*merger, "mode", 1.0f);
    chain.addConnection ({ input, 0, gain, 0 });
    chain.addConnection ({ input, 0, tuner, 0 });
    chain.addConnection ({ gain, 0, splitter, 0 });
    chain.addConnection ({ splitter, 0, merger, 0 });
    chain.addConnection ({ splitter, 1, merger, 1 });
    chain.addConnection ({ merger, 0, blocker, 0 });
    chain.addConnection ({ blocker, 0, output, 0 });

    // Stereo routing, so the mid/side pair sees both channels.
    for (auto* param : plugin.getParameters())
        if (auto* withID = dynamic_cast<juce::RangedAudioParameter*> (param); withID != nullptr && withID->getParameterID() == GraphIOStage::channelModeID)
            withID->setValueNotifyingHost (withID->convertTo0to1 (1.0f));

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    plugin.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    plugin.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    double inSquares = 0.0, outSquares = 0.0;
    constexpr int numBlocks = 200;
    // 200 blocks of 512 make 102400 samples, about 2.1 s; only blocks 100 to 199 are measured,
    // after the start has settled.
    for (int b = 0; b < numBlocks; ++b)
    {
        for (int n = 0; n < blockSize; ++n)
        {
            // The phase comes from the absolute sample index, so the sine runs on unbroken across
            // block edges.
            const auto x = 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * (b * blockSize + n) / sampleRate);
            buffer.setSample (0, n, x);
            buffer.setSample (1, n, 0.5f * x);
            if (b >= numBlocks / 2)
                inSquares += (double) x * x;
        }
        // Works in place, so the input's squares have to be summed before this call.
        plugin.processBlock (buffer, midi);
        if (b >= numBlocks / 2)
            for (int n = 0; n < blockSize; ++n)
                outSquares += (double) buffer.getSample (0, n) * buffer.getSample (0, n);
    }

    // The M/S pair returns left and right unchanged, so the output is the input at +6 dB.
    EXPECT_NEAR (juce::Decibels::gainToDecibels (std::sqrt (outSquares / inSquares)), 6.0, 0.1);

    auto& task = tuner->getTunerTask();
    task.runSlice();
    EXPECT_NEAR (task.getPublishedFrequency(), 440.0, 2.0);
    plugin.releaseResources();
}
