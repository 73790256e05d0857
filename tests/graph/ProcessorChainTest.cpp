/*
 * Runs blocks through a processor graph and checks which processors ran, in what order, on which
 * buffer and with what result. A test lays cables between the chain's input, some test processors
 * and the chain's output, runs a block, then reads the shared call log and the finished block. The
 * first sample counts the steps passed: the input is 10 on the left channel, and a test processor
 * adds 1 unless it is read-only. Later tests cover preparation for other sample rates and block
 * sizes, partly from a second thread, and the records kept of cables and processors.
 */
#include "GraphTestProcessor.h"

#include <thread>

using ferrox::test::GraphTest;
using ferrox::test::TestProcessor;

namespace
{
using Order = std::vector<const BaseProcessor*>;

class ProcessorChainTest : public GraphTest
{
protected:
    // Comparing against this address tells whether a processor worked in the graph's own input
    // storage or in a copy held by one of its inputs.
    juce::AudioBuffer<float>* entryBuffer() { return &chain.getInputProcessor().blockBuffer; }
};
} // namespace

TEST_F (ProcessorChainTest, AnEmptyBoardGivesSilenceAndRunsNothing)
{
    // The meters start above zero, so the zeros expected below prove that the block wrote to them
    // even though no processor ran.
    chain.getInputProcessor().peakLevels.levels[0] = 0.7f;
    chain.getOutputProcessor().peakLevels.levels[1] = 0.7f;

    EXPECT_TRUE (runBlock());

    EXPECT_TRUE (log.empty());
    EXPECT_EQ (chain.getInputProcessor().peakLevels.levels[0].load(), 0.0f);
    EXPECT_EQ (chain.getOutputProcessor().peakLevels.levels[1].load(), 0.0f);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (block.getMagnitude (ch, 0, blockSize), 0.0f) << ch;
}

TEST_F (ProcessorChainTest, InputStraightToOutputHandsTheEntryBufferOnAndDuplicatesAMonoInput)
{
    connect (input(), 0, output(), 0);
    ASSERT_TRUE (runBlock (false));

    // Equal addresses mean that nothing was copied on the way: the output's result is the input's
    // own storage.
    EXPECT_EQ (chain.getOutputProcessor().getResultBuffer(), entryBuffer());
    EXPECT_EQ (chain.getResultNumChannels(), 1);
    // The left channel carries 10 and the right one 20 when it is in use, so 10 on both sides can
    // only be the left channel duplicated.
    EXPECT_FLOAT_EQ (block.getSample (0, 5), 10.0f);
    EXPECT_FLOAT_EQ (block.getSample (1, 5), 10.0f);
    EXPECT_FLOAT_EQ (chain.getInputProcessor().peakLevels.levels[1].load(), 10.0f);

    ASSERT_TRUE (runBlock (true));
    // The channel count follows each block: the same cable gave 1 for the mono block and gives 2
    // here, with the right channel keeping its own 20.
    EXPECT_EQ (chain.getResultNumChannels(), 2);
    EXPECT_FLOAT_EQ (block.getSample (1, 5), 20.0f);
}

TEST_F (ProcessorChainTest, OnlyTheLastCableServedHandsItsBufferOnAndTheOthersGetCopies)
{
    auto* source = add ("Source");
    auto* first = add ("First", { PortType::Audio }, { PortType::Level }); // runs without a cable out
    auto* second = add ("Second");
    connect (input(), 0, source, 0);
    connect (source, 0, first, 0);
    connect (source, 0, second, 0);
    connect (second, 0, output(), 0);

    ASSERT_TRUE (runBlock());

    // Cables are served last first: "Second" gets a copy, "First" (the last
    // served) processes the source's own buffer, which is the entry buffer.
    ASSERT_EQ (callOrder(), (Order { source, second, first }));
    // The log indices below rely on the asserted order: 0 is the source, 1 is "Second", 2 is
    // "First". That is why the order is checked with ASSERT, which ends the test on a mismatch.
    EXPECT_EQ (log[0].buffer, entryBuffer());
    EXPECT_EQ (log[1].buffer, &second->getInputBuffer (0));
    EXPECT_EQ (log[2].buffer, entryBuffer());
    // Both cables deliver the source's 10 + 1 = 11. Had "First" and "Second" shared one buffer,
    // the later of them would have started from 12.
    EXPECT_FLOAT_EQ (log[1].firstSample, 11.0f);
    EXPECT_FLOAT_EQ (log[2].firstSample, 11.0f);

    // The result is the copy that went through "Second" only.
    EXPECT_FLOAT_EQ (block.getSample (0, 0), 12.0f);
}

