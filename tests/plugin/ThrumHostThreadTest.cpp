// What hosts do from threads of their own: construct the plug-in, select
// programs, restore and save states, while audio runs and the message thread
// goes on with its timers and the user's undo.
#include "HostThreads.h"

#include <random>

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
