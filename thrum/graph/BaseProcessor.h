#pragma once

#include <thrum/core/CircuitQuantity.h>
#include <thrum/core/LNFAllocator.h>
#include <thrum/core/ParamUtils.h>
#include <thrum/core/Rocket.h>
#include <thrum/core/Version.h>
#include <thrum/dsp/LevelDetector.h>
#include <thrum/graph/JuceProcWrapper.h>
#include <thrum/graph/ProcessorTypes.h>
#include <thrum/graph/ProcessorUIOptions.h>

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace ferrox
{
class HostContextProvider;
template <typename T>
class WindowInPlugin;
} // namespace ferrox

// The viewer and its window are GUI; the processor only owns the window, so
// their declarations are enough here (thrum/core/gui/NetlistViewer.h).
namespace netlist
{
class NetlistViewer;
using NetlistWindow = ferrox::WindowInPlugin<NetlistViewer>;

/**
    The popup-menu entry "Show netlist" (item id 99091) that opens the
    processor's circuit in the netlist viewer, inside the plug-in editor that
    holds the processor's editor; the processor then owns the window.
*/
juce::PopupMenu::Item createNetlistViewerPopupMenuItem (BaseProcessor& processor);
} // namespace netlist

/** Appends the "on_off" switch ("On/Off") that starts every processor's layout; 0 selects the bypass routine. */
void createOnOffParameter (ParameterList& params, bool defaultOn);

/**
    The base of every effect module of the graph, and of its fixed input and
    output modules.

    A processor has its own parameter tree "Parameters" (always holding
    "on_off"), a fixed number of typed input and output ports, the cables that
    leave each output port, one input buffer per input port and one
    output-buffer slot per output port. The graph drives it on the audio
    thread through processAudioBlock, which measures the input ports' levels
    for the cable display (while the graph switches that on), applies pending
    circuit-value edits and runs processAudio, or processAudioBypassed while
    "on_off" is 0.

    Processors are made on the message thread by the registry's factories,
    owned by the graph (or by an undo action while removed) and never hosted
    directly.
*/
class BaseProcessor : public JuceProcWrapper
{
public:
    /** The full form: any number of typed ports. */
    BaseProcessor (const juce::String& processorName,
                   ParameterList&& layout,
                   const PortTypeList& inputPorts,
                   const PortTypeList& outputPorts,
                   juce::UndoManager* undoManager);

    /** One audio input and one audio output. */
    BaseProcessor (const juce::String& processorName, ParameterList&& layout, juce::UndoManager* undoManager);

    /** An analyser: one audio input and no output. */
    struct AnalyserPorts
    {
    };
    BaseProcessor (const juce::String& processorName, ParameterList&& layout, juce::UndoManager* undoManager, AnalyserPorts);

    ~BaseProcessor() override;

    //==============================================================================
    virtual ProcessorCategory getCategory() const = 0;

    /** The parameter state, editor position, forwarding slot and circuit values. */
    virtual std::unique_ptr<juce::XmlElement> toXML();

    /** Restores what toXML wrote; the version is that of the plug-in that wrote it. */
    virtual void fromXML (const juce::XmlElement* xml, const ferrox::Version& version, bool loadPosition);

    /** Plain parameter values by parameter id; a parameter left out is not looked at. */
    using PlainValues = std::map<juce::String, float>;

    /**
        The inverse of fromXML's version mends: the values a state loaded as
        `version` must store so that fromXML leaves `intended`, or nothing
        when a mend forces a value other than the intended one. For writers
        of states that load as an older version (the factory presets).
        Processors without value mends store what they mean.
    */
    virtual std::optional<PlainValues> storedFormForVersion (const ferrox::Version& /*version*/, PlainValues intended) const { return intended; }

    /** Components the editor places in the processor's box; true puts them before the knobs. */
    virtual bool getCustomComponents (juce::OwnedArray<juce::Component>& components, ferrox::HostContextProvider& hostContextProvider);

    /** The look-and-feel the processor's editor uses, owned by the shared allocator, or null. */
    virtual juce::LookAndFeel* getCustomLookAndFeel() const { return nullptr; }

