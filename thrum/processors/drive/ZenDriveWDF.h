#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "TubeScreamerWDF.h"

#include <thrum/processors/common/CircuitNetlist.h>

namespace ferrox::drive
{
/**
    Yen Drive: one op-amp stage, input and inverting leg both referred to
    4.5 V, the feedback path holding the gain control in parallel with a small
    capacitor and an antiparallel diode pair (the root). The voice and gain
    amounts are smoothed here, so the processor hands over targets only.
*/
class ZenDriveWDF
{
public:
    /** The editable component values, in display order; each setter writes both channels' circuits. */
    static netlist::CircuitQuantityList makeNetlist (std::array<ZenDriveWDF, 2>& circuits);

    void prepare (double sampleRate)
    {
        for (auto* smoother : { &voiceSmooth, &gainSmooth })
        {
            smoother->reset ((int) (rampSeconds * sampleRate));
            smoother->setCurrentAndTargetValue (smoother->getTargetValue());
        }

        Vbias.setVoltage ((float) biasVoltage);
        Vvoice.setVoltage ((float) biasVoltage);
        Vin.prepare ((float) sampleRate);
        RCgain.prepare ((float) sampleRate);
        Vvoice.prepare ((float) sampleRate);
    }

    /**
        Puts the capacitors at the charge the bias gives them on silence, for
        the controls' targets, so the circuit starts at rest instead of
        charging from empty (call it after prepare and setParameters). The
        only DC path runs from the bias through R4 and the op-amp's input
        resistance into the gain network; the op-amp holds its output at
        A / (A + 1) of its non-inverting input. From empty the input capacitor
        charges through R4 in R4 C3, 0.22 s: settling it by running the
        circuit would take seconds, and in single precision its last
        millivolts would never arrive (the per-sample change falls below the
        state's resolution, sooner the higher the rate).
    */
    void presetOperatingPoint (const netlist::CircuitQuantityList& values) noexcept;

    /**
        The slowest time constant, in seconds, of what the warm-up settles
        after presetOperatingPoint: the voice leg's capacitor, charged through
        the voice resistance and the op-amp's output resistance seen through
        the gain network, R_gain / (A + 1).
    */
    double slowestTimeConstant (const netlist::CircuitQuantityList& values) const noexcept;

    /** The supply's mid-point that biases the op-amp, volts. */
    static constexpr double biasVoltage = 4.5;

    /** Ramp time of the voice and gain controls. */
    static constexpr double rampSeconds = 0.02;

    /** New targets: voiceAmount = 1 - voice, gainAmount = the tapered gain (floored at 0.001). */
    void setParameters (float voiceAmount, float gainAmount)
    {
        voiceSmooth.setTargetValue (voiceAmount);
        gainSmooth.setTargetValue (std::max (0.001f, gainAmount));
    }

    /** The gain control's taper: (10^gain - 1) / 9. */
    static float gainAmount (float gain) { return (std::pow (10.0f, gain) - 1.0f) / 9.0f; }

    bool isSmoothing() const noexcept { return voiceSmooth.isSmoothing() || gainSmooth.isSmoothing(); }

    void updateElements (float voiceAmount, float gainAmount)
    {
        Vvoice.setResistance (voiceResistance (voiceAmount));
        RCgain.setResistance (gainResistance (gainAmount));
    }

    static float voiceResistance (float voiceAmount) noexcept { return 10000.0f * voiceAmount + 1000.0f; }
    static float gainResistance (float gainAmount) noexcept { return 500000.0f * gainAmount; }

    /**
        Runs a block in place, updating the elements per sample only while a control ramps;
        at rest the diode pair is solved from its table.
    */
    void processBlock (float* samples, int numSamples) noexcept
    {
        if (! isSmoothing())
        {
            applyControlTargets();
            dpTable.follow (dp);
            for (int n = 0; n < numSamples; ++n)
            {
                gatherToRoot (samples[n]);
                dpTable.reflect (dp);
                samples[n] = scatterFromRoot();
            }
            return;
        }

        for (int n = 0; n < numSamples; ++n)
        {
            updateElements (voiceSmooth.getNextValue(), gainSmooth.getNextValue());
            samples[n] = process (samples[n]);
        }
    }

    /** The controls at rest: the elements set once for a block. */
    void applyControlTargets() { updateElements (voiceSmooth.getTargetValue(), gainSmooth.getNextValue()); }

    inline float process (float x) noexcept
    {
        gatherToRoot (x);
        dp.reflected();
        return scatterFromRoot();
    }

    /** The first half of a sample: the input in, the waves gathered up to the diode pair. */
    inline void gatherToRoot (float x) noexcept
    {
        Vin.setVoltage (x);
        dp.incident (P2.reflected());
    }

    /** The second half, once the diode pair has reflected: its wave sent down, the output voltage read. */
    inline float scatterFromRoot() noexcept
    {
        P2.incident (dp.wdf.b);
        return wdft::voltage (RL);
    }


    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> voiceSmooth;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gainSmooth;

    wdft::CapacitiveVoltageSourceT<float> Vin { 470.0e-9f }; // "C3"
    wdft::ResistiveVoltageSourceT<float> Vbias { 470.0e3f }; // "R4"
    wdft::WDFParallelT<float, decltype (Vin), decltype (Vbias)> P1 { Vin, Vbias };
    wdft::ResistiveCapacitiveVoltageSourceT<float> Vvoice { 11.0e3f, 100.0e-9f }; // "C5"
    wdft::ResistorT<float> RL { 1.0e6f };
    wdft::RtypeAdaptor<float, 0, TubeScreamerWDF::ImpedanceCalc, decltype (P1), decltype (Vvoice), decltype (RL)> opAmp { P1, Vvoice, RL };
    wdft::ResistorCapacitorParallelT<float> RCgain { 500.0e3f, 100.0e-12f }; // "C4"
    wdft::WDFParallelT<float, decltype (RCgain), decltype (opAmp)> P2 { RCgain, opAmp };
    wdft::DiodePairT<float, decltype (P2), 1, ::OmegaProvider> dp { P2, 5.2414362e-10f, 0.07877217f, 1.0f };
    wdft::DiodePairTable dpTable; // the pair's solve at rest
};
} // namespace ferrox::drive
