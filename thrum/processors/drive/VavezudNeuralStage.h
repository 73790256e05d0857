#pragma once

#include <thrum/core/FloatParameter.h>
#include <thrum/neural/ResampledRNN.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

/**
    Fades a block from its own content into other's over its length: sample i
    keeps 1 - i/n of the block and takes i/n of other (the first numChannels
    channels).
*/
void crossFadeInto (juce::AudioBuffer<float>& block, const juce::AudioBuffer<float>& other, int numChannels) noexcept;

/**
    The neural gain stage of the Vavezud: five small GRU networks, made for the
    gain settings 0, 25, 50, 75 and 100 per cent, one instance per network and
    channel. The gain chooses one network per block (one for each fifth of the
    range); a change of network is cross-faded over one block. The networks
    run at 44100 Hz, resampled at other rates, with a state delay that keeps
    their recurrence at the network rate.
*/
class NeuralGainStage
{
public:
    /** One network for one channel: the GRU of 8 units and its dense output, resampled to the network rate. */
    using ResampledGRU = ferrox::neural::ResampledGru1x8;

    static constexpr int numNetworks = 5;

    /** Loads every instance from the built-in network data; the gain parameter chooses the network. */
    explicit NeuralGainStage (const ferrox::FloatParameter& gainParameter);

    /** Network index for a gain value: one per fifth of the range, the top one from 0.8 on. */
    static int networkIndexFor (float gain) noexcept;

    /**
        Prepares every instance and warms each up on a tenth of a second of
        silence (from the stage's preallocated fade buffer), then chooses the
        network for the present gain. Allocates.
    */
    void prepare (double sampleRate, int maximumBlockSize);

    /** Runs a block of one or two channels in place. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    [[nodiscard]] int getCurrentNetwork() const noexcept { return currentIndex; }
    [[nodiscard]] ResampledGRU& getNetwork (int index, int channel) noexcept { return networks[(size_t) index][(size_t) channel]; }

private:
    std::array<std::array<ResampledGRU, 2>, numNetworks> networks;
    juce::AudioBuffer<float> fadeBuffer;
    const ferrox::FloatParameter& gain;
    int currentIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NeuralGainStage)
};
