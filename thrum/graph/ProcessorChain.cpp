#include "ProcessorChain.h"

#include <thrum/graph/ProcessorChainActionHelper.h>
#include <thrum/graph/ProcessorChainActions.h>
#include <thrum/graph/ProcessorChainStateHelper.h>
#include <thrum/graph/ProcessorStore.h>

#include <unordered_set>

namespace
{
/** The input processor's buffer has room for the largest oversampling factor. */
constexpr int maximumOversamplingFactor = 16;

/** MIDI bytes reserved for the oversampled copy of a block's events. */
constexpr int reservedMidiBytes = 256;

/**
    A re-prepare request that has not been served after this many blocks is
    posted again: the message-thread queue drops posts when it is full.
*/
constexpr int blocksBeforeRepostingPreparation = 64;
} // namespace

ProcessorChain::ProcessorChain (ProcessorStore& store,
                                juce::AudioProcessorValueTreeState& vts,
                                std::unique_ptr<ferrox::PresetManager>& presetManagerSlot,
                                GraphIOStage::LatencyCallback latencyCallback)
    : procStore (store),
      undoManager (vts.undoManager),
      inputProcessor (undoManager),
      outputProcessor (undoManager),
      ioProcessor (vts, std::move (latencyCallback)),
      presetManager (presetManagerSlot)
{
    procs.items.reserve (100);

    actionHelper = std::make_unique<ProcessorChainActionHelper> (*this, undoManager);
    stateHelper = std::make_unique<ProcessorChainStateHelper> (*this, undoManager);
}

