#pragma once

#include <thrum/core/FloatParameter.h>
#include <thrum/graph/BaseProcessor.h>

/**
    "High Cut": the first-order low-pass of a 10 nF capacitor charged through
    1500 Ohm in series with the resistance the cutoff sets. The control is
    smoothed in the resistance domain.
*/
class HighCut : public BaseProcessor
{
public:
    explicit HighCut (juce::UndoManager* undoManager = nullptr);

    ProcessorCategory getCategory() const override { return ProcessorCategory::Tone; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /** Restores the state; cutoffs saved by 1.0.1 and earlier were in radians per
     * second and are divided by 2 pi. */
    void fromXML (const juce::XmlElement* xml, const ferrox::Version& version, bool loadPosition) override;

    /** The cutoff times 2 pi for those versions; refused when that lies outside the stored range. */
    std::optional<PlainValues> storedFormForVersion (const ferrox::Version& version, PlainValues intended) const override;

    /** One first-order section: y = b0 x + z, z = b1 x - a1 y. */
    struct Filter
    {
        float a1 = 0.0f, b0 = 1.0f, b1 = 0.0f;
        float z = 0.0f;

        inline float process (float x) noexcept
        {
            const auto y = b0 * x + z;
            z = b1 * x - a1 * y;
            return y;
        }
    };

    /** The variable resistance that gives the cutoff in Hz (negative above
     * about 10.6 kHz). */
    static float resistanceForCutoff (float cutoffHz) noexcept;

    /** The coefficients for the variable resistance R at sampleRate. */
    static Filter designFilter (float R, float sampleRate) noexcept;

    [[nodiscard]] const Filter& getFilter (int channel) const { return filters[(size_t) channel]; }

private:
    void updateCoefficients (float R) noexcept;

    ferrox::FloatParameter* cutoffParam = nullptr;
    float fs = 48000.0f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> resistanceSmooth { 0.0f };
    std::array<Filter, 2> filters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HighCut)
};