TEST_F (ProcessorChainTest, AMultiInputProcessorRunsOnceAfterItsLastCableDelivered)
{
    // Two separate outputs feed two separate inputs of the mixer, so the mixer receives two
    // deliveries in a block and has to wait for the second.
    auto* splitter = add ("Splitter", { PortType::Audio }, { PortType::Audio, PortType::Audio });
    auto* mixer = add ("Mixer", { PortType::Audio, PortType::Audio }, { PortType::Audio });
    auto* other = add ("Other");
    connect (input(), 0, splitter, 0);
    connect (splitter, 0, mixer, 0);
    connect (splitter, 1, mixer, 1);
    connect (mixer, 0, output(), 0);
    connect (input(), 0, other, 0); // the input's own second cable is not a path to the mixer

    ASSERT_TRUE (runBlock());

    // The input's cables are served last first: "Other" gets a copy and runs
    // to its dead end first; it has an audio output without a cable, so it is skipped.
    ASSERT_EQ (callOrder(), (Order { splitter, mixer }));
    EXPECT_EQ (log[1].buffer, &mixer->getInputBuffer (1));
    // Input 0 still holds the 11 it was given, because the processing took place in the buffer of
    // input 1. The inputs are not summed either: the result is 11 + 1 = 12, not 23.
    EXPECT_FLOAT_EQ (mixer->getInputBuffer (0).getSample (0, 0), 11.0f);
    EXPECT_FLOAT_EQ (block.getSample (0, 0), 12.0f); // the mixer ran on its last cable's copy

    // Counters start again each block: the mixer runs once per block.
    ASSERT_TRUE (runBlock());
    // The list is as long as after the first block, so the log covers one block at a time and the
    // mixer's count of deliveries did not carry over.
    EXPECT_EQ (callOrder(), (Order { splitter, mixer }));
}

TEST_F (ProcessorChainTest, AMultiInputProcessorWithAnInputThatNeverRunsDoesNotRunEither)
{
    auto* mixer = add ("Mixer", { PortType::Audio, PortType::Audio }, { PortType::Audio });
    auto* unreachable = add ("Unreachable");
    auto* silentEnd = add ("Silent end");
    connect (input(), 0, mixer, 0);
    // This cable counts as connected but never delivers, as nothing feeds its source. The mixer
    // goes on waiting for its second delivery although input 0 has been served.
    connect (unreachable, 0, mixer, 1);
    connect (mixer, 0, output(), 0);
    connect (input(), 0, silentEnd, 0);

    ASSERT_TRUE (runBlock());
    EXPECT_TRUE (log.empty());
    // An output that is cabled but not reached gives silence; the input's 10 does not leak
    // through.
    EXPECT_EQ (block.getMagnitude (0, 0, blockSize), 0.0f); // no path completed to the output
}

