#pragma once

#include <thrum/dsp/LevelDetector.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>

/**
    A small two-channel vertical level meter. The audio thread publishes one
    linear level per channel through two atomics (owned by the processor that
    creates the meter, which must outlive it); the meter polls them every
    41 ms, smooths each with a level detector (attack 80 ms, release 300 ms)
    and draws two gradient bars from -45 dB to +6 dB.
*/
class LevelMeterComponent : public juce::Component,
                            private juce::Timer
{
public:
    /** levels points to two atomics, channel 0 then channel 1. */
    explicit LevelMeterComponent (const std::atomic<float>* levels);
    ~LevelMeterComponent() override;

    void paint (juce::Graphics& g) override;

    /**
        Feeds both detectors with the published levels and updates the levels
        in dB. Returns true when the drawn level of either channel changed by
        more than 0.5 dB since the last repaint request; the timer then
        repaints the meter strip.
    */
    bool updateLevels();

    /** The smoothed level of a channel in dB, -100 for silence. */
    float getLevelDB (int channel) const noexcept { return levelDB[(size_t) channel]; }

    /** The black strip the bars are drawn on, centred in a component of this size. */
    static juce::Rectangle<int> getMeterStripBounds (int width, int height) noexcept;

    /** The bar of a channel (0 left, 1 right) for a level in dB, in a component of this size. */
    static juce::Rectangle<int> getBarBounds (int channel, float levelInDB, int width, int height) noexcept;

    /** The lowest level a bar shows (its minimum height) and the level that fills it. */
    static constexpr float minimumLevelDB = -45.0f;
    static constexpr float maximumLevelDB = 6.0f;

    static constexpr int timerPeriodMs = 41;

private:
    void timerCallback() override;

    const std::atomic<float>* levels;
    std::array<float, 2> levelDB { minimumLevelDB, minimumLevelDB };
    std::array<float, 2> shownLevelDB { 0.0f, 0.0f };
    std::array<ferrox::LevelDetector<float>, 2> detectors;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeterComponent)
};
