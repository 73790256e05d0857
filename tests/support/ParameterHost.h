#pragma once

#include <thrum/core/ParameterLayout.h>
#include <thrum/graph/JuceProcWrapper.h>

namespace ferrox::test
{
/**
    A bare processor that owns a parameter tree built from a list of
    parameters, for code that looks its parameters up in a plug-in's tree.
*/
class ParameterHost : public JuceProcWrapper
{
public:
    explicit ParameterHost (ParameterList params, juce::UndoManager* undoManager = nullptr)
        : JuceProcWrapper ("ParameterHost"),
          vts (*this, undoManager, "Parameters", toParameterLayout (std::move (params)))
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
};
} // namespace ferrox::test
