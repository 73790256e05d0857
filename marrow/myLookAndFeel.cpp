/*
 * Draws a rotary slider as one square frame cut from a vertical film strip, the slider's value
 * choosing the frame. Until setFilmStrip supplies a valid image, nothing is drawn.
 */
#include "myLookAndFeel.h"

#include <cmath>

void myLookAndFeel::setFilmStrip (juce::Image image)
{
    filmStrip = std::move (image);
}

// Rounds up, so only proportion 0 shows the first frame: with 64 frames, 0.5 gives 31.5 and so
// frame 32, and 1 gives frame 63.
int myLookAndFeel::frameForProportion (double proportion, int numFrames) noexcept
{
    return (int) std::ceil (proportion * (numFrames - 1));
}

void myLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float, float, float,
                                      juce::Slider& slider)
{
    const auto proportion = (slider.getValue() - slider.getMinimum()) / (slider.getMaximum() - slider.getMinimum());
    if (! filmStrip.isValid())
        return;

    const auto frameSize = filmStrip.getWidth();
    const auto frame = frameForProportion (proportion, filmStrip.getHeight() / frameSize);

    // A square as wide as the smaller side, centred, one pixel to the left.
    const auto radius = juce::jmin ((float) width * 0.5f, (float) height * 0.5f);
    const auto rx = (float) x + (float) width * 0.5f - radius - 1.0f;
    const auto ry = (float) y + (float) height * 0.5f - radius;
    const auto size = 2 * (int) radius;
    const juce::Rectangle<int> destination ((int) rx, (int) ry, size, size);

    if (! g.clipRegionIntersects (destination))
        return;

    // Scaling comes before the translation, so the offset stays in destination pixels.
    const auto scale = (float) size / (float) frameSize;
    g.drawImageTransformed (filmStrip.getClippedImage ({ 0, frame * frameSize, frameSize, frameSize }),
                            juce::AffineTransform::scale (scale).translated ((float) destination.getX(), (float) destination.getY()),
                            false);
}