TEST_F (ProcessorChainTest, OutputsLeadingNowhereAreNotRunUnlessTheyCarryOnlyModulationOrLevels)
{
    auto* deadEnd = add ("Dead end");
    // Having no audio output is what lets this processor run without a cable out; "Dead end" has
    // an uncabled audio output and is skipped.
    auto* modulationOnly = add ("Modulation only", { PortType::Audio }, { PortType::Modulation });
    auto* unreachable = add ("Unreachable");
    connect (input(), 0, deadEnd, 0);
    connect (input(), 0, modulationOnly, 0);
    // The output has a cable here, but from a processor without input, so the block still ends in
    // silence.
    connect (unreachable, 0, output(), 0);

    ASSERT_TRUE (runBlock());
    EXPECT_EQ (callOrder(), (Order { modulationOnly }));
    EXPECT_EQ (block.getMagnitude (0, 0, blockSize), 0.0f);
}

TEST_F (ProcessorChainTest, ModulationSourcesWithoutInputsRunFirst)
{
    auto* target = add ("Target", { PortType::Audio, PortType::Modulation }, { PortType::Audio });
    // It does have an audio input, but no cable goes there. Together with the modulation category,
    // this makes it a source that starts before the walk.
    auto* lfo = add ("LFO", { PortType::Audio }, { PortType::Modulation }, ProcessorCategory::Modulation);
    // The source works directly on the entry buffer, which the target's audio comes from as well.
    // If it added its 1 there, the target would start from 11 and the block would end at 12
    // instead of 11.
    lfo->readOnly = true;
    connect (input(), 0, target, 0);
    connect (lfo, 0, target, 1);
    connect (target, 0, output(), 0);

    ASSERT_TRUE (runBlock());

    ASSERT_EQ (callOrder(), (Order { lfo, target }));
    EXPECT_EQ (log[0].buffer, entryBuffer()); // sources read the graph's input
    EXPECT_FLOAT_EQ (target->getInputBuffer (1).getSample (0, 0), 10.0f);
    EXPECT_FLOAT_EQ (block.getSample (0, 0), 11.0f);
}

TEST_F (ProcessorChainTest, AModulationProcessorWithAConnectedInputRunsWhenTheWalkReachesIt)
{
    auto* effect = add ("Effect");
    // The category is the same as in the test before, but the audio input is cabled. Run up front
    // as a source, it would miss the effect's output and come first in the log.
    auto* lfo = add ("LFO", { PortType::Audio }, { PortType::Audio, PortType::Modulation }, ProcessorCategory::Modulation);
    auto* target = add ("Target", { PortType::Audio, PortType::Modulation }, { PortType::Audio });
    connect (input(), 0, effect, 0);
    connect (effect, 0, lfo, 0);
    connect (lfo, 0, target, 0);
    connect (lfo, 1, target, 1);
    connect (target, 0, output(), 0);

    ASSERT_TRUE (runBlock());
    EXPECT_EQ (callOrder(), (Order { effect, lfo, target }));
}

TEST_F (ProcessorChainTest, ASingleInputFedByTwoCablesRunsOncePerCable)
{
    auto* splitter = add ("Splitter", { PortType::Audio }, { PortType::Audio, PortType::Audio });
    auto* single = add ("Single");
    connect (input(), 0, splitter, 0);
    connect (splitter, 0, single, 0);
    // Both cables end at input 0. A processor with one input does not wait for further deliveries,
    // so each cable triggers a run, unlike the mixer with its two inputs.
    connect (splitter, 1, single, 0);
    connect (single, 0, output(), 0);

    ASSERT_TRUE (runBlock());
    EXPECT_EQ (callOrder(), (Order { splitter, single, single }));
}

TEST_F (ProcessorChainTest, ABypassedOutputNeverYieldsAStaleResult)
{
    auto* effect = add ("Effect");
    connect (input(), 0, effect, 0);
    connect (effect, 0, output(), 0);
    ASSERT_TRUE (runBlock());
    // A result must exist first, otherwise the null pointer expected after the bypass would prove
    // nothing.
    EXPECT_NE (chain.getOutputProcessor().getResultBuffer(), nullptr);

    // The value is normalised, so 0 is the off position of the switch.
    chain.getOutputProcessor().getVTS().getParameter ("on_off")->setValueNotifyingHost (0.0f);
    // A bypassed output differs from an unreached one: the run reports false and the block keeps
    // its input of 10, where an unreached output reports true and leaves silence. The 11 of the
    // block before must not show up either.
    EXPECT_FALSE (runBlock());
    EXPECT_EQ (chain.getOutputProcessor().getResultBuffer(), nullptr);
    EXPECT_FLOAT_EQ (block.getSample (0, 0), 10.0f); // left as it came
}

