#pragma once

#include "FourBandToneEq.h"
#include "LstmAmpModel.h"
#include "SRCResampler.h"

#include <thrum/dsp/ResamplingStage.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <mutex>
#include <vector>

/**
    The Marrow neural amplifier player.

    Per block: input drive, the signal taken to 44100 Hz, one LSTM amplifier
    model per channel, back to the host rate, a DC filter, the four-band tone
    equaliser, the built-in cabinet response (switchable) and the output
    level. Until a model is loaded, and while processing is switched off, the
    audio passes through untouched.

    Threads: processBlock runs on the audio thread without locks and reads the
    switches below once per block; the editor (message thread) and the state
    restore (the host's thread) write them, hence the atomics. A model is
    replaced only while processing is suspended, and the first three blocks
    after a load fade the new model in.
*/
class MarrowAudioProcessor : public juce::AudioProcessor
{
public:
    MarrowAudioProcessor();
    ~MarrowAudioProcessor() override;

    const juce::String getName() const override { return "Marrow"; }
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;

    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    /** The one program has a name, so that hosts list something for it. */
    const juce::String getProgramName (int index) override { return index == 0 ? "Default" : juce::String(); }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /**
        Replaces the running model by the one in file, with processing
        suspended meanwhile, and starts the fade-in. A file that cannot be used
        changes nothing: the result says why, and the previous model stays.
        Safe to call from the message thread and the host's state thread.
    */
    juce::Result loadModelFile (const juce::File& file);

    /** Sets both tone equalisers (dB; the presence band stays at 0 dB). Audio thread. */
    void setToneEq (float bassDb, float midDb, float trebleDb) noexcept;

    /** The built-in cabinet impulse response, a WAV file in the module's resources. */
    static const char* getDefaultImpulseResponse (int& numBytes) noexcept;

    // Shared with the editor, which reads and writes them directly.
    std::atomic<int> processingOn { 1 };        ///< 1: the model chain runs; saved as "fw_state"
    std::atomic<int> cabinetOn { 1 };           ///< 1: cabinet response applied; saved as "cab_state"
    std::atomic<int> currentModelIndex { 0 };   ///< the chosen entry of modelFiles; saved as "current_model_index"
    std::vector<juce::File> modelFiles;         ///< the valid model files of modelFolder (message thread)
    juce::File modelFolder;                     ///< scanned for model files; saved as "folder"
    juce::File savedModelFile;                  ///< the model last chosen; saved as "saved_model"
    juce::AudioProcessorValueTreeState parameterState;

    std::atomic<bool> modelConditioned { false }; ///< the loaded model takes drive as its second input
    std::atomic<int> depopBlocksLeft { 3 };       ///< blocks left of the fade-in after a model change
    std::atomic<bool> modelLoaded { false };      ///< a model is loaded and the chain may run

private:
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    /**
        Multiplies every channel by value x scale, or, when the value moved
        since the last block, ramps from the last block's gain to the new one
        over this block and remembers the value.
    */
    static void applyGainStage (juce::AudioBuffer<float>& buffer, float& previousValue, float value, double scale) noexcept;

    void runModels (ferrox::BlockView& block, float drive) noexcept;
    void applyDepop (juce::AudioBuffer<float>& buffer, float level) noexcept;

    FourBandToneEq leftToneEq, rightToneEq;
    std::atomic<float>* driveValue = nullptr;
    std::atomic<float>* levelValue = nullptr;
    std::atomic<float>* bassValue = nullptr;
    std::atomic<float>* midValue = nullptr;
    std::atomic<float>* trebleValue = nullptr;
    float previousDrive = 0.5f, previousLevel = 0.5f;

    LstmAmpModel leftModel, rightModel;

    using DcFilter = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>>;
    DcFilter dcFilter;

    // libsamplerate's counts wander by a sample or two per block (more after
    // the down pass at high host rates), so surplus samples queue up instead
    // of a block being silenced or left unmodelled.
    static constexpr int maxQueuedSamples = 8;
    ferrox::ResamplingStage<ferrox::ResamplingTypes::SRCResampler<2>, maxQueuedSamples> modelRateStage;

    juce::dsp::Convolution cabinet;

    // Serialises model loads from the editor and from a state restore.
    std::mutex modelLoadMutex;

    /** Refreshes the open editor's cabinet switch on the message thread. */
    struct EditorRefresher : juce::AsyncUpdater
    {
        explicit EditorRefresher (MarrowAudioProcessor& owner) : processor (owner) {}
        ~EditorRefresher() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override;
        MarrowAudioProcessor& processor;
    };
    // Last, so that it goes first and no refresh can reach a half-destroyed processor.
    EditorRefresher editorRefresher { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarrowAudioProcessor)
};
