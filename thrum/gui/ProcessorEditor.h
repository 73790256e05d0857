#pragma once

#include <thrum/core/LNFAllocator.h>
#include <thrum/core/Rocket.h>
#include <thrum/core/gui/HostContextProvider.h>
#include <thrum/core/gui/ModulatableSlider.h>
#include <thrum/graph/BaseProcessor.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

class BoardComponent;
class ProcessorChain;

/**
    One input or output port on the edge of a processor editor: a disc in the
    colour of the port's type, drawn as a crescent over the processor's colour
    while a cable is plugged in. The cable view finds ports by their bounds;
    the component is named "Port" so that drags starting on it reach the
    cable view.
*/
class Port : public juce::Component,
             public juce::SettableTooltipClient
{
public:
    /** procColour is the processor's background colour, read on every paint. */
    Port (const juce::Colour& procColour, PortType type, bool isInput);

    /** Stores the flag and repaints. */
    void setConnectionStatus (bool connected);
    [[nodiscard]] bool getConnectionStatus() const noexcept { return isConnected; }
    [[nodiscard]] PortType getPortType() const noexcept { return portType; }
    [[nodiscard]] bool isInputPort() const noexcept { return isInput; }

    /** The disc colour of a port of this type (Audio differs between inputs and outputs). */
    static juce::Colour getPortTypeColour (PortType type, bool isInput);

    void paint (juce::Graphics& g) override;

private:
    const juce::Colour& procColour;
    const PortType portType;
    const bool isInput;
    bool isConnected = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Port)
};

/**
    The power switch of a processor editor, bound to the processor's "on_off"
    parameter. The components in its enable list follow its state: enabled
    while it is on.
*/
class PowerButton : public juce::Component
{
public:
    explicit PowerButton (const juce::Colour& powerColour);
    ~PowerButton() override;

    /** Recolours the power symbol: on in the given colour, off in dark grey. */
    void setButtonColour (juce::Colour powerColour);

    /** Binds the button to "on_off" of the processor's tree. */
    void attachToParameter (juce::AudioProcessorValueTreeState& vts, const juce::String& paramID = "on_off");

    /** The component follows the button's state from now on; it is set at once. */
    void addToEnableList (juce::Component* component);

    void resized() override;

    [[nodiscard]] juce::DrawableButton& getButton() noexcept { return button; }

private:
    void updateEnableList();

    juce::DrawableButton button { "Power", juce::DrawableButton::ImageStretched };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;
    juce::Array<juce::Component::SafePointer<juce::Component>> enableList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PowerButton)
};

/**
    The panel of a processor editor that holds one control per parameter:
    knobs for float parameters, boxes for choices, buttons for switches, and
    the processor's own components. Its layout depends on the number of
    controls (see resized); control names are painted above them.
*/
class KnobsComponent : public juce::Component
{
public:
    /** A combo box that owns its parameter attachment. */
    struct BoxWithAttachment : juce::ComboBox
    {
        using juce::ComboBox::ComboBox;
        std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> attachment;
    };

    /** A text button that owns its parameter attachment. */
    struct ButtonWithAttachment : juce::TextButton
    {
        using juce::TextButton::TextButton;
        std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;
    };

    KnobsComponent() = default;
    ~KnobsComponent() override;

    /** Builds the controls for the processor's parameters (the editor calls it once). */
    void createControls (BaseProcessor& processor, ferrox::HostContextProvider& hostContextProvider);

    /** Text, outline and thumb colours of every control. */
    void setColours (juce::Colour contrastColour, juce::Colour accentColour);

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Generated knobs and the processor's own sliders, in layout order. */
    [[nodiscard]] const juce::OwnedArray<juce::Slider>& getSliders() const noexcept { return sliders; }
    /** Generated boxes and the processor's own combo boxes, in layout order. */
    [[nodiscard]] const juce::OwnedArray<juce::ComboBox>& getBoxes() const noexcept { return boxes; }
    [[nodiscard]] const juce::OwnedArray<ButtonWithAttachment>& getButtons() const noexcept { return buttons; }
    /** The processor's components that are neither sliders nor combo boxes. */
    [[nodiscard]] const juce::OwnedArray<juce::Component>& getCustomComponents() const noexcept { return customComponents; }

    /** Sliders, boxes, buttons and custom components together. */
    [[nodiscard]] int getNumControls() const noexcept;

private:
    juce::OwnedArray<juce::Slider> sliders;
    juce::OwnedArray<juce::ComboBox> boxes;
    juce::OwnedArray<ButtonWithAttachment> buttons;
    juce::OwnedArray<juce::Component> customComponents;

