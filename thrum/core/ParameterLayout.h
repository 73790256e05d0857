#pragma once

#include <thrum/core/ParamUtils.h>

namespace ferrox
{
/** Moves the parameters of a list, in order, into a parameter-tree layout; the list is left empty. */
inline juce::AudioProcessorValueTreeState::ParameterLayout toParameterLayout (ParameterList params)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (auto& param : params)
        layout.add (std::move (param));
    return layout;
}
} // namespace ferrox
