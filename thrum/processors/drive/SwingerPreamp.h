#pragma once

#include <array>

#include <thrum/core/FloatParameter.h>
#include <thrum/core/SmoothedBufferValue.h>
#include <thrum/core/SmoothedGain.h>
#include <thrum/dsp/BiquadCascade.h>
#include <thrum/graph/BaseProcessor.h>
#include <thrum/processors/common/FirstOrderHighPass.h>

#include "SwingerPreampWDF.h"

/**
    "Reroriz Uva": a two-stage tube preamp. A triode stage, the passive
    bass/treble stack, a drive gain, a second triode stage (both in double
    precision), an output gain that undoes the drive (the net gain stays
    +33 dB), a fixed +12 dB high shelf at 1.5 kHz, a 35 Hz high-pass and a
    fixed output trim.
*/
class SwingerPreamp : public BaseProcessor
{
public:
    explicit SwingerPreamp (juce::UndoManager* undoManager = nullptr);

    ProcessorCategory getCategory() const override { return ProcessorCategory::Drive; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /** The knobs are drawn with the shared Canuck maple leaf. */
    juce::LookAndFeel* getCustomLookAndFeel() const override;

    /** Gain in front of the second stage: 0 dB at no drive, +27 dB at full drive. */
    static float driveGainDecibels (float drive) noexcept { return 27.0f * drive; }

    /** Net gain of the drive and output gain steps together. */
    static constexpr float netGainDecibels = 33.0f;

    /** Gain after the second stage for a linear drive gain: what is left of the net gain. */
    static float outputGainDecibels (float driveGain) noexcept;

    /**
        The silent run of the whole chain after prepare: the stages and the
        stack start at their operating point, so it flushes the filters and
        the gains' first ramps as far as 10000 samples did at 48 kHz, at every rate.
    */
    static constexpr double warmUpSeconds = 10000.0 / 48000.0;

    static constexpr float highPassCorner = 35.0f;

    /**
        Fixed output trim, in dB. It keeps the level stored sessions and
        presets were made at (2x, 96 kHz processing), now that the stages are
        the same at every rate: their tubes' ports solved in the same sample
        made the preamp 2.1 dB louder there.
    */
    static constexpr float levelTrimDecibels = -2.05f;

    /** The high shelf's digital coefficients at a rate: +12 dB above 1.5 kHz, bilinear, prewarped at the corner. */
    static ferrox::BiquadCascade<1>::Coefficients designHighShelf (double sampleRate) noexcept;

    [[nodiscard]] const ferrox::drive::SwingerPreamp1WDF& getFirstStage (int channel) const { return firstStages[(size_t) channel]; }
    [[nodiscard]] const ferrox::drive::SwingerPreamp2WDF& getSecondStage (int channel) const { return secondStages[(size_t) channel]; }
    [[nodiscard]] const ferrox::drive::SwingerToneWDF& getToneStack (int channel) const { return toneStacks[(size_t) channel]; }
    [[nodiscard]] const ferrox::BiquadCascade<1>& getHighShelf() const noexcept { return highShelf; }

private:
    ferrox::SmoothedBufferValue<float> treble;
    ferrox::SmoothedBufferValue<float> bass;
    ferrox::FloatParameter* driveParam = nullptr;

    std::array<ferrox::drive::SwingerPreamp1WDF, 2> firstStages;
    std::array<ferrox::drive::SwingerToneWDF, 2> toneStacks;
    std::array<ferrox::drive::SwingerPreamp2WDF, 2> secondStages;

    ferrox::SmoothedGain driveGain;
    ferrox::SmoothedGain outputGain;

    ferrox::BiquadCascade<1> highShelf;
    ferrox::processors::FirstOrderHighPass highPass;

    const float levelTrim = juce::Decibels::decibelsToGain (levelTrimDecibels);

    juce::AudioBuffer<float> warmUpScratch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SwingerPreamp)
};
