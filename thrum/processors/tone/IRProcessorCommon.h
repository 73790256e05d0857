#pragma once

#include <thrum/core/ParamUtils.h>

#include <juce_core/juce_core.h>

#include <unordered_map>

namespace ferrox::tone
{
/** An audio file embedded in the plug-in. */
struct EmbeddedIR
{
    const void* data = nullptr;
    size_t numBytes = 0;
};

using EmbeddedIRMap = std::unordered_map<juce::String, EmbeddedIR>;

/** The layout of the impulse-response processors: "on_off", "ir" over the names (first by default), "gain" and "mix". */
ParameterList createIRProcessorLayout (const juce::StringArray& irNames);

/** The embedded file of each name, keyed by it: "Toy Mic" is embedded as "Toy_Mic_wav". */
EmbeddedIRMap findEmbeddedIRs (const juce::StringArray& irNames);
} // namespace ferrox::tone
