#pragma once

#include <thrum/dsp/LevelDetector.h>

#include "TwoInputFilter.h"

/**
    "Blue-PG": a low-pass gate. A third-order circuit whose level resistance
    falls from 1 megohm (closed) to 1 kilohm (open) as the control level
    rises, with a gate resistance set by "Gate" and a resonance control.

    The level comes from the Level input (the mean of its channels, not
    rectified; negative levels act as 0, levels of 1 or more open the gate
    fully) or, without a cable there, from the audio's own envelope, whose
    attack and release time constants are "Speed" / 10 and "Speed" x 10.
    "Depth" scales how far the level closes the gate. The level output
    carries the level buffer itself, so the gate's control can drive other
    processors. No oversampling.
*/
class BluePG : public TwoInputFilter
{
public:
    explicit BluePG (juce::UndoManager* undoManager = nullptr);
    ~BluePG() override = default;

    void prepare (double sampleRate, int samplesPerBlock) override;

    static constexpr float outputGain = 2.818383f; // +9 dB

    /** The gate resistance in ohms for a "Gate" value (0..1): 5 megohm at 0, 5 kilohm at 1. */
    static float gateResistance (float gate) noexcept;

    /** The level resistance in ohms for a level e at "Depth" dp: 1 kilohm for an open gate, 1 megohm closed. */
    static float levelResistance (float level, float depth) noexcept;

    /** The envelope follower (tests read its coefficients). */
    [[nodiscard]] const ferrox::LevelDetector<float>& getFollower() const noexcept { return follower; }

private:
    void processChunk (int start, int numSamples, bool hasAudio) override;
    void processChannel (int channel, int start, int numSamples) noexcept;

    ferrox::SmoothedBufferValue<float, juce::ValueSmoothingTypes::Multiplicative> gateSmoother;
    ferrox::SmoothedBufferValue<float> resSmoother;
    ferrox::SmoothedBufferValue<float> depthSmoother;
    ferrox::FloatParameter* speedParam = nullptr;

    struct CircuitChannel
    {
        float fs = 48000.0f;
        float z1 = 0.0f, z2 = 0.0f, z3 = 0.0f;
    };
    std::array<CircuitChannel, maxChannels> channels;

    ferrox::LevelDetector<float> follower;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BluePG)
};
