#pragma once

#include <thrum/core/BoolParameter.h>
#include <thrum/core/FloatParameter.h>
#include <thrum/core/SmoothedBufferValue.h>
#include <thrum/dsp/TPTStateVariableFilter.h>
#include <thrum/graph/BaseProcessor.h>

#include "ModulationPorts.h"

/**
    "Tremolo": the audio times a gain that follows an LFO whose shape morphs
    from a sine through a triangle and a rising sawtooth to a square.

    Ports: audio in and out on 0, modulation in and out on 1 (the
    ModulationPorts convention). The gain is 1 at the top of the modulation
    and 1 - depth^0.33 at its bottom; in stereo mode the second channel gets
    the complementary gain, so the sound moves from side to side.

    The LFO's phase advances by rate x pi / fs per sample, so one cycle takes
    two periods of the displayed rate: projects made with it rely on that
    sound.
*/
class Tremolo : public BaseProcessor
{
public:
    explicit Tremolo (juce::UndoManager* undoManager = nullptr);
    ~Tremolo() override = default;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Modulation; }

    /** States written by 1.1.7 and before had only the first wave morph: they get "v1_wave" switched on. */
    void fromXML (const juce::XmlElement* xml, const ferrox::Version& version, bool loadPosition) override;

    /** Those versions can only mean "v1_wave" on: anything else is refused. */
    std::optional<PlainValues> storedFormForVersion (const ferrox::Version& version, PlainValues intended) const override;

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;
    void processAudioBypassed (juce::AudioBuffer<float>& buffer) override;

    /** The LFO's shape at phase phi (radians, -pi..pi) for the wave value w (0..1), before the low-pass. */
    static float waveShape (float phi, float w) noexcept;

    /** The first version's shape: sine, ramp and square mixed linearly by w. */
    static float waveShapeV1 (float phi, float w) noexcept;

    /** The newest version whose states switch "v1_wave" on when loaded. */
    static const ferrox::Version lastVersionWithV1Wave;

    [[nodiscard]] float getPhase() const noexcept { return phase; }

private:
    void runLfo (float* destination, int numSamples) noexcept;
    void applyGain (int numSamples);

    ferrox::FloatParameter* rateParam = nullptr;
    ferrox::FloatParameter* waveParam = nullptr;
    ferrox::FloatParameter* depthParam = nullptr;
    ferrox::BoolParameter* stereoParam = nullptr;
    ferrox::BoolParameter* v1WaveParam = nullptr;

    ferrox::modulation::ModulationPorts ports;
    ferrox::TPTStateVariableFilter<float> lfoFilter;

    ferrox::SmoothedBufferValue<float> phaseIncrement;
    ferrox::SmoothedBufferValue<float> waveValue;
    ferrox::SmoothedBufferValue<float> depthGain;
    ferrox::SmoothedBufferValue<float> depthOffset;

    float fs = 48000.0f;
    float phase = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tremolo)
};
