#pragma once

#include "ConditionedLstmAmp.h"

/** "Vezuvoze Rude": a custom-built bass amp, played by the conditioned LSTM amp with its own two trainings. */
class BoutiqueBass : public ConditionedLstmAmp
{
public:
    explicit BoutiqueBass (juce::UndoManager* undoManager = nullptr);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BoutiqueBass)
};