TEST_F (ProcessorChainTest, ProcessorsSeeTheBlocksMidiOnlyDuringTheBlock)
{
    auto* effect = add ("Effect");
    connect (input(), 0, effect, 0);
    connect (effect, 0, output(), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 10);

    ASSERT_TRUE (runBlock());
    EXPECT_EQ (effect->midiPositions, std::vector<int> { 10 });
    // The events belong to the caller's buffer for this one block, so the processor's pointer to
    // it is withdrawn afterwards and cannot outlive it.
    EXPECT_EQ (effect->getMidiBuffer(), nullptr);
}

TEST_F (ProcessorChainTest, MidiPositionsAreScaledToTheOversampledRate)
{
    // The parameter holds the index of a choice, not the factor: 0, 1, 2 and 3 stand for 1x, 2x,
    // 4x and 8x.
    host.setPlainValue ("os_factor", 2.0f); // 4x
    chain.prepare (48000.0, blockSize);

    auto* effect = add ("Effect");
    connect (input(), 0, effect, 0);
    connect (effect, 0, output(), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 10);

    // The graph is called directly with a block that is already at the higher rate, hence four
    // times as many samples. The event at host sample 10 then belongs at 10 * 4 = 40.
    juce::AudioBuffer<float> upsampled (2, 4 * blockSize);
    upsampled.clear();
    juce::dsp::AudioBlock<float> audioBlock { upsampled };
    ASSERT_TRUE (chain.processGraph (audioBlock, false, midi));
    EXPECT_EQ (effect->midiPositions, std::vector<int> { 40 });
    EXPECT_EQ (midi.getFirstEventTime(), 10); // the host's buffer is left alone
}

TEST_F (ProcessorChainTest, PreparesEveryProcessorAtTheOversampledRate)
{
    auto* first = add ("First");
    auto* second = add ("Second");
    // Adding a processor prepares it at once; it does not wait for the next prepare of the chain.
    ASSERT_EQ (first->prepareCalls.size(), 1u);
    EXPECT_EQ (first->prepareCalls[0].sampleRate, 48000.0);
    EXPECT_EQ (first->prepareCalls[0].samplesPerBlock, blockSize);

    host.setPlainValue ("os_factor", 3.0f); // 8x
    chain.prepare (44100.0, 32);

    for (auto* processor : { first, second })
    {
        ASSERT_EQ (processor->prepareCalls.size(), 2u);
        // At 8x, 44100 Hz becomes 352800 Hz and a block of 32 samples becomes 256. Rate and length
        // have to grow together.
        EXPECT_EQ (processor->prepareCalls[1].sampleRate, 8 * 44100.0);
        EXPECT_EQ (processor->prepareCalls[1].samplesPerBlock, 8 * 32);
    }
    // The entry buffer has room for 16 * 32 = 512 samples although the factor is 8, while the
    // processors' own input buffers follow the factor in use and hold 256.
    EXPECT_EQ (chain.getInputProcessor().blockBuffer.getNumSamples(), 16 * 32);
    EXPECT_EQ (second->getInputBuffer (0).getNumSamples(), 8 * 32);
}

