#pragma once

#include "ConditionedLstmAmp.h"

/** "Zuro Vova": a heavy bass distortion signal chain, played by the conditioned LSTM amp. */
class ZuroVova : public ConditionedLstmAmp
{
public:
    explicit ZuroVova (juce::UndoManager* undoManager = nullptr);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZuroVova)
};
