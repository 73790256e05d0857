#pragma once

#include <thrum/core/ChoiceParameter.h>
#include <thrum/core/FloatParameter.h>
#include <thrum/core/SmoothedBufferValue.h>
#include <thrum/core/gui/ModulatableSlider.h>
#include <thrum/dsp/SineOscillator.h>
#include <thrum/graph/BaseProcessor.h>
#include <thrum/processors/common/FirstOrderHighPass.h>

#include "HilbertFilter.h"

/**
    "Laser Trem": a single-sideband frequency shifter played as a tremolo.
    Every frequency of the input moves by "shift" Hz (up to +-20 Hz) through
    a phase splitter and a quadrature carrier; mixed with the dry signal the
    shift beats like a tremolo. Feedback sends the shifted signal through the
    shifter again (through a low-pass far above the audio band, which keeps
    the loop from ringing where the phase splitter leaves quadrature), and the
    wet signal is high-passed at 20 Hz. The phase splitter is mapped to the
    processing rate, so the sound is the same at every rate.

    Modes: "Plain" shifts each channel alike, "Stereo" inverts the carrier of
    the second channel, and "Spread" averages the input to one channel and
    shifts it by three voices at f / b, f and f x b (b = 2^"spread").
*/
class FrequencyShifter : public BaseProcessor
{
public:
    FERROX_NAMED_MEMBER_ENUM (Mode, Plain, Stereo, Spread)

    explicit FrequencyShifter (juce::UndoManager* undoManager = nullptr);
    ~FrequencyShifter() override = default;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Modulation; }

    /** Adds the "spread" knob, which only works in Spread mode; it is placed after the standard knobs. */
    bool getCustomComponents (juce::OwnedArray<juce::Component>& components, ferrox::HostContextProvider& hostContextProvider) override;

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;
    void processAudioBypassed (juce::AudioBuffer<float>& buffer) override;

    static constexpr int numVoices = 3;

private:
    void applyModeChange() noexcept;

    /** Runs a carrier at frequencyHz for numSamples: sines into the first half of the carrier buffer, cosines into the second. */
    void runCarrier (int voice, float frequencyHz, int numSamples) noexcept;

    /** Shifts numSamples of input with voice's splitter and feedback value by the carrier in the buffer; adds (or writes) into output. */
    template <bool accumulate>
    void shift (int voice, const float* input, float* output, int numSamples) noexcept;

    ferrox::FloatParameter* shiftParam = nullptr;
    ferrox::FloatParameter* spreadParam = nullptr;
    ferrox::EnumChoiceParameter<Mode>* modeParam = nullptr;

    ferrox::SmoothedBufferValue<float> feedbackGain;
    ferrox::SmoothedBufferValue<float> dryGain;
    ferrox::SmoothedBufferValue<float> wetGain;

    juce::AudioBuffer<float> outputBuffer;
    juce::AudioBuffer<float> dryBuffer;

    std::array<ferrox::modulation::RateMappedHilbertFilter, numVoices> splitters;
    std::array<ferrox::SineOscillator, numVoices> carriers;
    std::array<float, numVoices> feedbackValues {};
    ferrox::FirstOrderSection<numVoices> loopFilter;
    std::vector<float> carrierBuffer;
    int carrierLength = 0;

    ferrox::processors::FirstOrderHighPass highPass;

    int rememberedMode = 1;
    int preparedBlockSize = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrequencyShifter)
};

/**
    The knob of "spread": usable in Spread mode only (it stays visible, greyed
    otherwise), named "spread__" so the editor puts it in place of the
    standard knob, and labelled "Spread" once shown.
*/
class SpreadControl : public ModulatableSlider
{
public:
    SpreadControl (juce::AudioProcessorValueTreeState& vts, ferrox::FloatParameter& spreadParam, ferrox::HostContextProvider& hostContextProvider);
    ~SpreadControl() override;

    void visibilityChanged() override;

private:
    void enableForMode (float modeIndex);

    juce::RangedAudioParameter* modeParam = nullptr;
    std::unique_ptr<juce::ParameterAttachment> modeAttachment;
};
