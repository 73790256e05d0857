#pragma once

#include <thrum/core/FloatParameter.h>
#include <thrum/dsp/SineOscillator.h>
#include <thrum/graph/BaseProcessor.h>

#include "ModulationPorts.h"

/**
    "Panner": places a mono or stereo signal in the stereo field and can move
    it with a sine LFO or a modulation cable.

    A mono input is panned by "main_pan". A stereo input is either narrowed
    and shifted as a whole ("Stereo": pan and width) or has each channel
    placed on its own ("Dual": left and right pan); the modulation moves the
    two channels in opposite directions. The pan laws are juce::dsp::Panner's
    linear, sin6dB and sin3dB rules, unity on both sides at the centre.

    Ports: the ModulationPorts convention, except that "mod_depth" scales the
    cable's modulation as well as the LFO's, output 1 carries the scaled
    signal, and the audio output always has two channels.

    The board shows two combined controls in front of the knobs: one for
    "Pan" or "Left Pan", one for "Width" or "Right Pan", switching with the
    stereo mode and with whether the input is stereo.
*/
class Panner : public BaseProcessor
{
public:
    explicit Panner (juce::UndoManager* undoManager = nullptr);
    ~Panner() override;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Modulation; }

    bool getCustomComponents (juce::OwnedArray<juce::Component>& components, ferrox::HostContextProvider& hostContextProvider) override;

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;
    void processAudioBypassed (juce::AudioBuffer<float>& buffer) override;

    /** Set each block by the audio thread: the audio input has more than one channel. */
    [[nodiscard]] const std::atomic<bool>& getStereoInputFlag() const noexcept { return stereoInput; }

    /** The base pans of a stereo input in "Stereo" mode: the channels narrowed by width w, then shifted by pan m. */
    static std::pair<float, float> stereoBasePans (float m, float w) noexcept;

private:
    void panChannel (const float* input, int numSamples, juce::dsp::Panner<float>& panner, float basePan, float sign, juce::AudioBuffer<float>& destination);

    ferrox::FloatParameter* mainPanParam = nullptr;
    ferrox::FloatParameter* leftPanParam = nullptr;
    ferrox::FloatParameter* rightPanParam = nullptr;
    ferrox::FloatParameter* widthParam = nullptr;
    ferrox::FloatParameter* depthParam = nullptr;
    ferrox::FloatParameter* rateParam = nullptr;
    std::atomic<float>* panModeValue = nullptr;
    std::atomic<float>* stereoModeValue = nullptr;

    ferrox::modulation::ModulationPorts ports;
    juce::dsp::Panner<float> leftPanner;
    juce::dsp::Panner<float> rightPanner;
    juce::AudioBuffer<float> rightChannelBuffer;
    juce::dsp::Gain<float> depthGain;

    ferrox::SineOscillator lfo;

    bool modulationActive = true;
    std::atomic<bool> stereoInput { true };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Panner)
};