    juce::Colour contrastColour;
    juce::Colour accentColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobsComponent)
};

/**
    The editor of one processor on the board: a rounded panel in the
    processor's colours with its name, knob panel, power, settings and X
    buttons, and its ports on the left and right edges.

    The board creates one per processor, sizes and places it, and joins it
    with addToBoard; the cable view reads its ports. Message thread only.
*/
class ProcessorEditor : public juce::Component,
                        public rocket::trackable
{
public:
    ProcessorEditor (BaseProcessor& processor, ProcessorChain& chain, ferrox::HostContextProvider& hostContextProvider);
    ~ProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    /**
        Joins the editor to the board: connects the three request signals to
        the board and gives the X button its removal action. Defined with the
        board, which owns those operations.
    */
    void addToBoard (BoardComponent* board);

    /** Enables or disables the controls tied to the input port after a cable into it came or went. */
    void toggleParamsForInputPort (int portIndex, bool isConnected);

    /** Fills the settings (cog) menu: the processor's items, "Reset", "Replace", "Duplicate", "Info". */
    void processorSettingsCallback (juce::PopupMenu& menu, juce::PopupMenu::Options& options);

    /**
        The ports' part of a cable coming or going: the start editor's output
        port stays drawn connected while the start processor has another cable
        on that port; the end editor's input port follows the flag and its
        port-tied controls are enabled or disabled. Either editor may be null.
        The board's setConnectionStatus looks the editors up and calls this.
    */
    static void setConnectionStatus (ProcessorEditor* startEditor, ProcessorEditor* endEditor,
                                     const ConnectionInfo& connection, bool isConnected);

    /** Black on backgrounds of perceived brightness 0.5 or more, else white. */
    static juce::Colour getContrastColour (juce::Colour backgroundColour);

    [[nodiscard]] BaseProcessor* getProcPtr() const noexcept { return &proc; }
    [[nodiscard]] BaseProcessor& getProcessor() const noexcept { return proc; }
    [[nodiscard]] const juce::Colour& getColour() const noexcept { return procUI.backgroundColour; }
    [[nodiscard]] Port* getInputPort (int portIndex) const noexcept { return inputPorts[portIndex]; }
    [[nodiscard]] Port* getOutputPort (int portIndex) const noexcept { return outputPorts[portIndex]; }
    [[nodiscard]] const juce::OwnedArray<Port>& getInputPorts() const noexcept { return inputPorts; }
    [[nodiscard]] const juce::OwnedArray<Port>& getOutputPorts() const noexcept { return outputPorts; }

    /** Centre of a port in the editor's parent (the board): editor + port position + port size / 2. */
    [[nodiscard]] juce::Point<int> getPortLocation (int portIndex, bool isInput) const;

    [[nodiscard]] KnobsComponent& getKnobs() noexcept { return knobs; }
    [[nodiscard]] PowerButton& getPowerButton() noexcept { return powerButton; }
    [[nodiscard]] juce::DrawableButton& getXButton() noexcept { return xButton; }
    [[nodiscard]] juce::DrawableButton& getSettingsButton() noexcept { return settingsButton; }
    [[nodiscard]] juce::Colour getContrastColour() const noexcept { return contrastColour; }
    [[nodiscard]] juce::Point<int> getMouseDownOffset() const noexcept { return mouseDownOffset; }

    rocket::signal<void (const BaseProcessor&)> showInfoRequest;
    rocket::signal<void (ProcessorEditor&, const juce::MouseEvent&, juce::Point<int>, bool)> dragRequest;
    rocket::signal<void (const ProcessorEditor&)> duplicateRequest;

    /** The connections addToBoard makes to the board; the editor cuts them when it goes. */
    std::vector<rocket::connection> boardConnections;

private:
    void showSettingsMenu();
    void setParamComponentsEnabled (const juce::StringArray& paramIDs, bool shouldBeEnabled);
    void uiOptionsChanged();
    [[nodiscard]] bool isIOProcessor() const noexcept;

    BaseProcessor& proc;
    ProcessorChain& chain;
    const ProcessorUIOptions& procUI;

    juce::Colour contrastColour;
    KnobsComponent knobs;
    PowerButton powerButton;
    juce::DrawableButton xButton { "Remove", juce::DrawableButton::ImageFitted };

    juce::OwnedArray<Port> inputPorts;
    juce::OwnedArray<Port> outputPorts;

    juce::Point<int> mouseDownOffset;

    juce::DrawableButton settingsButton { "Settings", juce::DrawableButton::ImageFitted };

    rocket::connection uiOptionsConnection;
    std::shared_ptr<ferrox::LNFAllocator> lnfAllocator;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorEditor)
};
