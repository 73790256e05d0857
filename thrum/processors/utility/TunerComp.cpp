/*
 * Draws a tuner dial with a needle for the deviation in cents and a line of text above it. paint
 * derives the geometry from the component's size, takes one display frequency from the task and
 * colours the needle through getCentsColour.
 */
#include "TunerComp.h"

#include <cmath>

namespace
{
int nearest (double v) { return (int) std::nearbyint (v); }
} // namespace

TunerComp::TunerComp (TunerBackgroundTask& task)
    : AnalyserComponent (task, 41), tunerTask (task)
{
}

juce::Colour TunerComp::getCentsColour (int cents, bool enabled)
{
    const auto absCents = std::abs (cents);
    const auto colour = absCents <= 5    ? juce::Colour { 0xff48a448 }
                        : absCents <= 20 ? juce::Colour { 0xffffff00 }
                                         : juce::Colour { 0xffff4848 };
    // The cast selects the overload of withAlpha that takes 0 to 255 instead of a float fraction.
    return colour.withAlpha ((juce::uint8) (enabled ? 0xff : 0x80));
}

void TunerComp::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 20.0f);

    // A height of 200 gives 60 for the text, 140 for the dial and a radius of 135, with the pivot
    // on the bottom edge.
    const auto textHeight = nearest (0.3 * h);
    const auto margin = nearest (0.05 * h);
    const auto pivotX = (float) (margin + juce::jmax (w - 2 * margin, 0) / 2);
    const auto pivotY = (float) h;
    const auto dialHeight = juce::jmax (h - textHeight, 0);
    const auto radius = (float) (dialHeight - juce::jmin (dialHeight, nearest (0.025 * h)));

    const auto pointAt = [&] (float cents, float r) {
        // 50 cents map to 60 degrees and 0 points straight up, so 25 cents lean 30 degrees to the
        // right.
        const auto angle = juce::degreesToRadians (cents / 50.0f * 60.0f);
        return juce::Point<float> { pivotX + r * std::sin (angle), pivotY - r * std::cos (angle) };
    };
    const auto drawTick = [&] (float cents, float innerRadius, float thickness) {
        g.drawLine ({ pointAt (cents, innerRadius), pointAt (cents, radius) }, thickness);
    };

    g.setColour (juce::Colour { 0xffa4a4a4 });
    for (auto cents : { -50.0f, -25.0f, -10.0f, 0.0f, 10.0f, 25.0f, 50.0f })
        drawTick (cents, 0.85f * radius, 2.5f);

    g.setColour (juce::Colour { 0xa6808080 });
    for (auto cents : { -45.0f, -40.0f, -35.0f, -30.0f, -20.0f, -15.0f, -5.0f, 5.0f, 15.0f, 20.0f, 25.0f, 30.0f, 35.0f, 40.0f, 45.0f })
        drawTick (cents, 0.925f * radius, 1.5f);

    // Each call can advance the glide by a step, so it is made once per paint and the value reused
    // below.
    const auto frequency = tunerTask.getNextDisplayFrequency();
    // The limit also catches the 0 and 1 that stand for no pitch, leaving a bare dial and keeping
    // zero out of the logarithm.
    if (frequency < 20.0)
        return;

    const auto cents = TunerBackgroundTask::getNoteAndCents (frequency).second;
    g.setColour (getCentsColour (cents, isEnabled()));
    g.drawLine ({ pointAt (0.0f, 0.0f), pointAt ((float) cents, 0.925f * radius) }, 2.5f);

    g.setFont ((float) textHeight * 0.6f);
    g.drawFittedText (TunerBackgroundTask::getTunerText (frequency), 0, 0, w, textHeight, juce::Justification::centred, 1);
}
