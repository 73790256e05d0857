#pragma once

#include <thrum/graph/ProcessorChain.h>
#include <thrum/graph/ProcessorStore.h>

#include <dsp/SineFit.h>
#include <support/AllocationCounter.h>
#include <support/ParameterHost.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

namespace ferrox::test
{
/** Whole signals, one buffer per input port (or per output port, for results). */
using Signals = std::vector<juce::AudioBuffer<float>>;

/** The shapes ProcessorBench::makeInputs builds. */
enum class TestSignal
{
    Silence,
    Sine,
    Noise,
};

/**
    One processor type of the registry, made by its store name and run the
    way the plug-in runs it: in a real ProcessorChain, between the input and
    the output processor, at 1x.

    The graph is wired once, when the bench is made:
    - input port 0 is fed by the input processor; every further input port by
      a small source processor of its own (fed in turn by the input
      processor), so the processor sees the connected ports the graph gives it;
    - every output port has a probe that copies what the port publishes; the
      first audio output also goes to the output processor;
    - a processor without inputs is a modulation source: the graph runs it
      before the input processor, because a cable leaves its modulation
      output.

    A test makes the bench at a rate and block size (prepare() changes them),
    sets parameters, and runs blocks with process() or whole signals with
    run(); getOutput() reads any port after a block.
    Signals are given per input port: signal 0 enters the graph at the input
    processor (one channel runs the graph in mono, two in stereo; for a
    processor without inputs it is the block the graph runs it with); signal p
    feeds port p. A connected port without a signal of its own gets one
    channel of silence.

    Everything runs on the calling thread (a test's message thread), which
    stands in for the audio thread: process() itself allocates nothing once
    the bench is prepared, so ferrox::test::countAllocations around it counts
    what the graph and the processor allocate.

    Usage:
        ProcessorBench bench ("Clean Gain", 48000.0, 512);
        bench.setParameter ("gain", 6.0f);
        const auto outputs = bench.run (bench.makeInputs (TestSignal::Sine, 2, 4800));
        // outputs[0] holds output port 0's 4800 samples
*/
class ProcessorBench
{
public:
    /**
        Makes the processor through the registry's store into a graph
        prepared at this rate and block size, so the processor's first
        prepare is at them (and the bench is ready to run). A name the
        registry does not know throws std::invalid_argument.
    */
    explicit ProcessorBench (const juce::String& storeName, double sampleRate = 48000.0, int blockSize = 512);
    ~ProcessorBench();

    [[nodiscard]] BaseProcessor& processor() noexcept { return *proc; }

    /** The processor as its own class; another class than the one the registry makes throws std::bad_cast. */
    template <typename ProcessorType>
    [[nodiscard]] ProcessorType& processorAs()
    {
        return dynamic_cast<ProcessorType&> (*proc);
    }

    [[nodiscard]] int getNumInputs() const noexcept { return proc->getNumInputs(); }
    [[nodiscard]] int getNumOutputs() const noexcept { return proc->getNumOutputs(); }

    //==============================================================================
    /**
        Prepares the graph (and so the processor) again, at this rate and
        block size, as the plug-in's prepareToPlay does at 1x. Allocates.
    */
    void prepare (double sampleRate, int blockSize);

    [[nodiscard]] double getSampleRate() const noexcept { return sampleRate; }
    [[nodiscard]] int getBlockSize() const noexcept { return blockSize; }

    /** Sets a parameter by id to a plain (unnormalised) value, as the host would. */
    void setParameter (const juce::String& id, float plainValue);

    /** Sets "on_off": bypassed blocks run the processor's bypass routine. */
    void setBypassed (bool shouldBeBypassed);

    /** Adds or removes the cable into an input port (all are connected when the bench is made). */
    void setInputConnected (int port, bool shouldBeConnected);

    //==============================================================================
    /**
        Runs one block through the graph: numSamples samples of every input
        signal from startSample on (numSamples -1: to the end of signal 0).
        A block longer than the prepared block size, or without signal 0,
        throws std::invalid_argument. Allocates nothing.
    */
    void process (const Signals& inputs, int startSample = 0, int numSamples = -1);

    /**
        What output port p published in the last block, with the channel
        count the processor gave it. No samples when nothing arrived at the
        port (the processor did not run).
    */
    [[nodiscard]] const juce::AudioBuffer<float>& getOutput (int port) const;

    /** The MIDI the graph hands every following block (positions within the block); a test adds and clears events. */
    [[nodiscard]] juce::MidiBuffer& midiInput() noexcept { return midi; }

