#pragma once

#include "DiodeCircuitProcessor.h"
#include "DiodeRectifierWDF.h"

/** "Diode Rectifier": an RC low-pass loaded by a single diode, heard inverted.
 */
class DiodeRectifier final : public DiodeCircuitProcessor<ferrox::drive::DiodeRectifierWDF, -1>
{
public:
    explicit DiodeRectifier (juce::UndoManager* undoManager = nullptr);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DiodeRectifier)
};
