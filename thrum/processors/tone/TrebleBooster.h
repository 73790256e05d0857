#pragma once

#include <thrum/core/FloatParameter.h>
#include <thrum/graph/BaseProcessor.h>

/**
    "Treble Booster": the first-order treble shelf of an op-amp tone circuit,
    with a 10 kOhm potentiometer between two resistor legs. The analogue
    transfer function goes through a bilinear transform warped at 1 / (R22 C14),
    and a pole in the right half-plane is mirrored into the unit circle.
*/
class TrebleBooster : public BaseProcessor
{
public:
    explicit TrebleBooster (juce::UndoManager* undoManager = nullptr);

    ProcessorCategory getCategory() const override { return ProcessorCategory::Tone; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /** The component values the netlist edits; its setters only store them. */
    struct Components
    {
        float C14 = 3.9e-9f;
        float G22 = 1.0e-5f;
        float G24 = 1.0e-5f;
        float R21 = 1800.0f;
        float R23 = 4700.0f;
    };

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

    /** The coefficients for boost position x (0..1) at sampleRate; mirrors an
     * unstable pole. */
    static Filter designFilter (const Components& components, float boost, float sampleRate) noexcept;

    [[nodiscard]] const Filter& getFilter (int channel) const { return filters[(size_t) channel]; }

    static constexpr float potResistance = 10000.0f;

    /** The highest warping frequency, as a share of the sample rate. */
    static constexpr float maxWarpingRatio = 0.45f;

private:
    void updateCoefficients (float boost) noexcept;

    Components components;
    ferrox::FloatParameter* boostParam = nullptr;
    float fs = 48000.0f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> boostSmooth { 0.0f };
    std::array<Filter, 2> filters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrebleBooster)
};
