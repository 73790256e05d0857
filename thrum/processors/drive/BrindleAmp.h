#pragma once

#include <thrum/core/BoolParameter.h>
#include <thrum/core/DeferredAction.h>
#include <thrum/core/FloatParameter.h>
#include <thrum/core/Rocket.h>
#include <thrum/core/SmoothedBufferValue.h>
#include <thrum/core/SmoothedGain.h>
#include <thrum/graph/BaseProcessor.h>
#include <thrum/neural/LstmModels.h>
#include <thrum/neural/SimdDispatchedModel.h>
#include <thrum/neural/StateDictLoader.h>
#include <thrum/processors/utility/DCBlocker.h>

#include <nlohmann/json.hpp>

#include <array>
#include <atomic>
#include <memory>

namespace ferrox::drive
{
/**
    The sample-rate correction: a second-order high shelf, the bilinear
    transform, pre-warped at 8.1 kHz, of
        H(s) = (A^2 s^2/wc^2 + A B sqrt2 s/wc + A) / (s^2/wc^2 + B sqrt2 s/wc + A),
    A = sqrt (G), B = sqrt (A); G = 1 is exactly the identity.
    Transposed direct form II, two channels.
*/
struct BrindleCorrectionFilter
{
    static constexpr float cornerRadPerSecond = 50893.8f; // 2 pi x 8100 Hz

    /**
        The shelf gain for a host rate and a model rate: 1 at every rate. A
        model keeps the treble of its training rate at any multiple of it
        (the state delay feeds only the recurrence, the output stays on
        time), so there is no top octave to take back, and a cut would make
        the higher rates darker than the model's own rate. The toggle stays,
        so that projects and presets that store it load as they were.
    */
    static float shelfGain (double hostRate, double modelRate) noexcept
    {
        juce::ignoreUnused (hostRate, modelRate);
        return 1.0f;
    }

    /** Designs the shelf at the host rate for a gain G above about 8.1 kHz. */
    void design (double hostRate, float G) noexcept;
    void reset() noexcept;
    void process (int channel, float* samples, int numSamples) noexcept;

    float a1 = 0.0f, a2 = 0.0f, b0 = 1.0f, b1 = 0.0f, b2 = 0.0f;
    std::array<std::array<float, 2>, 2> state {};
};
} // namespace ferrox::drive

/**
    "Brindle": a neural amplifier model (one LSTM layer of 40 units and a
    one-output dense layer, the input added back to the network's output),
    followed by the sample-rate correction shelf (the identity at every rate:
    see BrindleCorrectionFilter::shelfGain), the model's output level and a
    DC blocker. Plays one of three built-in models or a model file
    the user picks; the document of the model in use is saved with the project
    ("custom_model"), so a project plays without the file it came from.

    A model with two inputs is conditioned on the Condition knob; one with a
    single input is driven through the Gain knob instead.

    Threads: models are loaded on the message thread (model box, file chooser,
    state restore). The audio thread only tries modelLock and passes a block
    through untouched while a load holds it. prepare re-fits the state delay
    and filter of the model in use from its weights kept already converted, so
    it never parses or replaces the kept document.
*/
class BrindleAmp : public BaseProcessor
{
public:
    enum class ModelInputKind
    {
        Conditioned = 0,   ///< 2 inputs, 40 units
        Unconditioned = 1, ///< 1 input, 40 units
    };

