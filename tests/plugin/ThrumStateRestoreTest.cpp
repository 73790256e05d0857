// Project states restored the way hosts do it: on a thread of the host's
// while the audio thread plays, and from bytes that are not a state.
#include <thrum/plugin/ThrumPlugin.h>
#include <thrum/graph/ProcessorChainStateHelper.h>
#include <thrum/graph/ProcessorStore.h>
#include <support/MessageLoop.h>

#include "HostThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>

namespace
{
constexpr int blockSize = ferrox::test::AudioThread::blockSize;

class ThrumStateRestoreTest : public ::testing::Test
{
protected:
    ThrumStateRestoreTest() { plugin.prepareToPlay (48000.0, blockSize); }

    /** Adds the named processors in a row between the input and the output; returns the state. */
    juce::MemoryBlock stateOfChain (std::initializer_list<const char*> names)
    {
        auto& chain = plugin.getProcChain();
        BaseProcessor* previous = &chain.getInputProcessor();
        for (const auto* name : names)
        {
            auto processor = chain.getProcStore().createProcByName (name);
            auto* raw = processor.get();
            chain.addProcessor (std::move (processor));
            chain.addConnection ({ previous, 0, raw, 0 });
            previous = raw;
        }
        chain.addConnection ({ previous, 0, &chain.getOutputProcessor(), 0 });

        juce::MemoryBlock state;
        plugin.getStateInformation (state);
        return state;
    }

    juce::MemoryBlock currentState()
    {
        juce::MemoryBlock state;
        plugin.getStateInformation (state);
        return state;
    }

    Thrum plugin;
};
} // namespace

TEST_F (ThrumStateRestoreTest, StatesRestoredOnAHostThreadWhileAudioRunsTakeEffectWhole)
{
    const auto empty = currentState();
    const auto drive = stateOfChain ({ "Clean Gain", "Tube Screamer" });
    plugin.setStateInformation (empty.getData(), (int) empty.getSize());
    const auto split = stateOfChain ({ "Stereo Splitter", "Stereo Merger" });

    const ferrox::test::AudioThread audio (plugin);

    // The host's own thread restores; the graph is rebuilt on the message thread.
    ferrox::test::onHostThread ([&] {
        for (int round = 0; round < 6; ++round)
        {
            const auto& state = round % 2 == 0 ? drive : split;
            plugin.setStateInformation (state.getData(), (int) state.getSize());
        }
    });

    const auto blocksNow = audio.numBlocks();
    EXPECT_TRUE (ferrox::test::runMessageLoopUntil ([&] { return audio.numBlocks() > blocksNow + 4; }, 60000));
    EXPECT_TRUE (audio.allFinite());
    EXPECT_EQ (currentState(), split);
}

TEST_F (ThrumStateRestoreTest, BytesThatAreNotAStateChangeNothing)
{
    const auto saved = stateOfChain ({ "Clean Gain" });
    const auto* bytes = static_cast<const char*> (saved.getData());

    // The saved state's text with a cut-short multi-byte sequence in its
    // version attribute (JUCE's parser would step past the end of it).
    std::string text (bytes + 8, saved.getSize() - 9);
    const auto at = text.find ("1.3.0");
    ASSERT_NE (at, std::string::npos);
    text.replace (at, 5, "1.3.\xef");
    juce::MemoryOutputStream notUtf8;
    notUtf8.writeInt ((int) 0x21324356);
    notUtf8.writeInt ((int) text.size());
    notUtf8.write (text.data(), text.size() + 1);

    const std::vector<juce::MemoryBlock> notStates {
        notUtf8.getMemoryBlock(),
        juce::MemoryBlock (bytes, saved.getSize() / 2),
        juce::MemoryBlock (bytes + 8, saved.getSize() - 8),
        juce::MemoryBlock ("\x56\x43\x32\x21\xff\xff\xff\x7f<state", 14),
    };
    for (const auto& bad : notStates)
    {
        plugin.setStateInformation (bad.getData(), (int) bad.getSize());
        EXPECT_EQ (currentState(), saved);
    }
}
