#pragma once

#include "OptoDetector.h"

#include <thrum/core/gui/HostContextProvider.h>
#include <thrum/processors/common/OptoLNF.h>

#include <array>
#include <memory>

/**
    The display of an Opto Detector with its three optical knobs. Its name
    holds the three parameter ids, so the knob panel makes no knobs of its own
    for them. The display stays owned by the processor: the editor only shows it.
*/
class Opto_Detector::LevelDetectiveEditor : public juce::Component
{
public:
    LevelDetectiveEditor (Opto_Detector& processor, ferrox::HostContextProvider& hostContextProvider);
    ~LevelDetectiveEditor() override;

    void resized() override;

    /** The attack (0), release (1) and skew (2) knobs and labels, for inspection. */
    [[nodiscard]] juce::Slider& getKnob (int index) noexcept { return *knobs[(size_t) index]; }
    [[nodiscard]] juce::Label& getLabel (int index) noexcept { return labels[(size_t) index]; }

    static constexpr size_t numKnobs = 3;

private:
    juce::Component::SafePointer<ferrox::compressor::LevelDetectorVisualizer> display;
    std::array<std::unique_ptr<OptoSlider>, numKnobs> knobs;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, numKnobs> attachments;
    std::array<juce::Label, numKnobs> labels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelDetectiveEditor)
};
