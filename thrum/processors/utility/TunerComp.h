#pragma once

#include "AnalyserComponent.h"
#include "TunerBackgroundTask.h"

/** The tuner's view: a needle over a +/-50 cent dial, with note, cents and frequency above it. */
class TunerComp : public AnalyserComponent
{
public:
    explicit TunerComp (TunerBackgroundTask& task);

    void paint (juce::Graphics& g) override;

    /** The needle colour for a deviation in cents: green up to 5, yellow up to 20, red beyond. */
    static juce::Colour getCentsColour (int cents, bool enabled);

private:
    TunerBackgroundTask& tunerTask;
};
