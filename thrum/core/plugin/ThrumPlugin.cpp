/*
 * Passes audio through in place, since the host hands over input and output in one shared buffer,
 * and saves a state with no settings in it.
 */
#include "ThrumPlugin.h"

Thrum::Thrum()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

Thrum::~Thrum() = default;

bool Thrum::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    // Each side is tested on its own, so mono in with stereo out is accepted too.
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;
    return in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo();
}

void Thrum::prepareToPlay (double, int) {}

void Thrum::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    // Output channels without an input may hold leftover data; with one input and two outputs,
    // only channel 1 is cleared.
    for (auto ch = getTotalNumInputChannels(); ch < getTotalNumOutputChannels(); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());
}

void Thrum::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement state ("state");
    copyXmlToBinary (state, destData);
}

void Thrum::setStateInformation (const void* data, int sizeInBytes)
{
    juce::ignoreUnused (getXmlFromBinary (data, sizeInBytes));
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The caller takes ownership and deletes the processor.
    return new Thrum();
}
