#pragma once

#include "LevelDetective.h"

#include <thrum/core/gui/HostContextProvider.h>
#include <thrum/core/gui/ModulatableSlider.h>

#include <array>
#include <memory>

/**
    The display of a Level Detective with its two knobs. Its name holds both
    parameter ids, so the knob panel makes no knobs of its own for them. The
    display stays owned by the processor: the editor only shows it.
*/
class LevelDetective::LevelDetectiveEditor : public juce::Component
{
public:
    LevelDetectiveEditor (LevelDetective& processor, ferrox::HostContextProvider& hostContextProvider);
    ~LevelDetectiveEditor() override;

    void resized() override;

    /** The attack (0) and release (1) knobs and labels, for inspection. */
    [[nodiscard]] juce::Slider& getKnob (int index) noexcept { return *knobs[(size_t) index]; }
    [[nodiscard]] juce::Label& getLabel (int index) noexcept { return labels[(size_t) index]; }

private:
    juce::Component::SafePointer<ferrox::compressor::LevelDetectorVisualizer> display;
    std::array<std::unique_ptr<ModulatableSlider>, 2> knobs;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, 2> attachments;
    std::array<juce::Label, 2> labels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelDetectiveEditor)
};
