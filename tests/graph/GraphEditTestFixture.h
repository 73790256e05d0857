#pragma once

#include "GraphTestProcessor.h"

#include <thrum/graph/ProcessorChainActionHelper.h>
#include <thrum/graph/ProcessorChainActions.h>
#include <thrum/graph/ProcessorChainStateHelper.h>
#include <thrum/processors/utility/CleanGain.h>
#include <thrum/processors/utility/DCBlocker.h>
#include <thrum/processors/utility/FreqBandSplitter.h>
#include <thrum/processors/utility/Mixer.h>
#include <thrum/processors/utility/StereoMerger.h>
#include <thrum/processors/utility/StereoSplitter.h>

#include <support/CapturingLogger.h>

namespace ferrox::test
{
/** The utility processors under their display names, as the plug-in's registry holds them. */
inline const ProcessorRegistry& getUtilityRegistry()
{
    static const ProcessorRegistry registry {
        { "Clean Gain", makeStoreEntry<CleanGain> (ProcessorCategory::Utility, 1, 1) },
        { "DC Blocker", makeStoreEntry<DCBlocker> (ProcessorCategory::Utility, 1, 1) },
        { "Frequency Splitter", makeStoreEntry<FreqBandSplitter> (ProcessorCategory::Utility, 1, 3) },
        { "Mixer", makeStoreEntry<Mixer> (ProcessorCategory::Utility, 4, 1) },
        { "Stereo Merger", makeStoreEntry<StereoMerger> (ProcessorCategory::Utility, 2, 1) },
        { "Stereo Splitter", makeStoreEntry<StereoSplitter> (ProcessorCategory::Utility, 1, 2) },
    };
    return registry;
}

/** Counts the dirty-flag notifications of a preset manager. */
struct DirtyListener : ferrox::PresetManager::Listener
{
    void presetDirtyStatusChanged() override { ++notifications; }
    int notifications = 0;
};

/**
    A graph as the plug-in has it: the chain's undo manager is the plug-in's
    (through its parameter tree), the store holds the utility processors and
    there is a preset manager. Every change the chain announces is recorded
    as a line, e.g. "+P Clean Gain", "-C Input:0>Clean Gain:0".
*/
class GraphEditTest : public ::testing::Test
{
protected:
    static constexpr int blockSize = 64;

    GraphEditTest()
    {
        host.setPlainValue ("os_factor", 0.0f);
        chain.prepare (48000.0, blockSize);
        presets->addListener (&dirtyListener);

        chain.processorAdded.connect ([this] (BaseProcessor* p) { events.push_back ("+P " + p->getName()); });
        chain.processorRemoved.connect ([this] (const BaseProcessor* p) { events.push_back ("-P " + p->getName()); });
        chain.connectionAdded.connect ([this] (const ConnectionInfo& c) { events.push_back ("+C " + describe (c)); });
        chain.connectionRemoved.connect ([this] (const ConnectionInfo& c) { events.push_back ("-C " + describe (c)); });
    }

    ~GraphEditTest() override
    {
        presets->removeListener (&dirtyListener);
    }

    static juce::String describe (const ConnectionInfo& c)
    {
        return c.startProc->getName() + ":" + juce::String (c.startPort) + ">" + c.endProc->getName() + ":" + juce::String (c.endPort);
    }

    /** A test processor of the given shape, not yet in the graph. */
    std::unique_ptr<TestProcessor> make (const juce::String& name,
                                         const PortTypeList& inputs = { PortType::Audio },
                                         const PortTypeList& outputs = { PortType::Audio })
    {
        return std::make_unique<TestProcessor> (name, callLog, inputs, outputs, ProcessorCategory::Other, &undoManager);
    }

    /** Adds through an undo action in a transaction of its own. */
    template <typename Processor>
    Processor* addUndoable (std::unique_ptr<Processor> processor)
    {
        auto* raw = processor.get();
        undoManager.beginNewTransaction();
        undoManager.perform (new AddOrRemoveProcessor (chain, std::unique_ptr<BaseProcessor> (std::move (processor))));
        return raw;
    }

    TestProcessor* addTest (const juce::String& name,
                            const PortTypeList& inputs = { PortType::Audio },
                            const PortTypeList& outputs = { PortType::Audio })
    {
        return addUndoable (make (name, inputs, outputs));
    }

    /** Adds a cable through an undo action, in the current transaction. */
    void connect (BaseProcessor* from, int fromPort, BaseProcessor* to, int toPort)
    {
        undoManager.perform (new AddOrRemoveConnection (chain, ConnectionInfo { from, fromPort, to, toPort }));
    }

    BaseProcessor* input() { return &chain.getInputProcessor(); }
    BaseProcessor* output() { return &chain.getOutputProcessor(); }

    /** The end processors' names of one port's cables, in list order. */
    static juce::StringArray cableEnds (const BaseProcessor* from, int port)
    {
        juce::StringArray ends;
        for (const auto& c : from->getOutputConnections (port))
            ends.add (c.endProc->getName() + ":" + juce::String (c.endPort));
        return ends;
    }

    /**
        The whole graph as one line: the processor names in list order, then
        every cable in per-port order, processors named by list index (or
        Input and Output), e.g. "Clean Gain,Mixer | In:0>0:0 0:0>Out:0".
    */
    juce::String describeGraph()
    {
        const auto& procs = chain.getProcessors();
        const auto nameOf = [&procs, this] (const BaseProcessor* p) -> juce::String
        {
            if (p == input())
                return "In";
            if (p == output())
                return "Out";
            for (size_t i = 0; i < procs.size(); ++i)
                if (procs[i].get() == p)
                    return juce::String ((int) i);
            return "?";
        };

        juce::StringArray names;
        for (const auto& p : procs)
            names.add (p->getName());

        juce::StringArray cables;
        std::vector<const BaseProcessor*> starts { input() };
        for (const auto& p : procs)
            starts.push_back (p.get());
        for (const auto* start : starts)
            for (int port = 0; port < start->getNumOutputs(); ++port)
                for (const auto& c : start->getOutputConnections (port))
                    cables.add (nameOf (start) + ":" + juce::String (port) + ">" + nameOf (c.endProc) + ":" + juce::String (c.endPort));

        return names.joinIntoString (",") + " | " + cables.joinIntoString (" ");
    }

    /** Runs one block through the graph; the walk must come back. */
    bool runBlock()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.25f, blockSize);
        juce::dsp::AudioBlock<float> audioBlock { buffer };
        juce::MidiBuffer midi;
        const juce::SpinLock::ScopedLockType lock (chain.getProcessingLock());
        return chain.processGraph (audioBlock, false, midi);
    }

    CallLog callLog;
    std::vector<juce::String> events;
    juce::UndoManager undoManager { 500000, 30 };
    ParameterHost host { makeGlobalParameters(), &undoManager };
    ProcessorStore store { &undoManager, getUtilityRegistry() };
    std::unique_ptr<ferrox::PresetManager> presets = std::make_unique<ferrox::PresetManager>();
    DirtyListener dirtyListener;
    ProcessorChain chain { store, host.vts, presets, [] (int) {} };
};
} // namespace ferrox::test
