#include "LevelDetectorVisualizer.h"

namespace ferrox::compressor
{
void LevelDetectorVisualizer::plotChannel (int channel, juce::Graphics& g, juce::Rectangle<float> area,
                                           const juce::Range<float>* levels, int numLevels, int nextSample)
{
    if (channel >= 0 && channel < (int) traceColours.size())
        g.setColour (traceColours[(size_t) channel]);

    auto path = makeEnvelopePath (levels, numLevels, nextSample);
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
