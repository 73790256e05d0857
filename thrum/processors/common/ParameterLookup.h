#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace ferrox::processors
{
/** A processor's parameter by id as its own type, looked up once after construction; its layout must hold it. */
template <typename ParamType>
ParamType* findParameter (juce::AudioProcessorValueTreeState& vts, const juce::String& id)
{
    auto* param = dynamic_cast<ParamType*> (vts.getParameter (id));
    jassert (param != nullptr);
    return param;
}
} // namespace ferrox::processors
