// What hosts do from threads of their own: construct the plug-in, select
// programs, restore and save states, while audio runs and the message thread
// goes on with its timers and the user's undo.
#include "HostThreads.h"

#include <thrum/graph/ProcessorStore.h>
#include <thrum/gui/ThrumPluginEditor.h>

#include <algorithm>
#include <random>
#include <thread>
#include <vector>

namespace
{
using ferrox::test::AudioThread;
using ferrox::test::onHostThread;

std::unique_ptr<juce::XmlElement> stateXml (Thrum& plugin)
{
    juce::MemoryBlock block;
    plugin.getStateInformation (block);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}
} // namespace

TEST (ThrumHostThreadTest, AnInstanceMadeOnAHostThreadStartsWithTheDefaultGraphUnmodified)
{
    std::unique_ptr<Thrum> plugin;
    onHostThread ([&] { plugin = std::make_unique<Thrum>(); });
    ASSERT_NE (plugin, nullptr);

    // Whatever the message thread runs after construction must not mark the preset.
    ferrox::test::runMessageLoopUntil ([] { return false; }, 100);

    auto* presets = plugin->getPresetManager();
    ASSERT_NE (presets->getCurrentPreset(), nullptr);
    EXPECT_EQ (presets->getCurrentPreset()->getName(), "Default");
    EXPECT_FALSE (presets->getIsDirty());
    EXPECT_FALSE (plugin->getUndoManager().canUndo());

    // The Default graph is there at once: the input leads to the output.
    auto& chain = plugin->getProcChain();
    ASSERT_EQ (chain.getInputProcessor().getNumOutputConnections (0), 1);
    EXPECT_EQ (chain.getInputProcessor().getOutputConnections (0).front().endProc, &chain.getOutputProcessor());

    const auto xml = stateXml (*plugin);
    ASSERT_NE (xml, nullptr);
    ASSERT_NE (xml->getChildByName ("Preset_State"), nullptr);
    EXPECT_EQ (xml->getChildByName ("Preset_State")->getStringAttribute ("preset_dirty"), "0");

    onHostThread ([&] { plugin.reset(); });
}

TEST (ThrumHostThreadTest, ProgramChangesAndRestoresFromAHostThreadWhileAudioRunsAndTheUserUndoes)
{
    Thrum plugin;
    plugin.prepareToPlay (48000.0, AudioThread::blockSize);
    ASSERT_GT (plugin.getNumPrograms(), 2);

    // Two states to restore: the factory programs 1 and 2 as saved projects.
    std::vector<juce::MemoryBlock> states (2);
    for (int i = 0; i < 2; ++i)
    {
        plugin.setCurrentProgram (i + 1);
        plugin.getStateInformation (states[(size_t) i]);
    }
    plugin.setCurrentProgram (0);

    const AudioThread audio (plugin);
    std::atomic<bool> hostDone { false };
    std::atomic<int> wrongAnswers { 0 };
    std::thread host ([&] {
        std::mt19937 random (7);
        const auto numPrograms = plugin.getNumPrograms();
        for (int round = 0; round < 40; ++round)
        {
            const auto program = (int) (random() % (unsigned) numPrograms);
            plugin.setCurrentProgram (program);

            // What the host reads back at once is the program it selected.
            if (plugin.getCurrentProgram() != program || plugin.getProgramName (program).isEmpty())
                ++wrongAnswers;

            if (round % 4 == 3)
            {
                const auto& state = states[(size_t) (round / 4) % 2];
                plugin.setStateInformation (state.getData(), (int) state.getSize());
            }

            juce::MemoryBlock saved;
            plugin.getStateInformation (saved);
        }
        hostDone = true;
    });

    // Meanwhile the user undoes and redoes on the message thread.
    auto step = 0;
    EXPECT_TRUE (ferrox::test::runMessageLoopUntil ([&] {
                     auto& history = plugin.getUndoManager();
                     if (++step % 3 == 0 && history.canUndo())
                         history.undo();
                     else if (step % 5 == 0 && history.canRedo())
                         history.redo();
                     return hostDone.load();
                 },
                                                    120000));
    host.join();

    const auto blocksNow = audio.numBlocks();
    EXPECT_TRUE (ferrox::test::runMessageLoopUntil ([&] { return audio.numBlocks() > blocksNow + 4; }, 60000));
    EXPECT_TRUE (audio.allFinite());
    EXPECT_EQ (wrongAnswers.load(), 0);

    // The last restore stands whole: its preset, its graph, not modified.
    onHostThread ([&] { plugin.setStateInformation (states[1].getData(), (int) states[1].getSize()); });
    EXPECT_EQ (plugin.getCurrentProgram(), 2);
    EXPECT_FALSE (plugin.getPresetManager()->getIsDirty());
    juce::MemoryBlock now;
    plugin.getStateInformation (now);
    EXPECT_EQ (now, states[1]);
}

