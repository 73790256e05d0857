/*
 * Sizes a two-channel level view to a time span and paints its channels. prepare turns sample rate
 * and block size into a point count and samples per point, and plotChannel scales the stored
 * levels into the area.
 */
#include "LevelDetectorVisualizer.h"

#include <cmath>

namespace ferrox::compressor
{
LevelDetectorVisualizer::LevelDetectorVisualizer()
{
    reserveBufferSize (maxPoints);
}

int LevelDetectorVisualizer::numPointsFor (double sampleRate, int blockSize, double seconds) noexcept
{
    // Two seconds at 48000 in blocks of 512 give 187.5, cut to 187. Limiting happens before the
    // cast, so a huge quotient cannot overflow the int.
    const auto points = std::trunc (seconds * sampleRate / (double) juce::jmax (1, blockSize));
    return (int) juce::jlimit (1.0, (double) maxPoints, points);
}

void LevelDetectorVisualizer::prepare (double sampleRate, int blockSize)
{
    blockSize = juce::jmax (1, blockSize);
    const auto points = numPointsFor (sampleRate, blockSize, secondsShown);

    // Past the ring's capacity a point takes in more than one block.
    const auto samplesSpanned = secondsShown * sampleRate;
    // At 96000 with blocks of 16, two seconds need 12000 points; 8192 cover only 131072 of 192000
    // samples, so each takes 24.
    const auto samplesPerPoint = (double) points * blockSize < samplesSpanned && points == maxPoints
                                     ? (int) std::ceil (samplesSpanned / maxPoints)
                                     : blockSize;

    setBufferSize (points);
    setSamplesPerBlock (samplesPerPoint);
}

void LevelDetectorVisualizer::plotChannel (int channel, juce::Graphics& g, juce::Rectangle<float> area,
                                           const juce::Range<float>* levels, int numLevels, int nextSample)
{
    if (channel >= 0 && channel < (int) traceColours.size())
        g.setColour (traceColours[(size_t) channel]);

    auto path = makeEnvelopePath (levels, numLevels, nextSample);
    // Levels are negated because y grows downwards. minLevel and maxLevel must differ for the
    // mapping to exist.
    path.applyTransform (juce::AffineTransform::fromTargetPoints (0.0f, -maxLevel, area.getX(), area.getY(),
                                                                  0.0f, -minLevel, area.getX(), area.getBottom(),
                                                                  (float) numLevels, -maxLevel, area.getRight(), area.getY()));

    if (channel == 0)
    {
        path.closeSubPath();
        if (! g.isClipEmpty() && ! path.isEmpty())
            g.fillPath (path);
        return;
    }

    g.strokePath (path, juce::PathStrokeType (2.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
} // namespace ferrox::compressor
