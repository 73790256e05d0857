#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <thrum/dsp/WDF.h>

#include <thrum/processors/common/SmootherTarget.h>

#include "DiodeTypes.h"

namespace ferrox::drive
{
/**
    A resistive voltage source driving a capacitor in parallel with a diode
    element (the root): a first-order RC low-pass whose output the diodes
    clip. The cutoff sets the source resistance, the number of diodes in
    series scales the thermal voltage, the diode type sets the saturation
    current. One instance per channel; the diode clipper and the diode
    rectifier differ only in their root.
*/
template <template <typename, typename, int, typename> class DiodeRootType, typename OmegaProviderType>
class DiodeCircuitWDF
{
public:
    static constexpr float capacitance = 4.7e-8f;
    static constexpr float thermalVoltage = 0.02585f;
    static constexpr double rampSeconds = 0.01;

    /** Source resistance of a cutoff: R = 1 / (2 pi f C). */
    static float cutoffResistance (float cutoffHz) noexcept { return 1.0f / (juce::MathConstants<float>::twoPi * cutoffHz * capacitance); }

    /** Gives the capacitor the sample rate, clears it and sets 10 ms control ramps, with nothing ramping. */
    void prepare (float sampleRate)
    {
        C1.prepare (sampleRate);
        C1.reset();

        const auto rampLength = (int) std::floor (rampSeconds * (double) sampleRate);
        cutoffSmooth.reset (rampLength);
        cutoffSmooth.setCurrentAndTargetValue (cutoffSmooth.getTargetValue());
        nDiodesSmooth.reset (rampLength);
        nDiodesSmooth.setCurrentAndTargetValue (nDiodesSmooth.getTargetValue());
    }

    /**
        With force the controls jump: the cutoff and the number of diodes are
        applied at once, with this saturation current. Without force they
        become new targets (ramped from the next block on) and the saturation
        current waits for the next block that sets the diode terms.
    */
    void setParameters (float cutoffHz, float saturationCurrent, float nDiodes, bool force)
    {
        // The saturation current is taken under force too, so that prepare starts from the chosen diode type.
        pendingIs = saturationCurrent;

        if (! force)
        {
            ferrox::processors::setSmootherTarget (cutoffSmooth, cutoffHz);
            ferrox::processors::setSmootherTarget (nDiodesSmooth, nDiodes);
            return;
        }

        cutoffSmooth.setCurrentAndTargetValue (cutoffHz);
        nDiodesSmooth.setCurrentAndTargetValue (nDiodes);
        setCutoff (cutoffSmooth.getTargetValue());
        setDiodeParameters (nDiodesSmooth.getTargetValue());
    }

    /**
        Runs a block in place. The case is chosen once per block by which
        control ramps; while neither does, the source resistance and the diode
        terms (one logarithm) are set once for the block.
    */
    void processBlock (float* samples, int numSamples) noexcept
    {
        const auto cutoffRamps = cutoffSmooth.isSmoothing();
        const auto diodesRamp = nDiodesSmooth.isSmoothing();

        if (! cutoffRamps && ! diodesRamp)
        {
            setCutoff (cutoffSmooth.getTargetValue());
            setDiodeParameters (nDiodesSmooth.getTargetValue());
            for (int n = 0; n < numSamples; ++n)
                samples[n] = process (samples[n]);
        }
        else if (! cutoffRamps)
        {
            for (int n = 0; n < numSamples; ++n)
            {
                setDiodeParameters (nDiodesSmooth.getNextValue());
                samples[n] = process (samples[n]);
            }
        }
        else if (! diodesRamp)
        {
            // A new resistance recomputes the root's terms with the saturation current it already holds.
            for (int n = 0; n < numSamples; ++n)
            {
                setCutoff (cutoffSmooth.getNextValue());
                samples[n] = process (samples[n]);
            }
        }
        else
        {
            for (int n = 0; n < numSamples; ++n)
            {
                setCutoff (cutoffSmooth.getNextValue());
                setDiodeParameters (nDiodesSmooth.getNextValue());
                samples[n] = process (samples[n]);
            }
        }
    }

    /** One sample: the capacitor voltage for a source voltage x. */
    inline float process (float x) noexcept
    {
        Vs.setVoltage (x);
        root.incident (P1.reflected());
        P1.incident (root.reflected());
        return wdft::voltage (C1);
    }

    wdft::ResistiveVoltageSourceT<float> Vs { 4700.0f };
    wdft::CapacitorT<float> C1 { capacitance };
    wdft::WDFParallelT<float, decltype (C1), decltype (Vs)> P1 { C1, Vs };
    DiodeRootType<float, decltype (P1), 1, OmegaProviderType> root { P1, 2.52e-9f, thermalVoltage, 1.0f };

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> cutoffSmooth;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> nDiodesSmooth;
    float pendingIs = 0.0f;

private:
    void setCutoff (float cutoffHz) { Vs.setResistance (cutoffResistance (cutoffHz)); }

    void setDiodeParameters (float nDiodes) { root.setDiodeModel (pendingIs, thermalVoltage, nDiodes); }
};
} // namespace ferrox::drive
