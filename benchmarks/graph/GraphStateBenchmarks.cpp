// Saving and restoring the graph element of a board of 20 processors: what a
// host's project save and load, and a preset change, cost on their threads.
#include <thrum/core/GraphIOStage.h>
#include <thrum/core/ParameterLayout.h>
#include <thrum/graph/JuceProcWrapper.h>
#include <thrum/graph/ProcessorChain.h>
#include <thrum/graph/ProcessorChainActions.h>
#include <thrum/graph/ProcessorChainStateHelper.h>
#include <thrum/graph/ProcessorStore.h>
#include <thrum/processors/utility/CleanGain.h>
#include <thrum/processors/utility/DCBlocker.h>
#include <thrum/processors/utility/Mixer.h>
#include <thrum/processors/utility/StereoMerger.h>
#include <thrum/processors/utility/StereoSplitter.h>

#include <benchmark/benchmark.h>

namespace
{
const ProcessorRegistry& getRegistry()
{
    // Built on the first call and kept until the program exits, so the returned reference stays
    // valid for every graph. The two numbers of an entry agree with the ports wired below: the
    // splitter has 1 input and 2 outputs, the merger 2 inputs and 1 output.
    static const ProcessorRegistry registry {
        { "Clean Gain", makeStoreEntry<CleanGain> (ProcessorCategory::Utility, 1, 1) },
        { "DC Blocker", makeStoreEntry<DCBlocker> (ProcessorCategory::Utility, 1, 1) },
        { "Mixer", makeStoreEntry<Mixer> (ProcessorCategory::Utility, 4, 1) },
        { "Stereo Merger", makeStoreEntry<StereoMerger> (ProcessorCategory::Utility, 2, 1) },
        { "Stereo Splitter", makeStoreEntry<StereoSplitter> (ProcessorCategory::Utility, 1, 2) },
    };
    return registry;
}

ParameterList makeGlobalParameters()
{
    ParameterList params;
    GraphIOStage::addParameters (params);
    return params;
}

// A processor that exists to own the parameter state: juce::AudioProcessorValueTreeState must be
// attached to an AudioProcessor, and the chain takes that state in its constructor.
struct GlobalParameters : JuceProcWrapper
{
    explicit GlobalParameters (juce::UndoManager* undoManager)
        : JuceProcWrapper ("Globals"),
          vts (*this, undoManager, "Parameters", ferrox::toParameterLayout (makeGlobalParameters()))
    {
    }

    juce::AudioProcessorValueTreeState vts;
};

/** Nothing logged: the benchmark measures the graph, not the log. */
struct SilentLogger : juce::Logger
{
    void logMessage (const juce::String&) override {}
};

/**
    Twenty processors in a line of four stages of five: a splitter into two
    gains merged again, then a DC blocker; one gain per stage is moved away
    from its default.
*/
struct TwentyProcessorGraph
{
    TwentyProcessorGraph()
    {
        // JUCE does not take ownership of the logger, so the destructor has to unset it before the
        // member goes away.
        juce::Logger::setCurrentLogger (&logger);
        chain.prepare (48000.0, 256);

        // The output end of the line built so far: it starts at the chain's input and moves to
        // each stage's DC blocker, so that the next splitter, or finally the chain's output,
        // connects to it.
        BaseProcessor* previous = &chain.getInputProcessor();
        for (int stage = 0; stage < 4; ++stage)
        {
            auto* splitter = add ("Stereo Splitter");
            auto* left = add ("Clean Gain");
            auto* right = add ("Clean Gain");
            auto* merger = add ("Stereo Merger");
            auto* blocker = add ("DC Blocker");
            // The value is normalised to 0..1, so 0.3 is a position in the parameter's range and
            // not a gain in decibels.
            left->getVTS().getParameter ("gain")->setValueNotifyingHost (0.3f);
            connect (previous, 0, splitter, 0);
            connect (splitter, 0, left, 0);
            connect (splitter, 1, right, 0);
            connect (left, 0, merger, 0);
            connect (right, 0, merger, 1);
            connect (merger, 0, blocker, 0);
            previous = blocker;
        }
        connect (previous, 0, &chain.getOutputProcessor(), 0);
        // Taken only once the last connection is made, since this snapshot is what the restore
        // benchmark loads in every iteration. Four stages of six connections and the one to the
        // output make 25.
        state = chain.getStateHelper().saveChainState();
        jassert (chain.getProcessors().size() == 20);
    }