TEST_F (ProcessorChainTest, AChangedOversamplingChoiceReprepares)
{
    auto* effect = add ("Effect");
    auto& io = chain.getIOProcessor();

    host.setPlainValue ("os_factor", 1.0f); // 2x
    // One lock spans both the choice of the oversampler and the preparation, so no block can run
    // between them with the new factor and processors prepared for the old one.
    const juce::SpinLock::ScopedLockType lock (chain.getProcessingLock());
    const auto changed = io.selectOversampler();
    ASSERT_TRUE (changed);

    // On the message thread the processors are prepared at once.
    EXPECT_TRUE (chain.prepareProcessorsForOversampling (changed, true));
    // The first of the two calls came from adding the effect at 1x, the second from the change to
    // 2x: 2 * 48000 = 96000.
    ASSERT_EQ (effect->prepareCalls.size(), 2u);
    EXPECT_EQ (effect->prepareCalls[1].sampleRate, 96000.0);

    // Without a change nothing is prepared again.
    EXPECT_TRUE (chain.prepareProcessorsForOversampling (false, true));
    EXPECT_EQ (effect->prepareCalls.size(), 2u);
}

TEST_F (ProcessorChainTest, AProcessorAddedWhileTheOversamplingIsChangingIsPreparedForTheFactorOfTheOthers)
{
    auto& io = chain.getIOProcessor();

    // What the audio thread does at the start of a block: returns whether the graph may run.
    const auto audioThreadBlock = [&] (float factorChoice)
    {
        auto graphCanRun = false;
        // A real thread is used so that the calls do not come from the message thread. Joining it
        // at once keeps the steps in a fixed order.
        std::thread audioThread ([&] {
            host.setPlainValue ("os_factor", factorChoice);
            const juce::SpinLock::ScopedLockType lock (chain.getProcessingLock());
            graphCanRun = chain.prepareProcessorsForOversampling (io.selectOversampler(), false);
        });
        audioThread.join();
        return graphCanRun;
    };

    host.setPlainValue ("os_factor", 1.0f); // 2x, prepared here
    {
        // The extra scope releases the lock before the helper runs. Its thread takes the same spin
        // lock, and the join would otherwise wait for ever.
        const juce::SpinLock::ScopedLockType lock (chain.getProcessingLock());
        ASSERT_TRUE (chain.prepareProcessorsForOversampling (io.selectOversampler(), true));
    }

    // The host picks 1x: the graph waits for a prepare on the message thread.
    ASSERT_FALSE (audioThreadBlock (0.0f));

    // Before that prepare comes, a processor is added; then the host picks
    // 2x again, which the others are prepared for, and the graph runs.
    auto* added = add ("Late");
    EXPECT_TRUE (audioThreadBlock (1.0f));

    // A single prepare, at 2x, shows that the new processor followed the factor the others were
    // prepared for, not the 1x selected at the moment it was added.
    ASSERT_EQ (added->prepareCalls.size(), 1u);
    EXPECT_EQ (added->prepareCalls[0].samplesPerBlock, 2 * blockSize);
    EXPECT_EQ (added->getInputBuffer (0).getNumSamples(), 2 * blockSize);
}

TEST_F (ProcessorChainTest, AProcessorAddedWhileTheHostPreparesAgainIsPreparedForTheNewBlockSize)
{
    // Built by hand instead of with add(), because the hook has to be in place before the chain
    // prepares the processor. The raw pointer below stays usable after the move because the chain
    // then owns the object.
    auto late = std::make_unique<TestProcessor> ("Late", log, PortTypeList { PortType::Audio }, PortTypeList { PortType::Audio },
                                                 ProcessorCategory::Other, &undoManager);
    auto* added = late.get();

    // The host's prepare comes on a thread of its own while the message
    // thread is preparing the new processor for the old block size.
    added->onPrepare = [&]
    {
        // Only the first prepare starts the thread; a later one finds a higher count, which stops
        // the hook from calling itself again. The join puts the host's whole prepare inside the
        // first one.
        if (added->prepareCalls.size() == 1)
            std::thread ([&] { chain.prepare (44100.0, 4 * blockSize); }).join();
    };
    chain.addProcessor (std::move (late));

    ASSERT_FALSE (added->prepareCalls.empty());
    // The first and last calls are what matter: how often the processor is prepared in between is
    // left open, as long as the host's newer values win.
    EXPECT_EQ (added->prepareCalls.front().samplesPerBlock, blockSize);
    EXPECT_EQ (added->prepareCalls.back().samplesPerBlock, 4 * blockSize);
    EXPECT_EQ (added->prepareCalls.back().sampleRate, 44100.0);
}

