#pragma once

#include <thrum/core/FloatParameter.h>
#include <thrum/core/Rocket.h>
#include <thrum/graph/BaseProcessor.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include "IRProcessorCommon.h"
#include "ImpulseResponsePath.h"

#include <atomic>

/**
    "Amp IRs": the cabinet of the board. The signal is convolved with one of
    four embedded cabinet responses or with a custom response read from an
    audio file, then an output gain and a dry/wet mix follow.

    A custom response's complete file stays inside the processor and is
    saved in its state, so a project reopens with it even when the file is
    gone.

    Threads: "ir" may change on any thread. On the message thread a change is
    handled at once; elsewhere (host automation, forwarding parameters on the
    audio thread) the choice is only noted, which neither locks nor
    allocates, and the change (the load, which builds the response for the
    processing rate, the current name and file, dropping the custom data,
    irChanged) follows on the message thread. Custom loads and state
    restores run on the message thread. Every response reaches the
    convolution with the next block after its load (see ImpulseResponsePath).
*/
class AmpIRs : public BaseProcessor,
               public juce::AudioProcessorValueTreeState::Listener
{
public:
    explicit AmpIRs (juce::UndoManager* undoManager = nullptr);
    ~AmpIRs() override;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Tone; }

    std::unique_ptr<juce::XmlElement> toXML() override;
    void fromXML (const juce::XmlElement* xml, const ferrox::Version& version, bool loadPosition) override;

    /** Those versions hold a custom response only as a file: "Custom" is refused for them. */
    std::optional<PlainValues> storedFormForVersion (const ferrox::Version& version, PlainValues intended) const override;

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** One AmpIRsSelector in place of the standard box for "ir". */
    bool getCustomComponents (juce::OwnedArray<juce::Component>& components, ferrox::HostContextProvider& hostContextProvider) override;

    /**
        Loads a custom response from an audio file's bytes; message thread.
        With a non-empty file the response is named after it and the file is
        remembered, otherwise it takes the name given. A failure is reported
        to the user in the editor that holds parentComponent (only logged when
        it is null) and selects the first built-in response.
    */
    void loadIRFromStream (std::unique_ptr<juce::InputStream> stream, const juce::String& name,
                           const juce::File& file, juce::Component* parentComponent);

    /** The choices of "ir": the built-in responses, then "Custom". */
    static const juce::StringArray& getIRNames();

    /** The index of "Custom" among the choices, -1 when there is none. */
    static int getCustomIRIndex();

    /** Custom files above either limit are refused as not valid. */
    static constexpr size_t maxCustomIRBytes = 20 * 1024 * 1024;
    static constexpr double maxCustomIRSeconds = 30.0;

    /** The current response, message thread. */
    [[nodiscard]] juce::String getCurrentIRName() const;
    [[nodiscard]] juce::File getCurrentIRFile() const;
    [[nodiscard]] int getCurrentIRIndex() const;

    /** The level correction the current response has, in dB (see ImpulseResponsePath). */
    [[nodiscard]] float getLevelCorrectionDB() const noexcept { return irPath.getLevelCorrectionDB(); }

    /** Emitted on the message thread whenever the current response changes. */
    rocket::signal<void()> irChanged;

    /** The audio formats custom files may have; it also supplies their wildcard. */
    juce::AudioFormatManager formatManager;

private:
    void selectBuiltInIR (int index);
    void loadBuiltInIR (int index);
    void reportLoadFailure (const juce::String& message, juce::Component* parentComponent);
    void restoreCustomIR (const juce::XmlElement& xml);
    void restoreLegacyIRFile (const juce::XmlElement& xml);
    void fallBackToFirstIR();
    void setIRParameterIndex (int index);

    ferrox::FloatParameter* mixParam = nullptr;
    ferrox::FloatParameter* gainParam = nullptr;
    juce::AudioParameterChoice* irParam = nullptr;
    ferrox::tone::EmbeddedIRMap irData;
    ferrox::tone::ImpulseResponsePath irPath;

    // The current response; written on the message thread only.
    juce::String currentName;
    juce::File currentFile;
    int currentIndex = -1;
    std::unique_ptr<juce::MemoryBlock> customData;

    /** Serialises the loads into the convolution that happen on the message thread. */
    juce::CriticalSection loadLock;

    // Last, so that it goes first: its deferred loads refer to the members above.
    ferrox::tone::MessageThreadChoice irChoice;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpIRs)
};
