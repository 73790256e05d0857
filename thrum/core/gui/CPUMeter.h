#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ferrox
{
/** The CPU meter's bar: a rounded bar over a rounded background, with the percentage in white. */
class CPUMeterLNF : public juce::LookAndFeel_V4
{
public:
    void drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                          double progress, const juce::String& textToShow) override;
};

/**
    Shows the plug-in's processing load as a smoothed percentage bar, polled
    from the processor's load measurement every 50 ms. The owner sets the
    bar's background and foreground colours on the meter itself.
*/
class CPUMeter : public juce::Component,
                 private juce::Timer
{
public:
    explicit CPUMeter (const juce::AudioProcessLoadMeasurer& loadMeasurer);
    ~CPUMeter() override;

    void resized() override;
    void colourChanged() override;

    /** The load shown, 0 to 1 in steps of 0.01. */
    double getLoadProportion() const noexcept { return loadProportion; }

    /** One poll of the measurer: smooths its load (attack 500 ms, release 1000 ms) into the display. */
    void timerCallback() override;

    /** The poll period, which is also the smoother's sample period. */
    static constexpr int timerPeriodMs = 50;

private:
    double loadProportion = 0.0;
    juce::ProgressBar progress { loadProportion };
    juce::dsp::BallisticsFilter<double> smoother;
    const juce::AudioProcessLoadMeasurer& loadMeasurer;
    std::unique_ptr<CPUMeterLNF> lnf;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CPUMeter)
};
} // namespace ferrox
