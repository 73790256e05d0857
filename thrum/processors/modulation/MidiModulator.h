#pragma once

#include <thrum/core/BoolParameter.h>
#include <thrum/core/SmoothedBufferValue.h>
#include <thrum/graph/BaseProcessor.h>

#include "ModulationPorts.h"

#include <atomic>

/**
    "MIDI Modulator": one MIDI continuous controller of the plug-in's MIDI
    input as a modulation source. The latest value of the learned controller,
    on any channel, scaled to -1..1 ("bipolar") or 0..1, ramps over 25 ms into
    the one modulation output.

    The editor's MidiComp learns the controller: while learning, every
    controller message re-learns. The controller number is saved as the
    integer attribute "midi_map_cc"; the value and the learn flag are not.
    The three fields are shared with the message thread as atomics.
*/
class MidiModulator : public BaseProcessor
{
public:
    explicit MidiModulator (juce::UndoManager* undoManager = nullptr);
    ~MidiModulator() override = default;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Modulation; }

    std::unique_ptr<juce::XmlElement> toXML() override;
    void fromXML (const juce::XmlElement* xml, const ferrox::Version& version, bool loadPosition) override;

    /** One MidiComp, which fills the processor's whole box. */
    bool getCustomComponents (juce::OwnedArray<juce::Component>& components, ferrox::HostContextProvider& hostContextProvider) override;

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /** Zeros on the output; no MIDI is read, so nothing is learned meanwhile. */
    void processAudioBypassed (juce::AudioBuffer<float>& buffer) override;

    /** A controller value 0..127 as the output's target: k / 63.5 - 1 when bipolar, else k / 127. */
    static float scaleControllerValue (int value, bool bipolar) noexcept;

    [[nodiscard]] int getControllerValue() const noexcept { return controllerValue.load(); }
    [[nodiscard]] int getControllerNumber() const noexcept { return controllerNumber.load(); }
    [[nodiscard]] bool isLearning() const noexcept { return learning.load(); }
    void setLearning (bool shouldLearn) noexcept { learning.store (shouldLearn); }
    [[nodiscard]] bool isBipolar() const noexcept { return bipolarParam->get(); }

    static constexpr const char* controllerNumberAttribute = "midi_map_cc";

private:
    void readControllerMessages() noexcept;

    ferrox::BoolParameter* bipolarParam = nullptr;

    std::atomic<int> controllerValue { 0 };
    std::atomic<int> controllerNumber { 1 };
    std::atomic<bool> learning { false };

    ferrox::SmoothedBufferValue<float> value;
    ferrox::modulation::SourceOutput output;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiModulator)
};