namespace
{
/** Three saved projects told apart by their graphs, each made from the plug-in's state as it was; that state comes back afterwards. */
std::vector<juce::MemoryBlock> distinctStates (Thrum& plugin)
{
    juce::MemoryBlock initial;
    plugin.getStateInformation (initial);

    std::vector<juce::MemoryBlock> states;
    for (const auto& names : std::vector<std::vector<const char*>> { { "Clean Gain" }, { "DC Blocker", "Clean Gain" }, { "Stereo Splitter", "Stereo Merger" } })
    {
        auto& chain = plugin.getProcChain();
        BaseProcessor* previous = &chain.getInputProcessor();
        for (const auto* name : names)
        {
            auto processor = chain.getProcStore().createProcByName (name);
            auto* added = processor.get();
            chain.addProcessor (std::move (processor));
            chain.addConnection ({ previous, 0, added, 0 });
            previous = added;
        }
        chain.addConnection ({ previous, 0, &chain.getOutputProcessor(), 0 });

        plugin.getStateInformation (states.emplace_back());
        plugin.setStateInformation (initial.getData(), (int) initial.getSize());
    }
    return states;
}

/** Every processor of the graph has its editor on the board. */
bool boardShowsTheGraph (ThrumPluginEditor& editor, ProcessorChain& chain)
{
    auto& board = editor.getBoardViewport().getBoard();
    return std::all_of (chain.getProcessors().begin(), chain.getProcessors().end(),
                        [&board] (const auto& processor) { return board.findEditorForProcessor (processor.get()) != nullptr; })
           && board.getProcessorEditors().size() == (int) chain.getProcessors().size();
}

double millisecondsSince (double start) { return juce::Time::getMillisecondCounterHiRes() - start; }
} // namespace

// JUCE's hosting holds its message-manager lock around these calls; the
// thread that holds it holds the message thread still, so the work cannot
// wait for the message thread: it is done at once, on the calling thread.
TEST (ThrumHostThreadTest, AThreadHoldingTheMessageManagerLockRestoresAndSavesAtOnceWithTheEditorOpen)
{
    Thrum plugin;
    const auto states = distinctStates (plugin);
    ThrumPluginEditor editor (plugin);

    std::vector<juce::MemoryBlock> reads;
    std::vector<bool> boardFollowed;
    auto longestCallMs = 0.0;
    onHostThread ([&] {
        const juce::MessageManagerLock lock;
        for (const auto& state : states)
        {
            auto start = juce::Time::getMillisecondCounterHiRes();
            plugin.setStateInformation (state.getData(), (int) state.getSize());
            longestCallMs = std::max (longestCallMs, millisecondsSince (start));
            boardFollowed.push_back (boardShowsTheGraph (editor, plugin.getProcChain()));

            start = juce::Time::getMillisecondCounterHiRes();
            plugin.getStateInformation (reads.emplace_back());
            longestCallMs = std::max (longestCallMs, millisecondsSince (start));
        }
    });

    EXPECT_LT (longestCallMs, (double) Thrum::hostCallTimeoutMs) << "no call waits on the message thread its caller holds";
    ASSERT_EQ (reads.size(), states.size());
    for (size_t i = 0; i < states.size(); ++i)
    {
        EXPECT_EQ (reads[i], states[i]) << "the read after restore " << i;
        EXPECT_TRUE (boardFollowed[i]) << "the board shows restore " << i << " while the lock is still held";
    }
}

// A host's message thread may also be held by a lock the plug-in's message
// manager does not know (a host's own copy of JUCE, once the editor runs in
// the host's loop): the calls must not wait on it either, and a save made
// before the message thread has applied a restore still answers with it.
TEST (ThrumHostThreadTest, SavesAndRestoresFromAHostThreadThatTheMessageThreadWaitsOn)
{
    Thrum plugin;
    const auto states = distinctStates (plugin);
    juce::MemoryBlock initial;
    plugin.getStateInformation (initial);

    // The message thread joins the host's thread and runs nothing meanwhile.
    juce::MemoryBlock firstRead;
    std::vector<juce::MemoryBlock> reads;
    auto longestCallMs = 0.0;
    std::thread host ([&] {
        auto start = juce::Time::getMillisecondCounterHiRes();
        plugin.getStateInformation (firstRead);
        longestCallMs = std::max (longestCallMs, millisecondsSince (start));
        for (const auto& state : states)
        {
            start = juce::Time::getMillisecondCounterHiRes();
            plugin.setStateInformation (state.getData(), (int) state.getSize());
            plugin.getStateInformation (reads.emplace_back());
            longestCallMs = std::max (longestCallMs, millisecondsSince (start) / 2.0);
        }
    });
    host.join();

    EXPECT_LT (longestCallMs, (double) Thrum::hostCallTimeoutMs) << "no call waits out its time on a message thread that does nothing";
    EXPECT_EQ (firstRead, initial) << "with nothing pending, the state is made on the host's thread";
    ASSERT_EQ (reads.size(), states.size());
    for (size_t i = 0; i < states.size(); ++i)
        EXPECT_EQ (reads[i], states[i]) << "the read after restore " << i << " answers with it before it is applied";

    // Free again, the message thread applies the restores in their order before it saves.
    juce::MemoryBlock now;
    plugin.getStateInformation (now);
    EXPECT_EQ (now, states.back());
    EXPECT_FALSE (plugin.getPresetManager()->getIsDirty());
    EXPECT_FALSE (plugin.getUndoManager().canUndo());
}
