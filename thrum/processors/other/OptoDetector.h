#pragma once

#include <thrum/core/FloatParameter.h>
#include <thrum/core/gui/LevelDetectorVisualizer.h>
#include <thrum/graph/BaseProcessor.h>
#include <thrum/processors/common/VactrolModel.h>

/**
    "Opto Detector": an envelope follower whose detector is the optical cell.
    The mean of the input channels drives the cell; the cell's level is the
    one Level output, which other processors can follow.

    The processor owns a scrolling display of input channel 0 (trace 0) and
    the level (trace 1), fed from the audio thread, so it keeps its history
    while no editor is open; the editor only shows it.
*/
class Opto_Detector : public BaseProcessor
{
public:
    explicit Opto_Detector (juce::UndoManager* undoManager = nullptr);
    ~Opto_Detector() override;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Other; }
    juce::LookAndFeel* getCustomLookAndFeel() const override;

    bool getCustomComponents (juce::OwnedArray<juce::Component>& components, ferrox::HostContextProvider& hostContextProvider) override;

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;
    void processAudioBypassed (juce::AudioBuffer<float>& buffer) override;

    [[nodiscard]] ferrox::compressor::LevelDetectorVisualizer& getDisplay() noexcept { return display; }

    /** The optical cell, for inspection. */
    [[nodiscard]] const ferrox::opto::VactrolModel& getCell() const noexcept { return cell; }

    /** The editor's component: the display above, the attack, release and skew knobs with their labels below. */
    class LevelDetectiveEditor;

private:
    ferrox::FloatParameter* attackParam = nullptr;
    ferrox::FloatParameter* releaseParam = nullptr;
    ferrox::FloatParameter* skewParam = nullptr;

    juce::AudioBuffer<float> levelBuffer;
    ferrox::opto::VactrolModel cell { 0.0f, 0.0f, 0.01f, 0.1f, 1.0f };
    ferrox::compressor::LevelDetectorVisualizer display;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Opto_Detector)
};
