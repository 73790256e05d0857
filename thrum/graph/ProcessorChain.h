#pragma once

#include <thrum/core/DeferredAction.h>
#include <thrum/core/GraphIOStage.h>
#include <thrum/core/PresetManager.h>
#include <thrum/core/Rocket.h>
#include <thrum/graph/BaseProcessor.h>
#include <thrum/graph/InputProcessor.h>
#include <thrum/graph/OutputProcessor.h>
#include <thrum/graph/ProcessorChainPortMagnitudesHelper.h>
#include <thrum/graph/RetiredProcessors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class ProcessorStore;
class ProcessorChainActionHelper;
class ProcessorChainStateHelper;
class ParamForwardManager;

/**
    The processing graph: the processors on the board, the fixed input and
    output processors, the plug-in's input/output stage around them, and the
    cables (kept in each processor's per-port connection lists).

    Once per audio block, with the lock held, processGraph runs the
    processors in graph order: modulation sources first, then a depth-first
    walk from the input processor in which every processor's output is handed
    along its cables, without a copy only into the last single-input receiver
    of a processor, and a processor with several inputs runs when the last of
    its cables has delivered.

    Edits come from the message thread and hold processingLock only for the
    moment of each change; the audio thread only ever tries the lock, and
    skips the graph for a block while it is held.
*/
class ProcessorChain : private juce::AudioProcessorValueTreeState::Listener
{
public:
    ProcessorChain (ProcessorStore& store,
                    juce::AudioProcessorValueTreeState& vts,
                    std::unique_ptr<ferrox::PresetManager>& presetManager,
                    GraphIOStage::LatencyCallback latencyCallback);
    ~ProcessorChain() override;

    //==============================================================================
    /**
        The host's prepare: stores the host rate and block size, sizes the
        input processor's buffer for the largest oversampling factor, prepares
        the input/output stage and then, holding the lock, every processor.
    */
    void prepare (double hostSampleRate, int hostBlockSize);

    /**
        Prepares the input processor, the output processor and every processor
        (last first) at the host rate and block size times the oversampling
        factor (1 until the stage is prepared). The caller holds processingLock.
    */
    void prepareProcessors();

    /**
        Audio thread, lock held, after upsampling: keeps the processors
        prepared for the current oversampling choice and tells whether the
        graph may run this block. After a change of choice (and while the
        processors are not at the current factor) they are re-prepared: at
        once when mayPrepareHere (offline rendering, or a block on the message
        thread); otherwise on the message thread, because a processor's
        prepare may allocate and wait, and the graph is skipped until then.
    */
    bool prepareProcessorsForOversampling (bool choiceChanged, bool mayPrepareHere) noexcept;

    /**
        The graph's share of an audio block (lock held by the caller). The
        block holds two channels of upsampled audio and receives the graph's
        result; returns false when the output processor reached no result
        buffer, which leaves the block unchanged.
    */
    bool processGraph (juce::dsp::AudioBlock<float>& block, bool isStereo, juce::MidiBuffer& hostMidi) noexcept;

    /** The recursive walk from one processor, whose input for this block is buffer. */
    void runProcessor (BaseProcessor* processor, juce::AudioBuffer<float>& buffer, bool& outputReached) noexcept;

    /** Channel count of the last result processGraph wrote into the block (1 or 2). */
    [[nodiscard]] int getResultNumChannels() const noexcept { return resultNumChannels; }

    //==============================================================================
    /** Takes the processor into the graph and prepares it at the current processing rate. Message thread. */
    void addProcessor (std::unique_ptr<BaseProcessor> processor);

    /**
        Takes the processor out of the graph into the given slot, after
        removing its output cables through undo actions. Message thread.
    */
    void removeProcessor (BaseProcessor* processor, std::unique_ptr<BaseProcessor>& receivingSlot);

    /**
        Records a cable at both of its ends. Message thread. A cable naming a
        port the processors do not have, leading back into its own processor
        or closing a loop is refused (and logged): returns whether it was added.
    */
    bool addConnection (const ConnectionInfo& connection);

    /** Forgets a cable at both of its ends; a cable that does not exist changes nothing. Message thread. */
    void removeConnection (const ConnectionInfo& connection);

    //==============================================================================
    [[nodiscard]] const std::vector<std::unique_ptr<BaseProcessor>>& getProcessors() const noexcept { return procs.items; }
    [[nodiscard]] InputProcessor& getInputProcessor() noexcept { return inputProcessor; }
    [[nodiscard]] OutputProcessor& getOutputProcessor() noexcept { return outputProcessor; }
    [[nodiscard]] GraphIOStage& getIOProcessor() noexcept { return ioProcessor; }
    [[nodiscard]] ProcessorStore& getProcStore() noexcept { return procStore; }
    [[nodiscard]] juce::UndoManager* getUndoManager() const noexcept { return undoManager; }