    explicit BrindleAmp (juce::UndoManager* undoManager = nullptr);
    ~BrindleAmp() override;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Drive; }

    std::unique_ptr<juce::XmlElement> toXML() override;
    void fromXML (const juce::XmlElement* xml, const ferrox::Version& version, bool loadPosition) override;

    /** Versions before the correction filter can only mean it off: anything else is refused. */
    std::optional<PlainValues> storedFormForVersion (const ferrox::Version& version, PlainValues intended) const override;
    bool getCustomComponents (juce::OwnedArray<juce::Component>& components, ferrox::HostContextProvider& hostContextProvider) override;
    void addToPopupMenu (juce::PopupMenu& menu) override;

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /**
        Index below the number of built-in models: plays that model (and sets
        its output level). The index equal to that number: opens the file
        chooser for a model file, with parent as its owner. Anything else:
        nothing.
    */
    void loadModel (int index, juce::Component* parent = nullptr);

    /**
        Replaces the model by the document's; a non-empty name is written into
        the kept copy under "thrum_brindle_model_name". Throws on a rejected
        document (the JSON library's errors for missing keys and wrong types,
        ferrox::neural::ModelLoadError for wrong array shapes or a model rate
        that cannot be used, a message-less std::exception for an unsupported
        input or hidden size), and then nothing of the current model changes.
    */
    void loadModelFromJson (const nlohmann::json& modelDocument, const juce::String& displayName = {});

    /** The display name kept in the document of the model in use (empty when it has none). */
    [[nodiscard]] juce::String getModelName() const;

    /** A copy of the document of the model in use. */
    [[nodiscard]] nlohmann::json getModelJson() const;

    [[nodiscard]] ModelInputKind getModelInputKind() const noexcept { return modelInputKind.load(); }
    [[nodiscard]] float getOutputLevel() const noexcept { return outputLevel.load(); }
    [[nodiscard]] float getStateDelay() const noexcept { return stateDelay; }
    [[nodiscard]] const ferrox::drive::BrindleCorrectionFilter& getCorrectionFilter() const noexcept { return correctionFilter; }

    /**
        Replaces the four networks by their AVX builds (useAvx) or their SSE
        builds and loads the model in use into them; the processor chooses on
        its own when it is made, so this is for tests that run both builds.
        Prepare again before processing.
    */
    void useSimdBuild (bool useAvx);

    /** Held by a load; exposed so that tests can hold it while a block runs. */
    [[nodiscard]] juce::SpinLock& getModelLock() noexcept { return modelLock; }

    static const juce::StringArray& getBuiltInModelNames();
    static int getNumBuiltInModels();

    /** The embedded resource of a built-in model ("BluesJrAmp_VolKnob_json"...), in the order of the names. */
    static const juce::StringArray& getBuiltInModelResources();

    /** The output level the amp applies to a built-in model's output (the network's, with the input added). */
    static float getBuiltInOutputLevel (int index);

    /** Emitted on the message thread after every model load and when a file choice is cancelled. */
    rocket::signal<void()> modelChangeBroadcaster;

    static constexpr const char* modelNameKey = "thrum_brindle_model_name";

private:
    using ConditionedModel = ferrox::neural::DispatchedLstmModel<ferrox::neural::LstmModel2x40>;
    using UnconditionedModel = ferrox::neural::DispatchedLstmModel<ferrox::neural::LstmModel1x40>;

    /** Writes the converted weights into both networks of the kind in use and fits delay and filter to the rates. Call under modelLock. */
    void fitModelToRates();
    void notifyModelChanged();
    void openModelFileChooser (juce::Component* parent);
    void loadModelFile (const juce::File& file, juce::Component::SafePointer<juce::Component> parent);

    ferrox::FloatParameter* gainParam = nullptr;
    ferrox::SmoothedBufferValue<float> conditionParam;
    ferrox::BoolParameter* sampleRateCorrParam = nullptr;
    const ferrox::FloatParameter* conditionSource = nullptr;

    ferrox::SmoothedGain inputGain;

    juce::SpinLock modelLock;
    double hostSampleRate = 96000.0;

    std::shared_ptr<juce::FileChooser> customModelChooser;

    std::array<ConditionedModel, 2> conditionedModels;
    std::array<UnconditionedModel, 2> unconditionedModels;
    ferrox::drive::BrindleCorrectionFilter correctionFilter;
    std::atomic<ModelInputKind> modelInputKind { ModelInputKind::Unconditioned };

    // The model in use, as converted weights (read under modelLock) and as
    // the document saved with the project (read and written under jsonLock,
    // never on the audio thread).
    ferrox::neural::LstmStateDict modelWeights;
    double modelSampleRate = 44100.0;
    float stateDelay = 1.0f;
    nlohmann::json modelJson;
    juce::CriticalSection jsonLock;

    DCBlocker dcBlocker;
    std::atomic<float> outputLevel { 1.0f };

    juce::AudioBuffer<float> warmUpBuffer;
    ferrox::DeferredAction messageThreadAction { 8 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrindleAmp)
};
