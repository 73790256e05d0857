/*
 * Builds the graph and host surroundings a processor editor needs, so that a test can open one on
 * a processor it shaped itself. A test adds a processor, sets its options, port maps or component
 * factory, and then constructs the editor from the processor, the chain and the host context. The
 * chain owns the processors; the fixture owns the rest, including the undo manager shared by the
 * host parameters, the store and the processors.
 */
#pragma once

#include <thrum/core/GraphIOStage.h>
#include <thrum/core/ParamUtils.h>
#include <thrum/graph/ProcessorChain.h>
#include <thrum/graph/ProcessorStore.h>
#include <thrum/gui/BoardComponent.h>
#include <thrum/gui/ProcessorEditor.h>

#include <support/MessageLoop.h>
#include <support/OverlayEditor.h>
#include <support/ParameterHost.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace ferrox::test
{
/**
    A processor whose parameters, ports, custom components and port-tied
    parameter maps a test chooses. Layout letters: f float, c choice, b bool;
    the parameters are named "p0", "p1", ... in order, after "on_off".
*/
class EditorTestProcessor : public BaseProcessor
{
public:
    using CustomFactory = std::function<bool (juce::OwnedArray<juce::Component>&)>;

    EditorTestProcessor (const juce::String& name,
                         const juce::String& layout,
                         const PortTypeList& inputs = { PortType::Audio },
                         const PortTypeList& outputs = { PortType::Audio },
                         juce::UndoManager* um = nullptr)
        : BaseProcessor (name, makeLayout (layout), inputs, outputs, um)
    {
    }

    ProcessorCategory getCategory() const override { return ProcessorCategory::Other; }
    void prepare (double, int) override {}
    void processAudio (juce::AudioBuffer<float>&) override {}

    bool getCustomComponents (juce::OwnedArray<juce::Component>& components, ferrox::HostContextProvider&) override
    {
        // Calling an empty std::function would throw, so a processor without a factory adds no
        // components and answers false.
        return customFactory != nullptr ? customFactory (components) : false;
    }

    ProcessorUIOptions& ui() { return uiOptions; }
    // This map and the next are keyed by input port index and hold parameter IDs: an entry at 1
    // concerns the second input.
    std::unordered_map<int, juce::StringArray>& modulatedBy() { return disabledWhenConnected; }
    std::unordered_map<int, juce::StringArray>& needsPort() { return enabledWhenConnected; }

    CustomFactory customFactory;

private:
    // Static because it runs while the base class is being constructed, before this object has
    // members to read. "fcb" gives a float "p0", a choice "p1" and a bool "p2", behind the power
    // parameter.
    static ParameterList makeLayout (const juce::String& layout)
    {
        using namespace ferrox::ParamUtils;
        ParameterList params;
        createOnOffParameter (params, true);
        for (int i = 0; i < layout.length(); ++i)
        {
            const auto id = "p" + juce::String (i);
            switch (layout[i])
            {
                case 'f':
                    createPercentParameter (params, { id, 100 }, "Param " + juce::String (i), 0.5f);
                    break;
                case 'c':
                    createChoiceParameter (params, id, "Param " + juce::String (i), { "One", "Two", "Three" }, 0);
                    break;
                case 'b':
                    createBoolParameter (params, id, "Param " + juce::String (i), false);
                    break;
                // An unknown letter trips a debug assertion and adds nothing, yet its position
                // still counts: "fxb" would make "p0" and "p2".
                default:
                    jassertfalse;
            }
        }
        return params;
    }
};

inline ParameterList makeGlobalParameters()
{
    ParameterList params;
    GraphIOStage::addParameters (params);
    return params;
}

/** A graph with an undo manager, a registry the test fills, and the host context editors need. */
class EditorTest : public ::testing::Test
{
protected:
    EditorTest()
    {
        host.setPlainValue ("os_factor", 0.0f);
        chain.prepare (48000.0, 64);
    }

    EditorTestProcessor* add (const juce::String& name,
                              const juce::String& layout = {},
                              const PortTypeList& inputs = { PortType::Audio },
                              const PortTypeList& outputs = { PortType::Audio })
    {
        auto processor = std::make_unique<EditorTestProcessor> (name, layout, inputs, outputs, &undoManager);
        // Taken before the move empties the unique_ptr. The caller borrows it while the chain
        // keeps the processor.
        auto* raw = processor.get();
        chain.addProcessor (std::move (processor));
        return raw;
    }

    /** A registry entry that makes an EditorTestProcessor with these port counts. */
    void registerType (const juce::String& name, ProcessorCategory category, int numInputs, int numOutputs)
    {
        // Captured by value, because the lambda is stored and runs after this call's arguments are
        // gone. Registering a name again replaces its entry.
        registry[name] = { [name, numInputs, numOutputs] (juce::UndoManager* um) -> std::unique_ptr<BaseProcessor>
                           {
                               return std::make_unique<EditorTestProcessor> (name, "", PortTypeList::uniform (numInputs, PortType::Audio),
                                                                             PortTypeList::uniform (numOutputs, PortType::Audio), um);
                           },
                           category, numInputs, numOutputs };
    }

    // Members are initialised in this order and destroyed in reverse, so each must stay below the
    // ones its initialiser uses.
    juce::UndoManager undoManager;
    ParameterHost host { makeGlobalParameters(), &undoManager };
    ProcessorRegistry registry;
    ProcessorStore store { &undoManager, registry };
    std::unique_ptr<ferrox::PresetManager> presets;
    ProcessorChain chain { store, host.vts, presets, [] (int) {} };
    NullProcessor plugin;
    OverlayEditor pluginEditor { plugin };
    ferrox::HostContextProvider hostContext { plugin, pluginEditor };
};
} // namespace ferrox::test
