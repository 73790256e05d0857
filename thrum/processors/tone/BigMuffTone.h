#pragma once

#include <thrum/core/FloatParameter.h>
#include <thrum/graph/BaseProcessor.h>

#include <array>

namespace ferrox::tone
{
/** Component values of one variant of the fuzz tone stage (ohms and farads). */
struct MuffToneComponents
{
    const char* name;
    float R8, C8, C9, R5, R_mids, R_tone;
};

/** Coefficients of a second-order section, a0 = 1. */
struct MuffToneCoefficients
{
    float b0, b1, b2, a1, a2;
};

/**
    The tone stage's analogue transfer function for tone t and mids m (0..1),
    bilinear-transformed with pre-warping at the geometric mean of the two
    branches' corners.
*/
[[nodiscard]] MuffToneCoefficients designMuffToneStack (const MuffToneComponents& c, float tone, float mids, float fs) noexcept;
} // namespace ferrox::tone

/**
    "Muff Tone": the passive tone stage of a family of fuzz pedals, a low-pass
    and a high-pass branch blended by "Tone", with a mids resistor set by
    "Mids". "Type" picks one of eleven component sets; the last, "Custom", is
    the one the netlist edits.
*/
class BigMuffTone : public BaseProcessor
{
public:
    explicit BigMuffTone (juce::UndoManager* undoManager = nullptr);
    ~BigMuffTone() override;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Tone; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    static constexpr int numTypes = 11;
    static constexpr int customIndex = 10;
    static constexpr float outputGain = 1.9952624f; // +6 dB

    /** The fixed component sets in "Type" order; the last is the initial "Custom" set. */
    static const std::array<ferrox::tone::MuffToneComponents, numTypes> defaultComponents;

    [[nodiscard]] const ferrox::tone::MuffToneComponents& getComponents (int index) const noexcept { return components[(size_t) index]; }

private:
    struct Section
    {
        ferrox::tone::MuffToneCoefficients c { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
        float s1 = 0.0f, s2 = 0.0f;

        inline float processSample (float x) noexcept
        {
            const auto y = c.b0 * x + s1;
            s1 = c.b1 * x + s2 - c.a1 * y;
            s2 = c.b2 * x - c.a2 * y;
            return y;
        }
    };

    void design (float tone, float mids) noexcept;

    ferrox::FloatParameter* toneParam = nullptr;
    ferrox::FloatParameter* midsParam = nullptr;
    std::atomic<float>* typeParam = nullptr;

    float fs = 48000.0f;
    std::array<Section, 2> sections;

    // Each instance has its own table: the netlist writes the "Custom" row (single float stores, no lock).
    std::array<ferrox::tone::MuffToneComponents, numTypes> components = defaultComponents;

    juce::SmoothedValue<float> toneSmooth, midsSmooth;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BigMuffTone)
};
