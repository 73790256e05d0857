#pragma once

#include "WaveformView.h"

namespace ferrox::compressor
{
/**
    The waveform view of a level detector: the input level (channel 0) as a
    filled blue envelope and the detector's output (channel 1) as a red line,
    over a fixed value range.
*/
class LevelDetectorVisualizer : public WaveformView<2>
{
public:
    /** Reserves the rings for maxPoints pairs, so that prepare never allocates. */
    LevelDetectorVisualizer();

    /**
        Sizes the view to show secondsShown at this rate: one point per block
        of blockSize samples, trunc (secondsShown x rate / blockSize) points,
        at least 1 and at most maxPoints (with more samples per point, so
        that the span stays, when blocks are too short for that). Allocates
        nothing, so it may run on the audio thread while the view paints.
    */
    void prepare (double sampleRate, int blockSize);

    /** The points prepare gives for a rate and block size: at least 1, at most maxPoints. */
    [[nodiscard]] static int numPointsFor (double sampleRate, int blockSize, double seconds) noexcept;

    /** The most points the rings hold: 8192, a pair per pixel column of even a very wide view. */
    static constexpr int maxPoints = 8192;

    void plotChannel (int channel, juce::Graphics& g, juce::Rectangle<float> area,
                      const juce::Range<float>* levels, int numLevels, int nextSample) override;

    /** The time span the owner sizes the view for. */
    double secondsShown = 2.0;

    std::array<juce::Colour, 2> traceColours { juce::Colour (0xff1e90ff), juce::Colour (0xffff0000) };

    /** The values at the bottom and the top edge. */
    float minLevel = -1.0f;
    float maxLevel = 1.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelDetectorVisualizer)
};
} // namespace ferrox::compressor
