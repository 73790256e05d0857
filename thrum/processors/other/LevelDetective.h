#pragma once

#include <thrum/core/FloatParameter.h>
#include <thrum/core/gui/LevelDetectorVisualizer.h>
#include <thrum/dsp/LevelDetector.h>
#include <thrum/graph/BaseProcessor.h>

/**
    "Level Detective": an envelope follower. Its audio input becomes a level
    signal on its one Level output (the mean of the rectified channels,
    followed with attack and release), which other processors can follow.

    The processor owns a scrolling display of the input (trace 0) and the
    level (trace 1), fed from the audio thread, so it keeps collecting while
    no editor is open; the editor only shows it.
*/
class LevelDetective : public BaseProcessor
{
public:
    explicit LevelDetective (juce::UndoManager* undoManager = nullptr);
    ~LevelDetective() override;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Other; }

    bool getCustomComponents (juce::OwnedArray<juce::Component>& components, ferrox::HostContextProvider& hostContextProvider) override;

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;
    void processAudioBypassed (juce::AudioBuffer<float>& buffer) override;

    [[nodiscard]] ferrox::compressor::LevelDetectorVisualizer& getDisplay() noexcept { return display; }

    /** The editor's component: the display above, the attack and release knobs with their labels below. */
    class LevelDetectiveEditor;

private:
    ferrox::FloatParameter* attackParam = nullptr;
    ferrox::FloatParameter* releaseParam = nullptr;

    juce::AudioBuffer<float> levelBuffer;
    ferrox::LevelDetector<float> levelDetector;
    ferrox::compressor::LevelDetectorVisualizer display;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelDetective)
};
