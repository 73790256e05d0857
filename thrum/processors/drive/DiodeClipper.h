#pragma once

#include "DiodeCircuitProcessor.h"
#include "DiodeClipperWDF.h"

/** "Diode Clipper": an RC low-pass loaded by an antiparallel diode pair, so both half-waves clip. */
class DiodeClipper final : public DiodeCircuitProcessor<ferrox::drive::DiodeClipperWDF, 1>
{
public:
    explicit DiodeClipper (juce::UndoManager* undoManager = nullptr);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DiodeClipper)
};
