// Thrum's own state inside the state JUCE's VST3 hosting keeps of it: read
// out, and written back with another graph.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace ferrox::test
{
/**
    The hosted instance's state with its graph replaced. A hosted VST3 state is
    JUCE's "VST3PluginState" element whose "IComponent" text is the base64 of
    the plug-in's own bytes ("VC2!" container) followed by the wrapper's
    private trailer; only the container is rewritten, the trailer is kept.
*/
inline juce::MemoryBlock withGraph (const juce::MemoryBlock& hostedState, const juce::String& procChainText)
{
    auto outer = juce::AudioProcessor::getXmlFromBinary (hostedState.getData(), (int) hostedState.getSize());
    if (outer == nullptr)
        return {};
    auto* component = outer->getChildByName ("IComponent");
    if (component == nullptr)
        return {};

    juce::MemoryBlock stream;
    if (! stream.fromBase64Encoding (component->getAllSubText()) || stream.getSize() < 9)
        return {};

    const auto textSize = (size_t) stream.getBitRange (32, 32);
    const auto containerSize = 8 + textSize + 1;
    if (stream.getSize() < containerSize)
        return {};

    auto state = juce::AudioProcessor::getXmlFromBinary (stream.getData(), (int) containerSize);
    if (state == nullptr)
        return {};
    if (auto* old = state->getChildByName ("proc_chain"))
        state->removeChildElement (old, true);
    state->addChildElement (juce::parseXML (procChainText).release());

    juce::MemoryBlock newStream;
    juce::AudioProcessor::copyXmlToBinary (*state, newStream);
    newStream.append (static_cast<const char*> (stream.getData()) + containerSize, stream.getSize() - containerSize);

    component->deleteAllTextElements();
    component->addTextElement (newStream.toBase64Encoding());

    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*outer, result);
    return result;
}

/** Thrum's own state (its "state" element) inside the state the host keeps. */
inline std::unique_ptr<juce::XmlElement> thrumStateOf (const juce::MemoryBlock& hostedState)
{
    const auto outer = juce::AudioProcessor::getXmlFromBinary (hostedState.getData(), (int) hostedState.getSize());
    if (outer == nullptr || outer->getChildByName ("IComponent") == nullptr)
        return nullptr;

    juce::MemoryBlock stream;
    if (! stream.fromBase64Encoding (outer->getChildByName ("IComponent")->getAllSubText()))
        return nullptr;
    return juce::AudioProcessor::getXmlFromBinary (stream.getData(), (int) stream.getSize());
}
} // namespace ferrox::test
