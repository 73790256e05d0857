#pragma once

#include "UtilityProcessor.h"

/** Builds a stereo signal from two mono inputs taken as left and right, or as mid and side. */
class StereoMerger : public UtilityProcessor
{
public:
    explicit StereoMerger (juce::UndoManager* undoManager);

    juce::String getPortName (int portIndex, bool isInput) const override;
    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;
    void processAudioBypassed (juce::AudioBuffer<float>& buffer) override;

private:
    /** Averages the channels of an input into its channel 0. */
    static void reduceToMono (juce::AudioBuffer<float>& input) noexcept;

    std::atomic<float>* modeParam = nullptr;
    juce::AudioBuffer<float> output;
};
