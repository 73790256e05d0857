/*
 * Runs a single registry processor inside a real chain and hands tests the signals that go in and
 * come out, next to a few free helpers for tones and frequency response. Each block, process()
 * stores a pointer to the caller's signals plus a range; Source objects in the graph read that
 * range as the chain runs, and Probe objects copy what arrives at the output ports. run() repeats
 * this block by block and joins the copies into whole signals. The chain owns the processor,
 * sources and probes, while the bench keeps plain pointers to them. The graph has to be prepared
 * before a block is processed, and a block may not exceed the prepared size.
 */
#include "ProcessorBench.h"

#include <thrum/processors/ProcessorRegistry.h>

#include <graph/GraphTestProcessor.h>

#include <stdexcept>

namespace ferrox::test
{
namespace
{
/** Room every probe keeps for a published port buffer: channels by the block size. */
constexpr int probeChannels = 8;

/** MIDI bytes reserved for a block's events. */
constexpr int reservedMidiBytes = 1024;

/** Frequencies of makeInputs' sines: audible for audio ports, a slow sweep for control ports. */
constexpr double audioSineHz = 220.0;
constexpr double controlSineHz = 3.0;

ParameterList makeOnOffOnly()
{
    ParameterList params;
    createOnOffParameter (params, true);
    return params;
}
} // namespace

/** Feeds one input port of the processor with the bench's signal for that port. */
class ProcessorBench::Source : public BaseProcessor
{
public:
    Source (ProcessorBench& owner, int inputPort, PortType type)
        : BaseProcessor ("Bench Source " + juce::String (inputPort), makeOnOffOnly(), { PortType::Audio }, { type }, nullptr),
          bench (owner),
          port (inputPort)
    {
    }

    ProcessorCategory getCategory() const override { return ProcessorCategory::Utility; }

    // Reserves two channels of a full block, so the setSize calls in processAudio, which ask to
    // avoid reallocation, can shrink the buffer within this memory.
    void prepare (double, int samplesPerBlock) override { signal.setSize (2, samplesPerBlock); }

    void processAudio (juce::AudioBuffer<float>&) override
    {
        // The length comes from the bench and the incoming buffer is ignored: the cable from the
        // input processor places this source in the graph but doesn't supply its signal.
        const auto numSamples = bench.currentLength;
        if (const auto* source = bench.signalFor (port))
        {
            signal.setSize (source->getNumChannels(), numSamples, false, false, true);
            for (int ch = 0; ch < source->getNumChannels(); ++ch)
                signal.copyFrom (ch, 0, *source, ch, bench.currentStart, numSamples);
        }
        else
        {
            signal.setSize (1, numSamples, false, false, true);
            signal.clear();
        }
        // Publishes a pointer to the buffer, not a copy, so signal has to be a member that
        // outlives this call.
        outputBufferSlot (0) = &signal;
    }

private:
    ProcessorBench& bench;
    const int port;
    juce::AudioBuffer<float> signal;
};

/** Keeps a copy of what one output port of the processor published. */
class ProcessorBench::Probe : public BaseProcessor
{
public:
    explicit Probe (int outputPort)
        : BaseProcessor ("Bench Probe " + juce::String (outputPort), makeOnOffOnly(), nullptr, AnalyserPorts {})
    {
    }

    ProcessorCategory getCategory() const override { return ProcessorCategory::Utility; }

    void prepare (double, int samplesPerBlock) override
    {
        // The first call claims the memory and the second shrinks the buffer to no samples without
        // giving it back. A probe read before its first block is therefore empty, and copies of up
        // to probeChannels channels need no new memory.
        captured.setSize (probeChannels, samplesPerBlock);
        captured.setSize (1, 0, false, false, true);
    }

    void processAudio (juce::AudioBuffer<float>& buffer) override
    {
        // Takes over the channel count and length of the incoming buffer; the flag reuses the
        // memory reserved in prepare when it is large enough.
        captured.makeCopyOf (buffer, true);
        arrived = true;
    }