ProcessorChain::~ProcessorChain()
{
    for (auto& processor : procs.items)
        for (auto* param : processor->getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
                processor->vts.removeParameterListener (ranged->paramID, this);
}

//==============================================================================
void ProcessorChain::prepare (double hostSampleRate, int hostBlockSize)
{
    // The host prepares on a thread of its own while the message thread may
    // be adding a processor or preparing the graph for another oversampling
    // factor: both read the rate, the block size and the oversampler in use,
    // which change here, so everything changes under the lock. The audio
    // thread passes its blocks through meanwhile.
    const juce::SpinLock::ScopedLockType lock (processingLock);

    auto& entryBuffer = inputProcessor.blockBuffer;
    const auto entrySize = maximumOversamplingFactor * hostBlockSize;
    if (entryBuffer.getNumChannels() != 2 || entryBuffer.getNumSamples() != entrySize)
        entryBuffer.setSize (2, entrySize);

    ioProcessor.prepare (hostSampleRate, hostBlockSize);

    midiScratch.clear();
    midiScratch.ensureSize (reservedMidiBytes);

    sampleRate = hostSampleRate;
    blockSize = hostBlockSize;
    prepareProcessors();
}

void ProcessorChain::prepareProcessors()
{
    const auto factor = ioProcessor.getProcessingFactor();
    const auto processingRate = sampleRate * (double) factor;
    const auto processingBlockSize = blockSize * factor;

    inputProcessor.prepareProcessing (processingRate, processingBlockSize);
    outputProcessor.prepareProcessing (processingRate, processingBlockSize);
    for (auto processor = procs.items.rbegin(); processor != procs.items.rend(); ++processor)
        (*processor)->prepareProcessing (processingRate, processingBlockSize);

    preparedFactor.store (factor);
}

bool ProcessorChain::prepareProcessorsForOversampling (bool choiceChanged, bool mayPrepareHere) noexcept
{
    const auto isPreparedForFactor = [this] { return preparedFactor.load() == ioProcessor.getProcessingFactor(); };
    if (! choiceChanged && isPreparedForFactor())
        return true;

    if (mayPrepareHere)
    {
        prepareProcessors();
        return true;
    }

    if (choiceChanged || ! preparationRequested.load() || ++blocksSincePreparationRequest >= blocksBeforeRepostingPreparation)
        requestPreparationOnMessageThread();

    return isPreparedForFactor();
}

void ProcessorChain::requestPreparationOnMessageThread() noexcept
{
    preparationRequested.store (true);
    blocksSincePreparationRequest = 0;

    // Never called on the message thread (the caller prepares in place
    // there), so the action cannot run inline while this thread holds the lock.
    mainThreadAction.call (
        [this]
        {
            preparationRequested.store (false);
            const juce::SpinLock::ScopedLockType lock (processingLock);
            prepareProcessors();
        },
        true);
}

//==============================================================================
bool ProcessorChain::processGraph (juce::dsp::AudioBlock<float>& block, bool isStereo, juce::MidiBuffer& hostMidi) noexcept
{
    portMagnitudesHelper.applyIfChanged();

    // The graph's entry: one channel unless the mode is Stereo (the routing
    // has already formed the single channel).
    const auto numSamples = (int) block.getNumSamples();
    const auto numEntryChannels = isStereo ? 2 : 1;
    auto& entryBuffer = inputProcessor.blockBuffer;
    entryBuffer.setSize (numEntryChannels, numSamples, false, false, true);
    for (int ch = 0; ch < numEntryChannels; ++ch)
    {
        if (ch < (int) block.getNumChannels())
            entryBuffer.copyFrom (ch, 0, block.getChannelPointer ((size_t) ch), numSamples);
        else
            entryBuffer.clear (ch, 0, numSamples);
    }

    auto* blockMidi = &hostMidi;
    const auto factor = ioProcessor.getOversampling().currentFactor();
    if (ioProcessor.isPrepared() && ! hostMidi.isEmpty() && factor != 1)
    {
        midiScratch.clear();
        for (const auto metadata : hostMidi)
            midiScratch.addEvent (metadata.data, metadata.numBytes, metadata.samplePosition * factor);
        blockMidi = &midiScratch;
    }

    // The output's result slot is refreshed only when the output processor
    // runs its audio routine; last block's pointer may name a buffer that no
    // longer exists.
    outputProcessor.clearResultBuffer();

    auto outputReached = false;
    runModulationSources (*blockMidi, outputReached);
    runProcessor (&inputProcessor, entryBuffer, outputReached);

    for (auto& processor : procs.items)
    {
        processor->midiBuffer = nullptr;
        processor->inputsArrived = 0;
    }

    juce::AudioBuffer<float>* result = &entryBuffer;
    if (outputReached)
    {
        result = outputProcessor.getResultBuffer();
        if (result == nullptr)
            return false;
    }
    else
    {
        outputProcessor.peakLevels.reset();
        if (! entryBuffer.hasBeenCleared())
            entryBuffer.clear();
    }

    const auto numResultChannels = result->getNumChannels();
    const auto numToCopy = juce::jmin (numSamples, result->getNumSamples());
    resultNumChannels = juce::jlimit (1, 2, numResultChannels);
    for (int ch = 0; ch < juce::jmin (2, (int) block.getNumChannels()); ++ch)
    {
        auto* destination = block.getChannelPointer ((size_t) ch);
        if (numResultChannels == 0)
            juce::FloatVectorOperations::clear (destination, numToCopy);
        else
            juce::FloatVectorOperations::copy (destination, result->getReadPointer (ch < numResultChannels ? ch : 0), numToCopy);
    }

    return true;
}

void ProcessorChain::runModulationSources (juce::MidiBuffer& blockMidi, bool& outputReached) noexcept
{
    // Every processor sees the block's MIDI before any runs, also those that
    // a modulation source early in the list reaches.
    for (auto& processor : procs.items)
        processor->midiBuffer = &blockMidi;

    for (auto& processor : procs.items)
    {
        if (processor->getCategory() != ProcessorCategory::Modulation)
            continue;

        auto hasModulationCable = false;
        for (int port = 0; port < processor->numOutputs && ! hasModulationCable; ++port)
            hasModulationCable = processor->outputPortTypes[port] == PortType::Modulation && ! processor->outputConnections[(size_t) port].empty();

        if (hasModulationCable && processor->inputsConnected.empty())
            runProcessor (processor.get(), inputProcessor.blockBuffer, outputReached);
    }
}

void ProcessorChain::copyToInputBuffer (BaseProcessor& receiver, int port, const juce::AudioBuffer<float>& source) noexcept
{
    // Reuses the receiver's allocation, which prepare sized for the largest block.
    receiver.inputBuffers[(size_t) port].makeCopyOf (source, true);
}

void ProcessorChain::runProcessor (BaseProcessor* processor, juce::AudioBuffer<float>& buffer, bool& outputReached) noexcept
{
    auto numConnections = 0;
    auto numAudioOutputs = 0;
    for (int port = 0; port < processor->numOutputs; ++port)
    {
        numConnections += (int) processor->outputConnections[(size_t) port].size();
        numAudioOutputs += processor->outputPortTypes[port] == PortType::Audio ? 1 : 0;
    }

    if (processor == &outputProcessor)
    {
        processor->processAudioBlock (buffer);
        outputReached = true;
        return;
    }

    if (processor->numOutputs == 0)
    {
        processor->processAudioBlock (buffer);
        return;
    }

    // Audio that leads nowhere is not worth computing.
    if (numConnections == 0 && numAudioOutputs > 0)
    {
        if (processor == &inputProcessor)
            inputProcessor.peakLevels.reset();
        return;
    }

    processor->processAudioBlock (buffer);

    auto remaining = numConnections;
    for (int port = 0; port < processor->numOutputs; ++port)
    {
        auto* portBuffer = processor->outputBuffers[(size_t) port];
        auto& output = portBuffer != nullptr ? *portBuffer : buffer;
        const auto& connections = processor->outputConnections[(size_t) port];

        for (auto connection = connections.rbegin(); connection != connections.rend(); ++connection)
        {
            auto* receiver = connection->endProc;
            if (receiver->numInputs == 1)
            {
                // Only the very last cable served hands its buffer on; every
                // other receiver gets a copy it may change freely.
                if (remaining == 1)
                {
                    runProcessor (receiver, output, outputReached);
                }
                else
                {
                    copyToInputBuffer (*receiver, 0, output);
                    runProcessor (receiver, receiver->inputBuffers[0], outputReached);
                }
            }
            else
            {
                const auto endPort = connection->endPort;
                copyToInputBuffer (*receiver, endPort, output);
                if (++receiver->inputsArrived == (int) receiver->inputsConnected.size())
                    runProcessor (receiver, receiver->inputBuffers[(size_t) endPort], outputReached);
            }
            --remaining;
        }
    }
}

//==============================================================================
void ProcessorChain::addProcessor (std::unique_ptr<BaseProcessor> processor)
{
    jassert (processor != nullptr);
    juce::Logger::writeToLog ("Creating processor: " + processor->getName());

    processor->hostTempo = &hostTempo;

    // Prepared for what the graph's other processors are prepared for: the
    // graph runs only when that matches the oversampling in use, and a change
    // prepares every processor in the list again, this one included. Done
    // outside the lock, so that the audio keeps running meanwhile.
    const auto specNow = [this] { return ProcessingSpec { sampleRate, blockSize, juce::jmax (1, preparedFactor.load()) }; };
    const auto prepareFor = [] (BaseProcessor& p, const ProcessingSpec& spec)
    { p.prepareProcessing (spec.sampleRate * (double) spec.factor, spec.blockSize * spec.factor); };

    ProcessingSpec preparedFor;
    {
        const juce::SpinLock::ScopedLockType lock (processingLock);
        preparedFor = specNow();
    }
    prepareFor (*processor, preparedFor);

    auto* added = processor.get();
    {
        // Metering is switched before the audio thread can see the processor,
        // so its meter state is never written by two threads.
        const juce::ScopedLock structure (structureLock);
        const juce::SpinLock::ScopedLockType lock (processingLock);

        // Meanwhile the host may have prepared the graph again: the graph
        // would then run the processor with blocks longer than its buffers.
        // Nothing of the spec changes under the lock.
        if (const auto spec = specNow(); spec != preparedFor)
            prepareFor (*added, spec);

        portMagnitudesHelper.applyToNewProcessor (*added);
        procs.items.push_back (std::move (processor));
    }

    for (auto* param : added->getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            added->vts.addParameterListener (ranged->paramID, this);

    processorAdded (added);
}

void ProcessorChain::removeProcessor (BaseProcessor* processor, std::unique_ptr<BaseProcessor>& receivingSlot)
{
    if (processor == nullptr)
        return;

    juce::Logger::writeToLog ("Removing processor: " + processor->getName());

    // The cables leaving the processor go first, each as its own undo action
    // recorded before the processor's own, so that undo brings back the
    // processor first and then its cables.
    for (int port = 0; port < processor->numOutputs; ++port)
        removeConnectionsOfPort (*processor, port);

    processorRemoved (processor);

    for (auto* param : processor->getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            processor->vts.removeParameterListener (ranged->paramID, this);

    auto tookOut = false;
    {
        const juce::ScopedLock structure (structureLock);
        const juce::SpinLock::ScopedLockType lock (processingLock);
        const auto match = std::find_if (procs.items.begin(), procs.items.end(), [processor] (const auto& p)
                                         { return p.get() == processor; });
        if (match != procs.items.end())
        {
            // A processor already in the slot is deleted here, outside the
            // audio thread's reach.
            receivingSlot = std::move (*match);
            procs.items.erase (match);
            tookOut = true;
        }
    }

    if (! tookOut)
        return;

    processor->releaseMemory();
    for (auto& inputBuffer : processor->inputBuffers)
        inputBuffer.setSize (0, 0);
}

void ProcessorChain::removeConnectionsOfPort (BaseProcessor& processor, int port)
{
    auto& connections = processor.outputConnections[(size_t) port];
    while (! connections.empty())
    {
        auto cable = connections.back();
        const auto numBefore = connections.size();

        // The undo manager refuses new actions while an undo or redo runs;
        // the edits never get here with cables left then, but a refused
        // removal must not leave this loop spinning on the same cable.
        const auto refused = undoManager != nullptr && undoManager->isPerformingUndoRedo();
        if (! refused)
            ProcessorChainActionHelper::perform (undoManager, std::make_unique<AddOrRemoveConnection> (*this, ConnectionInfo { cable }, true));

        if (connections.size() >= numBefore)
        {
            juce::Logger::writeToLog ("Undo manager refused to remove the connection from " + describeConnection (cable)
                                      + ": removing it without undo");
            removeConnection (cable);
        }

        if (connections.size() >= numBefore) // cannot happen: the cable is in the list
            break;
    }
}

juce::String ProcessorChain::describeConnection (const ConnectionInfo& connection)
{
    return connection.startProc->getName() + ", port #" + juce::String (connection.startPort) + " to "
           + connection.endProc->getName() + " port #" + juce::String (connection.endPort);
}

bool ProcessorChain::wouldCloseLoop (const BaseProcessor& start, const BaseProcessor& end) const
{
    // A cable from start to end closes a loop when start can already be
    // reached from end. Each processor is visited once, so a graph with many
    // joined paths costs no more than its cables.
    std::vector<const BaseProcessor*> toVisit { &end };
    std::unordered_set<const BaseProcessor*> visited;
    while (! toVisit.empty())
    {
        const auto* processor = toVisit.back();
        toVisit.pop_back();
        if (processor == &start)
            return true;
        if (! visited.insert (processor).second)
            continue;

        for (const auto& connections : processor->outputConnections)
            for (const auto& connection : connections)
                toVisit.push_back (connection.endProc);
    }
    return false;
}

bool ProcessorChain::addConnection (const ConnectionInfo& connection)
{
    auto* start = connection.startProc;
    auto* end = connection.endProc;

    // Cables also come from saved states: one naming a port that does not
    // exist would index past the port lists, and one that closes a loop
    // would make the audio thread's walk recurse without end.
    if (start == nullptr || end == nullptr
        || ! juce::isPositiveAndBelow (connection.startPort, start->getNumOutputs())
        || ! juce::isPositiveAndBelow (connection.endPort, end->getNumInputs()))
    {
        juce::Logger::writeToLog ("Refusing a connection to or from a port that does not exist");
        return false;
    }

    if (wouldCloseLoop (*start, *end))
    {
        juce::Logger::writeToLog ("Refusing connection from " + describeConnection (connection) + ": it would close a loop");
        return false;
    }

    juce::Logger::writeToLog ("Adding connection from " + describeConnection (connection));
    {
        const juce::ScopedLock structure (structureLock);
        const juce::SpinLock::ScopedLockType lock (processingLock);
        start->outputConnections[(size_t) connection.startPort].push_back (connection);

        auto& inputs = end->inputsConnected;
        inputs.insert (std::upper_bound (inputs.begin(), inputs.end(), connection.endPort), connection.endPort);
        end->inputConnectionChanged (connection.endPort, true);
    }

    connectionAdded (connection);
    return true;
}

void ProcessorChain::removeConnection (const ConnectionInfo& connection)
{
    auto* start = connection.startProc;
    auto* end = connection.endProc;
    if (start != nullptr && end != nullptr && juce::isPositiveAndBelow (connection.startPort, start->getNumOutputs()))
    {
        juce::Logger::writeToLog ("Removing connection from " + describeConnection (connection));

        const juce::ScopedLock structure (structureLock);
        const juce::SpinLock::ScopedLockType lock (processingLock);
        auto& connections = start->outputConnections[(size_t) connection.startPort];
        const auto match = std::find_if (connections.begin(), connections.end(), [&connection] (const ConnectionInfo& c)
                                         { return c.endProc == connection.endProc && c.endPort == connection.endPort; });
        if (match != connections.end())
        {
            connections.erase (match);

            auto& inputs = end->inputsConnected;
            const auto input = std::find (inputs.begin(), inputs.end(), connection.endPort);
            if (input != inputs.end())
                inputs.erase (input);

            if (juce::isPositiveAndBelow (connection.endPort, end->numInputs))
                end->inputBuffers[(size_t) connection.endPort].clear();

            end->inputConnectionChanged (connection.endPort, false);
        }
    }

    connectionRemoved (connection);
}

//==============================================================================
void ProcessorChain::parameterChanged (const juce::String&, float)
{
    // May come from the audio thread (host automation): the mark is posted
    // without allocating, and dropped when the queue is full.
    mainThreadAction.call ([this] { markPresetDirty(); }, true);
}

void ProcessorChain::markPresetDirty()
{
    // Without a preset manager there is no current preset to mark modified.
    if (presetManager == nullptr)
        return;

    if (! presetManager->getIsDirty())
        presetManager->setIsDirty (true);
}