    /** Where an undo action puts the processor it holds when it is deleted; empty once this chain is gone. */
    [[nodiscard]] std::weak_ptr<RetiredProcessors> getRetiredProcessors() const noexcept { return retiredProcessors; }
    [[nodiscard]] juce::SpinLock& getProcessingLock() noexcept { return processingLock; }

    /**
        Guards the graph's structure (the processor list and every cable list)
        against readers on other threads: the edit primitives hold it for the
        moment of each change and the state saver for the whole save. Never
        taken on the audio thread, which only tries processingLock.
    */
    [[nodiscard]] juce::CriticalSection& getStructureLock() const noexcept { return structureLock; }
    [[nodiscard]] ferrox::DeferredAction& getMainThreadAction() noexcept { return mainThreadAction; }
    [[nodiscard]] ProcessorChainActionHelper& getActionHelper() noexcept { return *actionHelper; }
    [[nodiscard]] ProcessorChainStateHelper& getStateHelper() noexcept { return *stateHelper; }
    [[nodiscard]] ferrox::PresetManager* getPresetManager() const noexcept { return presetManager.get(); }

    /** The plug-in's forwarding manager, once it exists (null in a chain without host parameters). */
    [[nodiscard]] ParamForwardManager* getParamForwardManager() const noexcept { return forwardingManager; }
    void setParamForwardManager (ParamForwardManager* manager) noexcept { forwardingManager = manager; }

    [[nodiscard]] double getSampleRate() const noexcept { return sampleRate; }
    [[nodiscard]] int getBlockSize() const noexcept { return blockSize; }

    /** The host tempo in beats per minute: written by the plug-in at the start of every block, read by processors. */
    std::atomic<double> hostTempo { 120.0 };

    rocket::signal<void (BaseProcessor*)> processorAdded;
    rocket::signal<void (const BaseProcessor*)> processorRemoved;
    rocket::signal<void()> refreshConnections;
    rocket::signal<void (const ConnectionInfo&)> connectionAdded;
    rocket::signal<void (const ConnectionInfo&)> connectionRemoved;

private:
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void markPresetDirty();
    void removeConnectionsOfPort (BaseProcessor& processor, int port);
    [[nodiscard]] bool wouldCloseLoop (const BaseProcessor& start, const BaseProcessor& end) const;
    void requestPreparationOnMessageThread() noexcept;
    void runModulationSources (juce::MidiBuffer& blockMidi, bool& outputReached) noexcept;
    void copyToInputBuffer (BaseProcessor& receiver, int port, const juce::AudioBuffer<float>& source) noexcept;
    static juce::String describeConnection (const ConnectionInfo& connection);

    /** The board's processors in the order they were added; destroyed last to first. */
    struct ProcessorList
    {
        ~ProcessorList()
        {
            while (! items.empty())
                items.pop_back();
        }

        std::vector<std::unique_ptr<BaseProcessor>> items;
    };

    /** What a processor is prepared for: the host's rate and block size and the oversampling factor. */
    struct ProcessingSpec
    {
        double sampleRate = 0.0;
        int blockSize = 0;
        int factor = 1;

        bool operator!= (const ProcessingSpec& other) const noexcept
        {
            return sampleRate != other.sampleRate || blockSize != other.blockSize || factor != other.factor;
        }
    };

    // Written under the processing lock.
    double sampleRate = 48000.0;
    int blockSize = 512;
    ProcessorList procs;
    std::shared_ptr<RetiredProcessors> retiredProcessors = std::make_shared<RetiredProcessors>();
    ProcessorStore& procStore;
    juce::SpinLock processingLock;
    mutable juce::CriticalSection structureLock;
    juce::UndoManager* undoManager = nullptr;
    InputProcessor inputProcessor;
    OutputProcessor outputProcessor;
    GraphIOStage ioProcessor;
    std::unique_ptr<ferrox::PresetManager>& presetManager;
    ProcessorChainPortMagnitudesHelper portMagnitudesHelper { *this };
    ferrox::DeferredAction mainThreadAction { 32 };
    std::unique_ptr<ProcessorChainActionHelper> actionHelper;
    std::unique_ptr<ProcessorChainStateHelper> stateHelper;
    ParamForwardManager* forwardingManager = nullptr;
    juce::MidiBuffer midiScratch;

    int resultNumChannels = 2;

    /** The oversampling factor the processors were last prepared at (0: not prepared yet). */
    std::atomic<int> preparedFactor { 0 };

    /** A re-prepare request is on its way to the message thread; blocks waited since it was posted. */
    std::atomic<bool> preparationRequested { false };
    int blocksSincePreparationRequest = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorChain)
};