    juce::AudioBuffer<float> captured;
    bool arrived = false;
};

// The order matters: the chain is prepared first, then takes in the processor, then the sources,
// and the cables come once both of their ends exist. With three inputs, sources becomes { null,
// S1, S2 }, and the cables into the processor run from the input processor, S1 and S2.
ProcessorBench::ProcessorBench (const juce::String& storeName, double initialSampleRate, int initialBlockSize)
    : host (makeGlobalParameters()),
      store (&undoManager, getProcessorRegistry()),
      chain (store, host.vts, presets, [] (int) {})
{
    // 1x: the processors run at the rate the bench is prepared at. The graph
    // prepares every processor it takes in at its own rate.
    host.setPlainValue ("os_factor", 0.0f);
    midi.ensureSize (reservedMidiBytes);
    prepare (initialSampleRate, initialBlockSize);

    auto made = store.createProcByName (storeName);
    if (made == nullptr)
        throw std::invalid_argument ("no processor type \"" + storeName.toStdString() + "\" in the registry");
    // Taken before the move, which leaves made empty. From here on the chain holds the processor
    // and proc merely points at it.
    proc = made.get();
    chain.addProcessor (std::move (made));

    auto* input = &chain.getInputProcessor();
    // Indexed by port number, so slot 0 exists but stays null. Without inputs the vector is empty
    // and neither input loop runs.
    sources.assign ((size_t) proc->getNumInputs(), nullptr);
    for (int port = 1; port < proc->getNumInputs(); ++port)
    {
        auto source = std::make_unique<Source> (*this, port, proc->getInputPortType (port));
        sources[(size_t) port] = source.get();
        chain.addProcessor (std::move (source));
        chain.addConnection ({ input, 0, sources[(size_t) port], 0 });
    }
    for (int port = 0; port < proc->getNumInputs(); ++port)
        setInputConnected (port, true);

    // Holds the result of addConnection, so if the chain refuses the cable, the next audio output
    // is tried.
    auto outputTaken = false;
    for (int port = 0; port < proc->getNumOutputs(); ++port)
    {
        auto probe = std::make_unique<Probe> (port);
        // Pushed in port order, which is what lets getOutput use the port number as the index.
        probes.push_back (probe.get());
        chain.addProcessor (std::move (probe));
        chain.addConnection ({ proc, port, probes.back(), 0 });

        if (! outputTaken && proc->getOutputPortType (port) == PortType::Audio)
            outputTaken = chain.addConnection ({ proc, port, &chain.getOutputProcessor(), 0 });
    }
}

ProcessorBench::~ProcessorBench() = default;

// Also called by the constructor before proc is set, so nothing here may use proc.
void ProcessorBench::prepare (double newSampleRate, int newBlockSize)
{
    jassert (newSampleRate > 0.0 && newBlockSize > 0);
    sampleRate = newSampleRate;
    blockSize = newBlockSize;
    // Two channels even for mono input, because process() wraps both channels in its block in
    // either case.
    graphBlock.setSize (2, blockSize);
    chain.prepare (sampleRate, blockSize);
}

void ProcessorBench::setParameter (const juce::String& id, float plainValue)
{
    // The qualified name is needed: inside the class, the member of the same name hides the free
    // function.
    ferrox::test::setParameter (*proc, id, plainValue);
}

void ProcessorBench::setBypassed (bool shouldBeBypassed)
{
    setParameter ("on_off", shouldBeBypassed ? 0.0f : 1.0f);
}

void ProcessorBench::setInputConnected (int port, bool shouldBeConnected)
{
    jassert (juce::isPositiveAndBelow (port, proc->getNumInputs()));
    // Makes repeated calls harmless: a connected port doesn't get a second cable, and an open one
    // has none removed.
    if (proc->isInputConnected (port) == shouldBeConnected)
        return;

    // Port 0 has no source in the vector, so its cable starts at the chain's input processor.
    // Adding and removing build the same description of the cable.
    BaseProcessor* from = port == 0 ? static_cast<BaseProcessor*> (&chain.getInputProcessor()) : sources[(size_t) port];
    const ConnectionInfo cable { from, 0, proc, port };
    if (shouldBeConnected)
        chain.addConnection (cable);
    else
        chain.removeConnection (cable);
}

//==============================================================================
const juce::AudioBuffer<float>* ProcessorBench::signalFor (int port) const noexcept
{
    // Null means silence to the Source that asks. With two signals given, port 2 gets null, as
    // does any port while no block is running.
    if (currentInputs == nullptr || ! juce::isPositiveAndBelow (port, (int) currentInputs->size()))
        return nullptr;
    return &(*currentInputs)[(size_t) port];
}

void ProcessorBench::process (const Signals& inputs, int startSample, int numSamples)
{
    if (inputs.empty())
        throw std::invalid_argument ("a block needs at least the signal that enters the graph");
    const auto& entry = inputs.front();
    // A negative count means the rest of signal 0: from sample 900 of 1000, it becomes 100.
    if (numSamples < 0)
        numSamples = entry.getNumSamples() - startSample;
    // Only signal 0 is measured here. The other signals must cover the same range, since each
    // Source copies it from its own signal.
    if (numSamples <= 0 || numSamples > blockSize || startSample < 0 || startSample + numSamples > entry.getNumSamples())
        throw std::invalid_argument ("a block of " + std::to_string (numSamples) + " samples from " + std::to_string (startSample)
                                     + " does not fit the signals or the prepared block size");

    // Set before the graph runs, because the sources read these three fields from their
    // processAudio. The pointer refers to the caller's signals and is cleared again at the end.
    currentInputs = &inputs;
    currentStart = startSample;
    currentLength = numSamples;

    // The graph's entry as the plug-in hands it over: two channels, of which
    // the graph reads the first alone unless the block is stereo.
    const auto isStereo = entry.getNumChannels() > 1;
    graphBlock.copyFrom (0, 0, entry, 0, startSample, numSamples);
    if (isStereo)
        graphBlock.copyFrom (1, 0, entry, 1, startSample, numSamples);
    else
        graphBlock.clear (1, 0, numSamples);

    // Cleared before the graph runs, so a flag still false afterwards marks a port that received
    // nothing in this block.
    for (auto* probe : probes)
        probe->arrived = false;

    {
        // A view of graphBlock's memory cut to numSamples, so a short last block doesn't pass on
        // old samples behind it. The inner scope ends the lock before the probes are examined.
        juce::dsp::AudioBlock<float> block (graphBlock.getArrayOfWritePointers(), 2, 0, (size_t) numSamples);
        const juce::SpinLock::ScopedLockType lock (chain.getProcessingLock());
        chain.processGraph (block, isStereo, midi);
    }

    // Drops what an earlier block left in a probe that wasn't reached, keeping its memory for
    // later copies.
    for (auto* probe : probes)
        if (! probe->arrived)
            probe->captured.setSize (1, 0, false, false, true);

    currentInputs = nullptr;
}

// The reference points into the probe, so the next process() or prepare() changes what it shows;
// copy the buffer to compare blocks.
const juce::AudioBuffer<float>& ProcessorBench::getOutput (int port) const
{
    jassert (juce::isPositiveAndBelow (port, (int) probes.size()));
    return probes[(size_t) port]->captured;
}

Signals ProcessorBench::run (const Signals& inputs)
{
    if (inputs.empty())
        throw std::invalid_argument ("a run needs at least the signal that enters the graph");
    const auto total = inputs.front().getNumSamples();
    const auto numOutputs = proc->getNumOutputs();

    Signals outputs ((size_t) numOutputs);
    std::vector<int> channelsSeen ((size_t) numOutputs, 0);
    std::vector<bool> missedBlock ((size_t) numOutputs, false);
    for (auto& output : outputs)
        output.setSize (2, total);
    for (auto& output : outputs)
        output.clear();

    // The last block takes the remainder: 1200 samples at a block size of 512 run as 512, 512 and
    // 176. With no samples at all, process() is not called.
    for (int start = 0; start < total; start += blockSize)
    {
        const auto numSamples = juce::jmin (blockSize, total - start);
        process (inputs, start, numSamples);

        for (int port = 0; port < numOutputs; ++port)
        {
            const auto& block = getOutput (port);
            auto& output = outputs[(size_t) port];
            // An empty probe lands here. One such block marks the port for good, even if other
            // blocks arrive.
            if (block.getNumSamples() < numSamples)
            {
                missedBlock[(size_t) port] = true;
                continue;
            }
            // Widens the result while keeping the blocks already copied; the added channels are
            // cleared, so they are silent for the earlier blocks.
            if (block.getNumChannels() > output.getNumChannels())
                output.setSize (block.getNumChannels(), total, true, true);
            channelsSeen[(size_t) port] = juce::jmax (channelsSeen[(size_t) port], block.getNumChannels());
            for (int ch = 0; ch < block.getNumChannels(); ++ch)
                output.copyFrom (ch, start, block, ch, 0, numSamples);
        }
    }

    // A port that missed a block has no signal to show.
    for (int port = 0; port < numOutputs; ++port)
    {
        auto& output = outputs[(size_t) port];
        // Results started with two channels, so a port that published only mono is trimmed to one
        // here. The lower limit of one covers a run without blocks, where channelsSeen is still 0.
        if (missedBlock[(size_t) port])
            output.setSize (1, 0);
        else
            output.setSize (juce::jmax (1, channelsSeen[(size_t) port]), total, true, false, true);
    }
    return outputs;
}

Signals ProcessorBench::makeInputs (TestSignal shape, int numChannels, int numSamples, float audioPeak) const
{
    const auto rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    const auto numSignals = juce::jmax (1, proc->getNumInputs());
    // One generator serves all ports and channels in turn, so their noise differs from one another
    // while the sequence repeats on each call.
    juce::Random random (0x5eed);

    Signals signals;
    for (int port = 0; port < numSignals; ++port)
    {
        // The processor may have no inputs while one signal is still made; the check avoids asking
        // for the type of a port that doesn't exist.
        const auto type = port < proc->getNumInputs() ? proc->getInputPortType (port) : PortType::Audio;
        const auto isAudio = type == PortType::Audio;
        auto& signal = signals.emplace_back (isAudio ? numChannels : 1, numSamples);
        signal.clear();
        if (shape == TestSignal::Silence)
            continue;

        const auto hz = isAudio ? audioSineHz : controlSineHz;
        for (int ch = 0; ch < signal.getNumChannels(); ++ch)
        {
            auto* x = signal.getWritePointer (ch);
            for (int n = 0; n < numSamples; ++n)
            {
                // A bipolar value in -1..1; the right channel a quarter period later.
                const auto value = shape == TestSignal::Sine
                                       ? (float) std::sin (twoPi * hz * n / rate + ch * 0.5 * juce::MathConstants<double>::pi)
                                       : 2.0f * random.nextFloat() - 1.0f;
                // Level ports are mapped from -1..1 to 0..1: a value of -0.5 becomes 0.25.
                // audioPeak scales audio ports alone.
                x[n] = isAudio ? audioPeak * value : type == PortType::Level ? 0.5f + 0.5f * value : value;
            }
        }
    }
    return signals;
}

//==============================================================================
void setParameter (BaseProcessor& processor, const juce::String& id, float plainValue)
{
    auto* param = processor.getVTS().getParameter (id);
    if (param == nullptr)
        throw std::invalid_argument ("no parameter \"" + id.toStdString() + "\" in " + processor.getName().toStdString());
    // The host-facing setter takes a normalised value, so the plain one is converted first: on a
    // linear range from 0 to 10, 2.5 is sent as 0.25.
    param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
}

void processInBlocks (BaseProcessor& processor, juce::AudioBuffer<float>& buffer, int blockSize)
{
    // blockSize must be positive, or start would never reach the end.
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        // Refers to the caller's samples at an offset instead of copying them, which is how the
        // processor's output ends up in buffer.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                        juce::jmin (blockSize, buffer.getNumSamples() - start));
        processor.processAudio (block);
    }
}

