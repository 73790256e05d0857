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
            smoother->reset ((int) (0.02 * sampleRate));
            smoother->setCurrentAndTargetValue (smoother->getTargetValue());
        }

        Vbias.setVoltage (4.5f);
        Vvoice.setVoltage (4.5f);
        Vin.prepare ((float) sampleRate);
        RCgain.prepare ((float) sampleRate);
        Vvoice.prepare ((float) sampleRate);
    }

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
        Vvoice.setResistance (10000.0f * voiceAmount + 1000.0f);
        RCgain.setResistance (500000.0f * gainAmount);
    }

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
