/*
 * Samples the processing load on a timer and turns it into a value for a progress bar. The bar
 * holds a reference to loadProportion and follows it by itself, so timerCallback only has to write
 * that variable. Drawing goes through the look and feel set on the meter, which the child bar
 * inherits.
 */
#include "CPUMeter.h"

namespace ferrox
{
void CPUMeterLNF::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                                   double progress, const juce::String& textToShow)
{
    const auto barWidth = (float) bar.getWidth();
    const auto barHeight = (float) bar.getHeight();
    const auto cornerSize = 0.1f * barHeight;

    g.setColour (bar.findColour (juce::ProgressBar::backgroundColourId));
    g.fillRoundedRectangle (bar.getLocalBounds().toFloat(), cornerSize);

    juce::Path clip;
    clip.addRoundedRectangle (0.0f, 0.0f, barWidth, barHeight, cornerSize);
    // Clipping to the background's outline keeps a very short bar, such as 2 percent, inside the
    // rounded left corners.
    g.reduceClipRegion (clip);

    g.setColour (bar.findColour (juce::ProgressBar::foregroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) progress * barWidth, barHeight, cornerSize);

    if (textToShow.isNotEmpty())
    {
        g.setColour (juce::Colours::white);
        g.setFont ((float) height * 0.6f);
        g.drawText (textToShow, 0, 0, width, height, juce::Justification::centred, false);
    }
}

CPUMeter::CPUMeter (const juce::AudioProcessLoadMeasurer& measurer)
    : loadMeasurer (measurer)
{
    addAndMakeVisible (progress);

    lnf = std::make_unique<CPUMeterLNF>();
    setLookAndFeel (lnf.get());

    startTimer (timerPeriodMs);

    // One smoother step per poll.
    smoother.prepare ({ 1000.0 / (double) timerPeriodMs, 1, 1 });
    // Both times are in milliseconds and count against the 20 Hz rate (1000 / 50) given to
    // prepare, so the shown load rises faster than it falls.
    smoother.setAttackTime (500.0);
    smoother.setReleaseTime (1000.0);
    smoother.setLevelCalculationType (juce::dsp::BallisticsFilterLevelCalculationType::peak);
}

CPUMeter::~CPUMeter()
{
    // The look and feel must be detached before the member that owns it is destroyed.
    setLookAndFeel (nullptr);
}

void CPUMeter::resized()
{
    progress.setBounds (getLocalBounds());
}

void CPUMeter::colourChanged()
{
    // The drawing code asks the bar for its colours, not the meter, so they are copied down
    // whenever the meter's change.
    progress.setColour (juce::ProgressBar::backgroundColourId, findColour (juce::ProgressBar::backgroundColourId));
    progress.setColour (juce::ProgressBar::foregroundColourId, findColour (juce::ProgressBar::foregroundColourId));
}

void CPUMeter::timerCallback()
{
    const auto load = juce::jlimit (0.0, 1.0, loadMeasurer.getLoadAsProportion());
    const auto smoothed = smoother.processSample (0, load);
    // Rounds to whole percents: 0.4567 becomes 46, then 0.46.
    loadProportion = (double) juce::roundToInt (smoothed * 100.0) * 0.01;
}
} // namespace ferrox
