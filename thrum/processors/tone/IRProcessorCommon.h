#pragma once

#include <thrum/core/ParamUtils.h>

#include <juce_core/juce_core.h>

#include "ImpulseResponsePath.h"

#include <unordered_map>

namespace ferrox::tone
{
using EmbeddedIRMap = std::unordered_map<juce::String, EmbeddedIR>;

/** The layout of the impulse-response processors: "on_off", "ir" over the names (first by default), "gain" and "mix". */
ParameterList createIRProcessorLayout (const juce::StringArray& irNames);

/** The embedded file of each name, keyed by it: "Toy Mic" is embedded as "Toy_Mic_wav". */
EmbeddedIRMap findEmbeddedIRs (const juce::StringArray& irNames);
} // namespace ferrox::tone