juce::AudioBuffer<float> sineBlock (int channels, int numSamples, float amplitude)
{
    juce::AudioBuffer<float> buffer (channels, numSamples);
    // The frequency is given as a fraction of the sample rate: 1000 / 48000 is 1/48, a cycle of 48
    // samples.
    const auto x = makeSine (numSamples, 1000.0 / 48000.0, amplitude);
    for (int ch = 0; ch < channels; ++ch)
        buffer.copyFrom (ch, 0, x.data(), numSamples);
    return buffer;
}

// The phase is computed from the absolute index startSample + n, not accumulated, so consecutive
// blocks join without a step as long as the caller advances startSample by the block length.
void fillSine (juce::AudioBuffer<float>& buffer, double freqHz, double sampleRate, int startSample)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            buffer.setSample (ch, n, (float) std::sin (juce::MathConstants<double>::twoPi * freqHz * (startSample + n) / sampleRate));
}

// Evaluates the sum directly at the one frequency, in time proportional to the length of the
// response. For { 0.5, 0.5 } it gives 1 at 0 Hz and practically 0 at half the sample rate, where
// the second term turns negative; an empty response gives 0.
double magnitudeAt (const std::vector<float>& impulseResponse, double freqHz, double sampleRate)
{
    std::complex<double> sum;
    const auto w = juce::MathConstants<double>::twoPi * freqHz / sampleRate;
    for (size_t n = 0; n < impulseResponse.size(); ++n)
        sum += (double) impulseResponse[n] * std::polar (1.0, -w * (double) n);
    return std::abs (sum);
}
} // namespace ferrox::test
