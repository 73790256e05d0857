#pragma once

#include <thrum/core/FloatParameter.h>
#include <thrum/graph/BaseProcessor.h>

/**
    "Bass Cleaner": the second-order high-pass of a small RC circuit with one
    potentiometer, R_clean, through the plain bilinear transform. The more
    "clean", the more the lows are damped; the highs pass at 3200 / R4.
*/
class BassCleaner : public BaseProcessor
{
public:
    explicit BassCleaner (juce::UndoManager* undoManager = nullptr);

    ProcessorCategory getCategory() const override { return ProcessorCategory::Tone; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /** The component values the netlist edits; its setters only store them. */
    struct Components
    {
        float C3 = 1.0e-6f;
        float C4 = 4.7e-8f;
        float R4 = 3300.0f;
    };

    /** One second-order section in transposed direct form II. */
    struct Filter
    {
        float a1 = 0.0f, a2 = 0.0f, b0 = 1.0f, b1 = 0.0f, b2 = 0.0f;
        float z1 = 0.0f, z2 = 0.0f;

        inline float process (float x) noexcept
        {
            const auto y = b0 * x + z1;
            z1 = b1 * x + z2 - a1 * y;
            z2 = b2 * x - a2 * y;
            return y;
        }
    };

    /** The potentiometer law: 0 Ohm at 0, 50 kOhm at 1. */
    static float cleanResistance (float clean) noexcept;

    /** The coefficients for the potentiometer resistance R at sampleRate. */
    static Filter designFilter (const Components& components, float R, float sampleRate) noexcept;

    [[nodiscard]] const Filter& getFilter (int channel) const { return filters[(size_t) channel]; }

private:
    void updateCoefficients (float R) noexcept;

    Components components;
    ferrox::FloatParameter* cleanParam = nullptr;
    float fs = 48000.0f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> resistanceSmooth { 0.0f };
    std::array<Filter, 2> filters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BassCleaner)
};
