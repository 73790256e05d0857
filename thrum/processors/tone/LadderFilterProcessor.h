#pragma once

#include <thrum/core/FloatParameter.h>
#include <thrum/core/SmoothedBufferValue.h>
#include <thrum/graph/BaseProcessor.h>

/**
    "Ladder Filter": a resonant four-pole ladder high-pass, then a four-pole
    ladder low-pass, both in zero-delay-feedback form in double precision,
    then a drive gain and a blended soft saturator. In "Normal" the
    resonance stops just below self-oscillation; "Oscillating" reaches it.
*/
class LadderFilterProcessor : public BaseProcessor
{
public:
    explicit LadderFilterProcessor (juce::UndoManager* undoManager = nullptr);

    ProcessorCategory getCategory() const override { return ProcessorCategory::Tone; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /** The four one-pole stages and the feedback of one ladder; the high-pass and
     * low-pass differ in their stage. */
    struct Ladder
    {
        /** Sets g = tan (pi fc / fs) and the stage coefficient powers; the cutoff
         * is kept below Nyquist. */
        void setCoefficients (double cutoffHz, double feedback, bool highpass) noexcept;
        double processHighpass (double x) noexcept;
        double processLowpass (double x) noexcept;

        double sampleRate = 48000.0;
        double k = 0.0, g = 0.0;
        double G = 0.0, G2 = 0.0, G3 = 0.0, G4 = 0.0;
        std::array<double, 4> s {};
    };

    /** The resonance knob to the feedback amount k; "Normal" caps the knob at
     * 0.96. */
    static float resonanceToFeedback (float x, bool oscillating) noexcept;

    /** The cutoff knob to Hz: 20 Hz to 20480 Hz, 640 Hz in the middle. */
    static float cutoffToHz (float x) noexcept;

    /** The soft saturator: odd, slope about 1 at 0 and about 1 for large inputs.
     */
    static float saturate (float x) noexcept;

    [[nodiscard]] const Ladder& getHighpass (int channel) const { return highpass[(size_t) channel]; }
    [[nodiscard]] const Ladder& getLowpass (int channel) const { return lowpass[(size_t) channel]; }

    /** The highest cutoff a ladder uses, as a share of the sample rate. */
    static constexpr double maxCutoffRatio = 0.49;

private:
    [[nodiscard]] bool isOscillating() const noexcept { return filterModeValue->load() >= 0.5f; }

    ferrox::FloatParameter* driveParam = nullptr;
    ferrox::FloatParameter* hpCutoffParam = nullptr;
    ferrox::FloatParameter* hpResonanceParam = nullptr;
    ferrox::FloatParameter* lpCutoffParam = nullptr;
    ferrox::FloatParameter* lpResonanceParam = nullptr;
    std::atomic<float>* filterModeValue = nullptr;

    std::array<Ladder, 2> highpass, lowpass;

    using Smoother = ferrox::SmoothedBufferValue<float>;
    Smoother driveGain, driveBlend, hpCutoff, hpResonance, lpCutoff, lpResonance;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LadderFilterProcessor)
};