    // The body runs before any member is destroyed, so JUCE no longer points at the logger while
    // the chain and the rest are torn down.
    ~TwentyProcessorGraph() { juce::Logger::setCurrentLogger (nullptr); }

    BaseProcessor* add (const juce::String& name)
    {
        auto processor = store.createProcByName (name);
        // The raw pointer is taken first, because the move below leaves the unique_ptr empty.
        auto* raw = processor.get();
        undoManager.perform (new AddOrRemoveProcessor (chain, std::move (processor)));
        // The count already includes the new processor, so the first one lands at x = 40 and the
        // twentieth at x = 800.
        raw->setPosition ({ (float) chain.getProcessors().size() * 40.0f, 100.0f });
        return raw;
    }

    void connect (BaseProcessor* from, int fromPort, BaseProcessor* to, int toPort)
    {
        undoManager.perform (new AddOrRemoveConnection (chain, { from, fromPort, to, toPort }));
    }

    // The order of the members matters: the globals and the store take the undo manager, and the
    // chain takes the store, the parameters and the presets. Destruction runs in reverse, so the
    // chain goes before everything it was given.
    SilentLogger logger;
    juce::UndoManager undoManager { 500000, 30 };
    GlobalParameters globals { &undoManager };
    ProcessorStore store { &undoManager, getRegistry() };
    std::unique_ptr<ferrox::PresetManager> presets = std::make_unique<ferrox::PresetManager>();
    ProcessorChain chain { store, globals.vts, presets, [] (int) {} };
    std::unique_ptr<juce::XmlElement> state;
};

void BM_SaveTwentyProcessorGraph (benchmark::State& benchmarkState)
{
    // Declared before the graph so that JUCE is set up first and shut down only after the graph is
    // destroyed.
    const juce::ScopedJuceInitialiser_GUI juce;
    TwentyProcessorGraph graph;
    // The returned XML tree is a temporary that dies within the iteration, so the time covers
    // freeing it as well as building it.
    for (auto _ : benchmarkState)
        benchmark::DoNotOptimize (graph.chain.getStateHelper().saveChainState());
}
BENCHMARK (BM_SaveTwentyProcessorGraph)->Unit (benchmark::kMicrosecond);

void BM_RestoreTwentyProcessorGraph (benchmark::State& benchmarkState)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    TwentyProcessorGraph graph;
    for (auto _ : benchmarkState)
    {
        // The whole rebuild as a project load does it: clear, create, restore, connect.
        graph.chain.getStateHelper().loadChainStateNow (*graph.state, ferrox::currentPluginVersion, false, nullptr);

        // The timer stands still here, so that freeing what the undo history holds does not count
        // as part of the restore.
        benchmarkState.PauseTiming();
        graph.undoManager.clearUndoHistory(); // the plug-in drops the old graph after a project load
        benchmarkState.ResumeTiming();
    }

    // Checked once, after the last iteration: a load that dropped processors or the final
    // connection would otherwise show up as a good time.
    if (graph.chain.getProcessors().size() != 20 || graph.chain.getOutputProcessor().getNumInputsConnected() != 1)
        benchmarkState.SkipWithError ("the graph did not come back whole");
}
BENCHMARK (BM_RestoreTwentyProcessorGraph)->Unit (benchmark::kMillisecond);
} // namespace
