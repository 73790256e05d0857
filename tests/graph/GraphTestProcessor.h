#pragma once

#include <thrum/core/GraphIOStage.h>
#include <thrum/graph/ProcessorChain.h>
#include <thrum/graph/ProcessorStore.h>

#include <support/ParameterHost.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace ferrox::test
{
/** One call of a test processor's audio routine. */
struct ProcessCall
{
    const BaseProcessor* processor;
    const juce::AudioBuffer<float>* buffer;
    int numChannels;
    float firstSample;
};

using CallLog = std::vector<ProcessCall>;

/**
    A processor of any shape that records every call of its audio routine
    (which buffer, its first sample) and adds a constant to its signal, so a
    test sees the order of calls, buffer identity and where signals went.
    Every output port beyond the first publishes its own copy.
*/
class TestProcessor : public BaseProcessor
{
public:
    TestProcessor (const juce::String& processorName,
                   CallLog& callLog,
                   const PortTypeList& inputs = { PortType::Audio },
                   const PortTypeList& outputs = { PortType::Audio },
                   ProcessorCategory processorCategory = ProcessorCategory::Other,
                   juce::UndoManager* undoManager = nullptr)
        : BaseProcessor (processorName, makeLayout(), inputs, outputs, undoManager),
          log (callLog),
          category (processorCategory),
          extraOutputs ((size_t) juce::jmax (0, outputs.size() - 1))
    {
    }

    ProcessorCategory getCategory() const override { return category; }

    void prepare (double sampleRate, int samplesPerBlock) override
    {
        prepareCalls.push_back ({ sampleRate, samplesPerBlock });
        for (auto& output : extraOutputs)
            output.setSize (2, samplesPerBlock);
        if (onPrepare)
            onPrepare();
    }

    void processAudio (juce::AudioBuffer<float>& buffer) override
    {
        log.push_back ({ this, &buffer, buffer.getNumChannels(), buffer.getNumSamples() > 0 ? buffer.getSample (0, 0) : 0.0f });

        if (const auto* midi = getMidiBuffer())
            for (const auto metadata : *midi)
                midiPositions.push_back (metadata.samplePosition);

        if (! readOnly)
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                juce::FloatVectorOperations::add (buffer.getWritePointer (ch), offset, buffer.getNumSamples());

        for (size_t port = 0; port < extraOutputs.size(); ++port)
        {
            extraOutputs[port].makeCopyOf (buffer, true);
            outputBufferSlot ((int) port + 1) = &extraOutputs[port];
        }
    }

    struct PrepareCall
    {
        double sampleRate;
        int samplesPerBlock;
    };

    float offset = 1.0f;
    bool readOnly = false;
    std::vector<PrepareCall> prepareCalls;

    /** Runs at the end of each prepare, for tests that let another thread act meanwhile. */
    std::function<void()> onPrepare;
    /** Positions of every MIDI event seen, over all calls. */
    std::vector<int> midiPositions;

private:
    static ParameterList makeLayout()
    {
        ParameterList params;
        createOnOffParameter (params, true);
        return params;
    }

    CallLog& log;
    const ProcessorCategory category;
    std::vector<juce::AudioBuffer<float>> extraOutputs;
};

inline ParameterList makeGlobalParameters()
{
    ParameterList params;
    GraphIOStage::addParameters (params);
    return params;
}

/** A graph with the plug-in's global parameters, at 1x so processing and host rates agree. */
class GraphTest : public ::testing::Test
{
protected:
    static constexpr int blockSize = 64;

    GraphTest()
    {
        host.setPlainValue ("os_factor", 0.0f);
        chain.prepare (48000.0, blockSize);
        block.clear();
    }

    TestProcessor* add (const juce::String& name,
                        const PortTypeList& inputs = { PortType::Audio },
                        const PortTypeList& outputs = { PortType::Audio },
                        ProcessorCategory category = ProcessorCategory::Other)
    {
        auto processor = std::make_unique<TestProcessor> (name, log, inputs, outputs, category, &undoManager);
        auto* raw = processor.get();
        chain.addProcessor (std::move (processor));
        return raw;
    }

    /** Takes a real processor of the given type into the graph, made with the graph's undo manager. */
    template <typename ProcessorType>
    ProcessorType* addReal()
    {
        auto processor = std::make_unique<ProcessorType> (&undoManager);
        auto* raw = processor.get();
        chain.addProcessor (std::move (processor));
        return raw;
    }

    BaseProcessor* input() { return &chain.getInputProcessor(); }
    BaseProcessor* output() { return &chain.getOutputProcessor(); }

    void connect (BaseProcessor* from, int fromPort, BaseProcessor* to, int toPort)
    {
        chain.addConnection ({ from, fromPort, to, toPort });
    }

    /** Fills the block's channels with (channel + 1) x 10 and runs the graph on it. */
    bool runBlock (bool isStereo = false)
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (block.getWritePointer (ch), 10.0f * (float) (ch + 1), blockSize);
        log.clear();
        juce::dsp::AudioBlock<float> audioBlock { block };
        return chain.processGraph (audioBlock, isStereo, midi);
    }

    std::vector<const BaseProcessor*> callOrder() const
    {
        std::vector<const BaseProcessor*> order;
        for (const auto& call : log)
            order.push_back (call.processor);
        return order;
    }

    ParameterHost host { makeGlobalParameters() };
    juce::UndoManager undoManager;
    ProcessorRegistry registry;
    ProcessorStore store { &undoManager, registry };
    std::unique_ptr<ferrox::PresetManager> presets;
    ProcessorChain chain { store, host.vts, presets, [] (int) {} };
    CallLog log;
    juce::AudioBuffer<float> block { 2, blockSize };
    juce::MidiBuffer midi;
};
} // namespace ferrox::test
