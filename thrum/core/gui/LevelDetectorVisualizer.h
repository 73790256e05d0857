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
    LevelDetectorVisualizer() = default;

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