    /** Adds the popup-menu parameters as toggles, greyed where a connected input replaces them. */
    virtual void addToPopupMenu (juce::PopupMenu& menu);

    /** Called on the message thread, graph lock held, after a cable into the port was added or removed; must not block. */
    virtual void inputConnectionChanged (int /*portIndex*/, bool /*wasConnected*/) {}

    /** The tooltip of a port, e.g. "Audio Input". */
    virtual juce::String getPortName (int portIndex, bool isInput) const;

    virtual void prepare (double sampleRate, int samplesPerBlock) = 0;
    virtual void releaseMemory() {}
    virtual void processAudio (juce::AudioBuffer<float>& buffer) = 0;

    /** By default the buffer passes unchanged. */
    virtual void processAudioBypassed (juce::AudioBuffer<float>& /*buffer*/) {}

    //==============================================================================
    /** Prepares for the rates the graph runs at (already multiplied by the oversampling factor). */
    void prepareProcessing (double sampleRate, int samplesPerBlock);

    /** One block: audio thread only, with the graph's lock held. */
    void processAudioBlock (juce::AudioBuffer<float>& buffer);

    /** Restores the editor position only. */
    void loadPositionFromXML (const juce::XmlElement* xml);

    //==============================================================================
    [[nodiscard]] juce::AudioProcessorValueTreeState& getVTS() noexcept { return vts; }
    [[nodiscard]] const ProcessorUIOptions& getUIOptions() const noexcept { return uiOptions; }
    [[nodiscard]] int getNumInputs() const noexcept { return numInputs; }
    [[nodiscard]] int getNumOutputs() const noexcept { return numOutputs; }
    [[nodiscard]] PortType getInputPortType (int portIndex) const noexcept { return inputPortTypes[portIndex]; }
    [[nodiscard]] PortType getOutputPortType (int portIndex) const noexcept { return outputPortTypes[portIndex]; }
    [[nodiscard]] const std::vector<ConnectionInfo>& getOutputConnections (int portIndex) const { return outputConnections[(size_t) portIndex]; }
    [[nodiscard]] int getNumOutputConnections (int portIndex) const { return (int) outputConnections[(size_t) portIndex].size(); }
    [[nodiscard]] const std::vector<int>& getInputsConnected() const noexcept { return inputsConnected; }
    [[nodiscard]] int getNumInputsConnected() const noexcept { return (int) inputsConnected.size(); }
    [[nodiscard]] bool isInputConnected (int portIndex) const;
    [[nodiscard]] juce::AudioBuffer<float>& getInputBuffer (int portIndex) { return inputBuffers[(size_t) portIndex]; }
    [[nodiscard]] juce::AudioBuffer<float>* getOutputBuffer (int portIndex) const { return outputBuffers[(size_t) portIndex]; }
    [[nodiscard]] float getInputLevelDB (int portIndex) const noexcept { return inputLevels[(size_t) portIndex].levelDB.load(); }
    [[nodiscard]] const juce::MidiBuffer* getMidiBuffer() const noexcept { return midiBuffer; }
    [[nodiscard]] const std::atomic<double>* getHostTempo() const noexcept { return hostTempo; }
    [[nodiscard]] netlist::CircuitQuantityList* getNetlist() const noexcept { return netlist.get(); }
    [[nodiscard]] int getForwardingParamsSlotIndex() const noexcept { return forwardingParamsSlotIndex; }
    void setForwardingParamsSlotIndex (int index) noexcept { forwardingParamsSlotIndex = index; }
    [[nodiscard]] juce::Point<float> getPosition() const noexcept { return editorPosition; }
    void setPosition (juce::Point<float> position) noexcept { editorPosition = position; }
    [[nodiscard]] bool isPortMagnitudesOn() const noexcept { return portMagnitudesOn.load(); }
    [[nodiscard]] const juce::StringArray& getPopupMenuParams() const noexcept { return popupMenuParams; }

