/*
 * Turns two linear levels, published from another thread, into two dB bars. The timer calls
 * updateLevels, which reads the atomics, smooths the levels and stores them in levelDB. When a bar
 * has moved enough, a repaint of the strip is requested. paint takes its levels from levelDB, so
 * drawing does not advance the detectors.
 */
#include "LevelMeterComponent.h"

#include <cmath>

namespace
{
/** The bars' colour, red at the top to green at the bottom of the scale. */
juce::ColourGradient makeBarGradient (float top, float bottom)
{
    juce::ColourGradient gradient (juce::Colour (0xffff0000), 0.0f, top, juce::Colour (0xff00c08b), 0.0f, bottom, false);
    gradient.addColour (0.6, juce::Colour (0xfff6c80d));
    return gradient;
}
} // namespace

LevelMeterComponent::LevelMeterComponent (const std::atomic<float>* levelsToShow)
    : levels (levelsToShow)
{
    // The detectors run at the timer rate: one sample per tick.
    for (auto& detector : detectors)
    {
        // A period of 41 ms gives about 24.4 ticks a second, here rounded to 24. Changing
        // timerPeriodMs without this rate would stretch or shrink the attack and release times.
        detector.prepare (24.0, 128);
        detector.setParameters (80.0f, 300.0f);
    }

    // Runs one update at once, so levelDB holds a detector result before the first tick. Both
    // atomics must therefore be readable during construction.
    timerCallback();
    startTimer (timerPeriodMs);
}

LevelMeterComponent::~LevelMeterComponent()
{
    stopTimer();
}

bool LevelMeterComponent::updateLevels()
{
    auto changed = false;
    for (size_t ch = 0; ch < 2; ++ch)
    {
        const auto y = detectors[ch].processSample (levels[ch].load());
        // The test for y > 0 keeps log10 away from zero. An output of 0.5 gives about -6 dB, and
        // 0.000001 would give -120 dB but is held at -100.
        levelDB[ch] = y > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (y)) : -100.0f;

        // A level that drops to the bottom of the scale still needs one
        // repaint, or the bar would freeze at the last level drawn above it.
        const auto drawnLevelChanged = levelDB[ch] > minimumLevelDB || shownLevelDB[ch] > minimumLevelDB;
        // The comparison is with the level of the last request, not of the last tick, so slow
        // drift adds up: steps of 0.2 dB trigger on the third, at 0.6 dB.
        if (std::abs (levelDB[ch] - shownLevelDB[ch]) > 0.5f && drawnLevelChanged)
        {
            shownLevelDB[ch] = levelDB[ch];
            changed = true;
        }
    }
    return changed;
}

void LevelMeterComponent::timerCallback()
{
    if (updateLevels())
        repaint (getMeterStripBounds (getWidth(), getHeight()).getIntersection (getLocalBounds()));
}

juce::Rectangle<int> LevelMeterComponent::getMeterStripBounds (int width, int height) noexcept
{
    return { width / 2 - 17, height / 2 - (height - 2) / 2, 35, height - 2 };
}

juce::Rectangle<int> LevelMeterComponent::getBarBounds (int channel, float levelInDB, int width, int height) noexcept
{
    const auto y0 = height / 2 - (height - 2) / 2;
    const auto meterHeight = juce::jmax (0, height - 12);
    const auto top = (y0 + 5) / 2;
    const auto bottom = y0 + meterHeight + 5;

    // Maps the 51 dB scale to 0..1 and limits both ends: -19.5 dB gives 25.5 / 51 = 0.5.
    const auto fill = juce::jmin (1.0f, juce::jmax (0.0f, levelInDB - minimumLevelDB) / (maximumLevelDB - minimumLevelDB));
    const auto y = top + (int) ((1.0f - fill) * (float) meterHeight);
    const auto barHeight = juce::jmax (0, bottom - y);

    return channel == 0 ? juce::Rectangle<int> (width / 2 - 14, y, 13, barHeight)
                        : juce::Rectangle<int> (width / 2 + 1, y, 14, barHeight);
}

void LevelMeterComponent::paint (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto strip = getMeterStripBounds (width, height);

    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (strip.toFloat(), 4.0f);

    const auto meterHeight = juce::jmax (0, height - 12);
    // The gradient spans the scale rather than the filled part, so a given height keeps its colour
    // whatever the level.
    g.setGradientFill (makeBarGradient ((float) (strip.getY() + 5), (float) (strip.getY() + meterHeight + 5)));

    for (int ch = 0; ch < 2; ++ch)
        g.fillRect (getBarBounds (ch, levelDB[(size_t) ch], width, height));
}
