/*
 * Picks one of five networks from the gain and runs audio through it in place. The constructor
 * loads the weights, and prepare must run before the first process call, since it sizes the fade
 * buffer and settles the recurrent state. From then on currentIndex holds the network heard last;
 * process compares it with the index for the present gain and runs two networks only in a block
 * where they differ.
 */
#include "VavezudNeuralStage.h"

#include <BinaryData.h>
#include <thrum/processors/common/WarmUp.h>

#include <cmath>

namespace
{
struct NetworkData
{
    const char* data;
    int size;
};

// Entries stand in ascending gain order, because networkIndexFor's result indexes networks, which
// the constructor fills in this same order.
const std::array<NetworkData, NeuralGainStage::numNetworks>& networkData()
{
    static const std::array<NetworkData, NeuralGainStage::numNetworks> data { {
        { BinaryData::centaur_0_json, BinaryData::centaur_0_jsonSize },
        { BinaryData::centaur_25_json, BinaryData::centaur_25_jsonSize },
        { BinaryData::centaur_50_json, BinaryData::centaur_50_jsonSize },
        { BinaryData::centaur_75_json, BinaryData::centaur_75_jsonSize },
        { BinaryData::centaur_100_json, BinaryData::centaur_100_jsonSize },
    } };
    return data;
}

} // namespace

void crossFadeInto (juce::AudioBuffer<float>& block, const juce::AudioBuffer<float>& other, int numChannels) noexcept
{
    const auto n = block.getNumSamples();
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* x = block.getWritePointer (ch);
        const auto* y = other.getReadPointer (ch);
        for (int i = 0; i < n; ++i)
        {
            // For n = 4 the weights are 0, 0.25, 0.5 and 0.75. Full weight is left to the next
            // block's first sample, which comes from the new network alone. With n = 0 the loop
            // body, and so the division, is never reached.
            const auto rise = (float) i / (float) n;
            x[i] = x[i] * (1.0f - rise) + y[i] * rise;
        }
    }
}

NeuralGainStage::NeuralGainStage (const ferrox::FloatParameter& gainParameter) : gain (gainParameter)
{
    for (size_t i = 0; i < networks.size(); ++i)
    {
        // Parsed once; both channels' instances take the same weights.
        const auto& source = networkData()[i];
        const auto document = nlohmann::json::parse (source.data, source.data + source.size);
        for (auto& network : networks[i])
            network.loadModel (document);
    }
}

int NeuralGainStage::networkIndexFor (float g) noexcept
{
    // The cast truncates: 0.5 gives 2.5 and so network 2. A gain of 1.0 gives 5, which the limit
    // brings back to 4.
    return juce::jlimit (0, numNetworks - 1, (int) (5.0f * g));
}

void NeuralGainStage::prepare (double sampleRate, int maximumBlockSize)
{
    // The warm-up runs fixed passes, so it ends for any block size (also 0).
    const auto capacity = juce::jmax (maximumBlockSize, ferrox::processors::warmUpBlockSize);
    fadeBuffer.setSize (2, capacity, false, false, true);
    fadeBuffer.clear();

    const auto warmUpSamples = (int) std::floor (0.1 * sampleRate);
    for (auto& pair : networks)
    {
        // Every network is warmed up, not just the chosen one, so that a later switch doesn't
        // start from a cold state.
        for (auto& network : pair)
        {
            network.prepare (sampleRate, capacity);
            ferrox::processors::warmUp (warmUpSamples, [this, &network] (int numSamples) {
                auto* silence = fadeBuffer.getWritePointer (0);
                // Needed on each pass, as the network writes its output over the silence it was
                // given.
                juce::FloatVectorOperations::clear (silence, numSamples);
                network.process (silence, numSamples);
            });
        }
    }

    fadeBuffer.clear();
    // Set here so that the first block doesn't fade from a stale network.
    currentIndex = networkIndexFor (gain.getCurrentValue());
}

void NeuralGainStage::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());
    const auto numSamples = buffer.getNumSamples();
    const auto index = networkIndexFor (gain.getCurrentValue());

    if (index == currentIndex)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            networks[(size_t) currentIndex][(size_t) ch].process (buffer.getWritePointer (ch), numSamples);
        return;
    }

    // One block from both networks, the old one fading out; then the new one alone.
    jassert (numSamples <= fadeBuffer.getNumSamples());
    // Refers to fadeBuffer's memory, so no samples are allocated on the audio thread.
    juce::AudioBuffer<float> copy (fadeBuffer.getArrayOfWritePointers(), numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        // The dry input must be copied before the next line overwrites it.
        copy.copyFrom (ch, 0, buffer, ch, 0, numSamples);
        networks[(size_t) currentIndex][(size_t) ch].process (buffer.getWritePointer (ch), numSamples);
        networks[(size_t) index][(size_t) ch].process (copy.getWritePointer (ch), numSamples);
    }
    crossFadeInto (buffer, copy, numChannels);
    currentIndex = index;
}