    /** Input port index to the parameters the port's signal replaces (their controls are greyed while it is connected). */
    [[nodiscard]] const std::unordered_map<int, juce::StringArray>& getParametersDisabledWhenConnected() const noexcept { return disabledWhenConnected; }

    /** Input port index to the parameters that act only while the port is connected. */
    [[nodiscard]] const std::unordered_map<int, juce::StringArray>& getParametersEnabledWhenConnected() const noexcept { return enabledWhenConnected; }

    /**
        Switches port metering on or off and restarts every input port's meter
        (detector at 0 dB and rising, published level -100 dB), so the cable
        levels read -100 dB until the next measured block.
    */
    void setPortMagnitudesOn (bool shouldBeOn) noexcept;

    /** Emitted after the processor changed its UI options at run time. */
    rocket::signal<void()> uiOptionsChanged;

    /** The processor's editor on the board, set by the editor. */
    juce::Component::SafePointer<juce::Component> editor;

    /** The open netlist viewer window, owned; assigning a new one deletes the previous one. */
    std::unique_ptr<netlist::NetlistWindow> netlistWindow;

    /** The process-wide impulse-response loader queue with its background thread. */
    struct ConvolutionMessageQueue : juce::dsp::ConvolutionMessageQueue
    {
        ConvolutionMessageQueue() : juce::dsp::ConvolutionMessageQueue (2048) {}
    };

    /**
        The process-wide loader queue, shared by this processor from its first
        call on (the constructors of processors that convolve): a processor
        without a convolution never holds it, so a board without one starts
        no loader thread. Called on the thread that constructs the processor.
    */
    [[nodiscard]] ConvolutionMessageQueue& getConvolutionMessageQueue() const;

protected:
    /** For constructors: shows the parameter as a toggle in the popup menu instead of as a knob. */
    void addPopupMenuParameter (const juce::String& paramID);

    [[nodiscard]] juce::AudioBuffer<float>*& outputBufferSlot (int portIndex) { return outputBuffers[(size_t) portIndex]; }

    ProcessorUIOptions uiOptions;

    /** Input port index to the parameters the port's signal replaces (greyed while connected). */
    std::unordered_map<int, juce::StringArray> disabledWhenConnected;

    /** Input port index to the parameters that only act while the port is connected. */
    std::unordered_map<int, juce::StringArray> enabledWhenConnected;

    std::unique_ptr<netlist::CircuitQuantityList> netlist;

private:
    friend class ProcessorChain;
    friend class ProcessorChainPortMagnitudesHelper;

    struct PortLevel
    {
        ferrox::LevelDetector<float> detector;
        std::atomic<float> levelDB { -100.0f };
    };

    void measurePortLevel (PortLevel& portLevel, const juce::AudioBuffer<float>& buffer) noexcept;
    void applyPendingNetlistEdits();

    static std::shared_ptr<ConvolutionMessageQueue> getSharedConvolutionQueue();

    const juce::MidiBuffer* midiBuffer = nullptr;
    const std::atomic<double>* hostTempo = nullptr;
    juce::AudioProcessorValueTreeState vts;
    std::vector<juce::AudioBuffer<float>*> outputBuffers;
    std::vector<int> inputsConnected;
    std::shared_ptr<ferrox::LNFAllocator> lnfAllocator;
    std::atomic<float>* onOffParam = nullptr;
    const int numInputs;
    const int numOutputs;
    std::vector<std::vector<ConnectionInfo>> outputConnections;
    std::vector<juce::AudioBuffer<float>> inputBuffers;
    int inputsArrived = 0;
    juce::Point<float> editorPosition;
    mutable std::shared_ptr<ConvolutionMessageQueue> convolutionQueue;
    std::atomic<bool> portMagnitudesOn { false };
    std::vector<PortLevel> inputLevels;
    juce::StringArray popupMenuParams;
    juce::OwnedArray<juce::ParameterAttachment> popupAttachments;
    PortTypeList inputPortTypes;
    PortTypeList outputPortTypes;
    int forwardingParamsSlotIndex = -1;

    JUCE_DECLARE_WEAK_REFERENCEABLE (BaseProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BaseProcessor)
};
