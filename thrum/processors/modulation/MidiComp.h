#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class MidiModulator;

/** A toggle button drawn as an outlined rounded box in its own colours, with the look-and-feel's text. */
class TunerButton : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

/**
    The MIDI Modulator's editor component: a gauge of the controller's
    present value (not smoothed) under the learned controller number, with a
    "Learn" toggle that makes the next controller messages re-learn and a
    "Bipolar" toggle bound to the processor's "bipolar". Repaints every 41 ms
    so the needle follows the controller.

    Closing it always ends learning. Message thread only.
*/
class MidiComp : public juce::Component,
                 private juce::Timer
{
public:
    explicit MidiComp (MidiModulator& processor);
    ~MidiComp() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    [[nodiscard]] TunerButton& getLearnButton() noexcept { return learnButton; }
    [[nodiscard]] TunerButton& getBipolarButton() noexcept { return bipolarButton; }

    /** The gauge's angle in radians (0 upright, positive clockwise) for a scale value s. */
    static float angleFor (float scaleValue, bool bipolar) noexcept;

    static constexpr int repaintPeriodMs = 41;

private:
    void timerCallback() override { repaint(); }

    MidiModulator& processor;
    TunerButton bipolarButton { "Bipolar" };
    TunerButton learnButton { "Learn" };
    std::unique_ptr<juce::ButtonParameterAttachment> bipolarAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiComp)
};
