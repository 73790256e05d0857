#pragma once

#include <thrum/core/BoolParameter.h>
#include <thrum/core/ChoiceParameter.h>
#include <thrum/core/FloatParameter.h>
#include <thrum/core/SmoothedBufferValue.h>
#include <thrum/dsp/LookupTableTransform.h>
#include <thrum/dsp/SineOscillator.h>
#include <thrum/graph/BaseProcessor.h>

#include "ModulationPorts.h"
#include "ScannerVibratoWDF.h"

/**
    "Scanner Vibrato": the organ scanner vibrato and chorus. Each channel
    drives a tapped inductor-capacitor line (ScannerVibratoWDF) and a scanner
    sweeps a read point over nine of its taps, cross-fading between
    neighbours, driven by a sine LFO or by a modulation cable.

    Modes "V1" to "V3" read three different tap sets; "C1" to "C3" read the
    same sets and add the line-current term of the chorus switch. The wet
    signal is inverted and raised by 3 dB (the line itself inverts), then
    mixed with the dry input by the sin3dB rule. "stereo" mirrors the second
    channel's scanner position (1 - phi).

    Ports: the ModulationPorts convention (audio and modulation, in and out).
*/
class ScannerVibrato : public BaseProcessor
{
public:
    static constexpr int numTaps = ScannerVibratoWDF::numTaps;
    static constexpr float wetGain = -1.4125376f;

    explicit ScannerVibrato (juce::UndoManager* undoManager = nullptr);
    ~ScannerVibrato() override = default;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Modulation; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;
    void processAudioBypassed (juce::AudioBuffer<float>& buffer) override;

    /** The exact cross-fade gain of tap j at scanner position phi (0..1): triangles of half-width 1/16. */
    static float tapGain (int tap, float phi) noexcept;

    /** The tabulated gain of tap j at phi, as the audio path reads it. */
    [[nodiscard]] float tabulatedTapGain (int tap, float phi) const noexcept;

private:
    void computeTapGains (const float* phase, int numSamples) noexcept;
    void processWet (int numSamples);

    ferrox::FloatParameter* rateParam = nullptr;
    ferrox::FloatParameter* depthParam = nullptr;
    ferrox::FloatParameter* mixParam = nullptr;
    ferrox::ChoiceParameter* modeParam = nullptr;
    ferrox::BoolParameter* stereoParam = nullptr;

    ferrox::modulation::ModulationPorts ports;
    ferrox::SmoothedBufferValue<float> depthSmoother;
    ferrox::SineOscillator lfo;

    std::array<ScannerVibratoWDF, 2> lines;
    std::array<ferrox::LookupTableTransform<float>, numTaps> tapGainTables;

    juce::AudioBuffer<float> phaseBuffer;
    juce::AudioBuffer<float> tapGainBuffer;
    std::array<juce::AudioBuffer<float>, 2> tapBuffers;
    juce::dsp::DryWetMixer<float> mixer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScannerVibrato)
};
