#pragma once

#include "NullProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace ferrox::test
{
/**
    A bare processor that owns a parameter tree built from a list of
    parameters, for code that looks its parameters up in a plug-in's tree.
*/
class ParameterHost : public NullProcessor
{
public:
    using Parameters = std::vector<std::unique_ptr<juce::RangedAudioParameter>>;

    explicit ParameterHost (Parameters params, juce::UndoManager* undoManager = nullptr)
        : NullProcessor ("ParameterHost"),
          vts (*this, undoManager, "Parameters", toLayout (std::move (params)))
    {
    }

    /** Sets a parameter by id to a plain (unnormalised) value, as the host would. */
    void setPlainValue (const juce::String& id, float plainValue)
    {
        auto* param = vts.getParameter (id);
        jassert (param != nullptr);
        param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
    }

    juce::AudioProcessorValueTreeState vts;

private:
    static juce::AudioProcessorValueTreeState::ParameterLayout toLayout (Parameters params)
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        for (auto& param : params)
            layout.add (std::move (param));
        return layout;
    }
};
} // namespace ferrox::test
