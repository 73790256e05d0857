#pragma once

#include "UtilityProcessor.h"

/** Splits a signal into two mono signals: left and right, or mid (L + R) and side (L - R). */
class StereoSplitter : public UtilityProcessor
{
public:
    explicit StereoSplitter (juce::UndoManager* undoManager);

    juce::String getPortName (int portIndex, bool isInput) const override;
    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;
    void processAudioBypassed (juce::AudioBuffer<float>& buffer) override;

private:
    void splitLeftRight (const juce::AudioBuffer<float>& buffer);
    void publishOutputs();

    std::atomic<float>* modeParam = nullptr;
    juce::AudioBuffer<float> firstOutput, secondOutput;
};