TEST_F (ProcessorChainTest, CablesAreRecordedAtBothEndsWithInputsSortedAndListedPerCable)
{
    auto* mixer = add ("Mixer", { PortType::Audio, PortType::Audio }, { PortType::Audio });
    auto* source = add ("Source");
    std::vector<ConnectionInfo> added;
    chain.connectionAdded.connect ([&added] (const ConnectionInfo& c) { added.push_back (c); });

    connect (source, 0, mixer, 1);
    connect (input(), 0, mixer, 0);
    connect (input(), 0, mixer, 1);
    // The cables were laid to inputs 1, 0 and 1 and are listed as 0, 1, 1. The outer parentheses
    // keep the preprocessor from splitting the macro's arguments at the commas in the braces.
    EXPECT_EQ (mixer->getInputsConnected(), (std::vector<int> { 0, 1, 1 }));
    EXPECT_EQ (chain.getInputProcessor().getNumOutputConnections (0), 2);
    ASSERT_EQ (added.size(), 3u);
    EXPECT_EQ (added[0], (ConnectionInfo { source, 0, mixer, 1 }));

    auto removedCount = 0;
    chain.connectionRemoved.connect ([&removedCount] (const ConnectionInfo&) { ++removedCount; });
    chain.removeConnection ({ input(), 0, mixer, 1 });
    // Input 1 had two cables, and removing one takes a single entry from the list, so the cable
    // from the source stays recorded.
    EXPECT_EQ (mixer->getInputsConnected(), (std::vector<int> { 0, 1 }));
    chain.removeConnection ({ input(), 0, mixer, 1 }); // gone already: nothing changes, still announced
    EXPECT_EQ (mixer->getInputsConnected(), (std::vector<int> { 0, 1 }));
    EXPECT_EQ (removedCount, 2);
}

TEST_F (ProcessorChainTest, RefusesCablesToPortsThatDoNotExistAndCablesThatCloseALoop)
{
    auto* first = add ("First");
    auto* second = add ("Second");
    connect (first, 0, second, 0);

    connect (second, 0, first, 0); // a loop
    connect (first, 0, first, 0);  // onto itself
    connect (first, 1, second, 0); // no such output
    connect (first, 0, second, -1); // no such input
    connect (first, 0, output(), 3);

    // Refusals show in the records at both ends: the one valid cable, from "First" to "Second", is
    // still the only one after five attempts.
    EXPECT_EQ (first->getInputsConnected().size(), 0u);
    EXPECT_EQ (second->getInputsConnected(), std::vector<int> { 0 });
    EXPECT_EQ (first->getNumOutputConnections (0), 1);
    EXPECT_EQ (chain.getOutputProcessor().getNumInputsConnected(), 0);
}

TEST_F (ProcessorChainTest, AddedProcessorsGetTheTempoAndAreAnnounced)
{
    std::vector<BaseProcessor*> announced;
    chain.processorAdded.connect ([&announced] (BaseProcessor* p) { announced.push_back (p); });

    EXPECT_EQ (chain.hostTempo.load(), 120.0);
    auto* effect = add ("Effect");

    EXPECT_EQ (announced, std::vector<BaseProcessor*> { effect });
    // The processor holds the address of the chain's tempo, not its value, so a later tempo change
    // reaches it without another call.
    EXPECT_EQ (effect->getHostTempo(), &chain.hostTempo);
    // The list holds added processors; the chain's own input and output processors do not count,
    // so one addition gives a size of 1.
    ASSERT_EQ (chain.getProcessors().size(), 1u);
    EXPECT_EQ (chain.getProcessors()[0].get(), effect);
}