    /**
        Runs whole signals (all as long as signal 0) in blocks of the
        prepared size and returns every output port's signal, block after
        block. Allocates for the result.
    */
    Signals run (const Signals& inputs);

    /**
        One signal per input port, numSamples long at the prepared rate
        (one signal for a processor without inputs). Audio ports get the shape
        in numChannels channels with the given peak (a 220 Hz sine, or white
        noise); modulation ports the same shape in one channel between -1 and
        1 (the sine at 3 Hz); level ports in one channel between 0 and 1.
        Noise is seeded, so the same call gives the same signals.
    */
    [[nodiscard]] Signals makeInputs (TestSignal shape, int numChannels, int numSamples, float audioPeak = 1.0f) const;

private:
    class Source;
    class Probe;

    [[nodiscard]] const juce::AudioBuffer<float>* signalFor (int port) const noexcept;

    ParameterHost host;
    juce::UndoManager undoManager;
    ProcessorStore store;
    std::unique_ptr<ferrox::PresetManager> presets;
    ProcessorChain chain;

    BaseProcessor* proc = nullptr;
    std::vector<Source*> sources; // one per input port; null for port 0
    std::vector<Probe*> probes; // one per output port
    juce::AudioBuffer<float> graphBlock;
    juce::MidiBuffer midi;

    double sampleRate = 0.0;
    int blockSize = 0;

    // The signals of the block process() is running, for the sources.
    const Signals* currentInputs = nullptr;
    int currentStart = 0;
    int currentLength = 0;

    JUCE_DECLARE_NON_COPYABLE (ProcessorBench)
};

//==============================================================================
/** Sets a parameter by id to a plain (unnormalised) value, as the host would. */
void setParameter (BaseProcessor& processor, const juce::String& id, float plainValue);

/** Runs a prepared processor's processAudio over the buffer in place, in blocks of blockSize (the last one shorter). */
void processInBlocks (BaseProcessor& processor, juce::AudioBuffer<float>& buffer, int blockSize);

/** A 1 kHz tone at 48 kHz on every channel. */
juce::AudioBuffer<float> sineBlock (int channels, int numSamples, float amplitude);

/** Fills every channel with a unit sine of freqHz, continuing the phase of sample startSample. */
void fillSine (juce::AudioBuffer<float>& buffer, double freqHz, double sampleRate, int startSample);

/** |sum h[n] e^(-j w n)| at one frequency. */
double magnitudeAt (const std::vector<float>& impulseResponse, double freqHz, double sampleRate);

/** Runs a unit sine through process for a second and returns the peak of channel 0 over the last tenth. */
template <typename ProcessFn>
float steadySineGain (double freqHz, double sampleRate, int blockSize, ProcessFn&& process)
{
    juce::AudioBuffer<float> buffer (1, blockSize);
    const auto numBlocks = (int) sampleRate / blockSize;
    float peak = 0.0f;
    for (int b = 0; b < numBlocks; ++b)
    {
        fillSine (buffer, freqHz, sampleRate, b * blockSize);
        process (buffer);
        if (b >= numBlocks - numBlocks / 10)
            peak = juce::jmax (peak, buffer.getMagnitude (0, 0, blockSize));
    }
    return peak;
}

/**
    Plays a prepared processor 0.1 s of a mono 1 kHz tone, expecting no
    allocation, finite samples and a non-trivial output; returns the residual
    of a sine fit over the second half relative to the fitted amplitude.
*/
inline double distortionOfTone (BaseProcessor& proc, float amplitude)
{
    auto buffer = sineBlock (1, 4800, amplitude);
    EXPECT_EQ (countAllocations ([&] { proc.processAudio (buffer); }), 0);
    for (int n = 0; n < buffer.getNumSamples(); ++n)
        EXPECT_TRUE (std::isfinite (buffer.getSample (0, n)));
    const auto fit = fitSine (buffer.getReadPointer (0) + 2400, 2400, 1000.0 / 48000.0);
    EXPECT_GT (fit.amplitude, 0.01);
    return fit.residualRms / fit.amplitude;
}

/** A mono block runs the first circuit only: the second one's diode wave stays where it was. */
template <typename Processor>
void expectMonoLeavesSecondCircuit (Processor& proc)
{
    proc.prepareProcessing (48000.0, 512);
    const auto before = proc.getCircuit (1).dp.wdf.a;
    auto buffer = sineBlock (1, 512, 0.5f);
    proc.processAudio (buffer);
    EXPECT_EQ (proc.getCircuit (1).dp.wdf.a, before);
    EXPECT_NE (proc.getCircuit (0).dp.wdf.a, before);
}
} // namespace ferrox::test
