#pragma once

#include "SpringReverb.h"

#include <thrum/core/FloatParameter.h>
#include <thrum/graph/BaseProcessor.h>

#include <memory>

/**
    "Spring Reverb": a spring tank (SpringReverb) whose wet signal, scaled by
    "mix", is added to an untouched copy of the input. The tank works on
    fixed blocks of 2 B samples (B = rate / 1000), so the wet signal lags the
    dry one by that many samples; the lag is part of the sound and is
    neither compensated nor reported.

    Every prepare builds a fresh tank; releaseMemory frees it, and a block
    processed without a tank passes the input through.
*/
class SpringReverbProcessor : public BaseProcessor
{
public:
    explicit SpringReverbProcessor (juce::UndoManager* undoManager = nullptr);
    ~SpringReverbProcessor() override;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Other; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void releaseMemory() override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /** The wet path's lag in samples (0 while no tank is prepared). */
    [[nodiscard]] int getWetLatencySamples() const noexcept { return core != nullptr ? core->getRebufferSize() : 0; }

    /** The tank, for inspection; null until prepared. */
    [[nodiscard]] const SpringReverb* getCore() const noexcept { return core.get(); }

private:
    ferrox::FloatParameter* sizeParam = nullptr;
    ferrox::FloatParameter* decayParam = nullptr;
    ferrox::FloatParameter* reflectParam = nullptr;
    ferrox::FloatParameter* spinParam = nullptr;
    ferrox::FloatParameter* dampingParam = nullptr;
    ferrox::FloatParameter* chaosParam = nullptr;
    ferrox::FloatParameter* shakeParam = nullptr;
    ferrox::FloatParameter* mixParam = nullptr;

    std::unique_ptr<SpringReverb> core;
    juce::AudioBuffer<float> dryCopy;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> mixRamp;
    int lastNumChannels = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpringReverbProcessor)
};
