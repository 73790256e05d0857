#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <thrum/dsp/WDF.h>
#include <thrum/dsp/WDFDiodePairTable.h>
#include <thrum/dsp/WDFRtypeSolver.h>

#include <thrum/processors/common/CircuitNetlist.h>

#include "DiodeCircuitPair.h"
#include "DiodeTypes.h"

namespace ferrox::drive
{
/**
    Clipping stage of the Tube Screamer: a non-inverting op-amp stage whose
    feedback path holds the gain resistor, a small capacitor and an
    antiparallel diode pair (the root). One instance per channel.
*/
class TubeScreamerWDF
{
public:
    /** The editable component values, in display order; each setter writes both channels' circuits. */
    static netlist::CircuitQuantityList makeNetlist (std::array<TubeScreamerWDF, 2>& circuits);

    /**
        Op-amp network below the feedback node. Junction ports: 0 the up port
        (O to N, the feedback path), 1 the input branch (P to G), 2 the ground
        leg (N to G), 3 the output load (O to G). Nodes: P 1, N 2, O 3, X 4.
        Shared with the Yen Drive, whose op-amp stage has the same topology.
    */
    struct ImpedanceCalc : wdft::DerivedRtypeImpedance<ImpedanceCalc>
    {
        static constexpr wdft::RtypeNetwork<4, 4> network {
            { { { 3, 2 }, { 1, 0 }, { 2, 0 }, { 3, 0 } } },
            { 1, 2, 3, 4, 1.0e9, 100.0, -0.1 },
        };
    };

    static constexpr float minFeedbackResistance = 51000.0f;

    /** Gain control (0..1) to feedback resistance through an audio taper: 51 kOhm to 551 kOhm. */
    static float feedbackResistance (float gain)
    {
        return 500000.0f * (std::pow (10.0f, gain) - 1.0f) / 9.0f + minFeedbackResistance;
    }

    /** Saturation current of the "diode" choice. */
    static float diodeSaturationCurrent (int index) { return drive::diodeSaturationCurrent (index); }

    /** Gives the capacitive elements the sample rate, clears their states and sets 10 ms control ramps. */
    void prepare (float sampleRate)
    {
        Vin.prepare (sampleRate);
        RC4.prepare (sampleRate);
        RCfb.prepare (sampleRate);

        for (auto* smoother : { &gainSmooth, &diodesSmooth })
        {
            smoother->reset ((int) (0.01 * (double) sampleRate));
            smoother->setCurrentAndTargetValue (smoother->getTargetValue());
        }
    }

    /** Jumps to the controls without a ramp: gain taper t (0..1), diode count, saturation current. */
    void resetControls (float gainTaper, float nDiodes, float saturationCurrent)
    {
        gainSmooth.setCurrentAndTargetValue (gainTaper);
        diodesSmooth.setCurrentAndTargetValue (nDiodes);
        Is = saturationCurrent;
        setFeedbackResistance (500000.0f * gainTaper + minFeedbackResistance);
        setDiodeParameters (Is, nDiodes);
    }

    /** New control targets; a change starts a ramp, during which the circuit is updated every sample. */
    void setControls (float gainTaper, float nDiodes, float saturationCurrent)
    {
        gainSmooth.setTargetValue (gainTaper);
        diodesSmooth.setTargetValue (nDiodes);
        Is = saturationCurrent;
    }

    bool isSmoothing() const noexcept { return gainSmooth.isSmoothing() || diodesSmooth.isSmoothing(); }

    /**
        Runs a block in place. At rest the controls are applied once and the block runs
        through the circuit's linear map; while a control ramps, the elements are updated
        and the tree walked every sample.
    */
    void processBlock (float* samples, int numSamples) noexcept
    {
        if (! isSmoothing())
        {
            applyControlTargets();
            processAtRestThroughLinearMap (*this, samples, numSamples);
            return;
        }

        for (int n = 0; n < numSamples; ++n)
        {
            setFeedbackResistance (500000.0f * gainSmooth.getNextValue() + minFeedbackResistance);
            setDiodeParameters (Is, diodesSmooth.getNextValue());
            samples[n] = process (samples[n]);
        }
    }

    /** Feedback resistance, 51 kOhm plus the gain pot. */
    void setFeedbackResistance (float ohms) { RCfb.setResistance (ohms); }

    /** nDiodes diodes in series per direction, of saturation current Is. */
    void setDiodeParameters (float saturationCurrent, float nDiodes) { dp.setDiodeModel (saturationCurrent, 0.02585f, nDiodes); }

    inline float process (float x) noexcept
    {
        gatherToRoot (x);
        dp.reflected();
        return scatterFromRoot();
    }

    /** The controls at rest: the feedback resistance and the diode terms, set once for a block. */
    void applyControlTargets()
    {
        setFeedbackResistance (500000.0f * gainSmooth.getTargetValue() + minFeedbackResistance);
        setDiodeParameters (Is, diodesSmooth.getNextValue());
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

    /**
        What carries from one sample to the next: the three capacitors' waves, the input's
        last voltage and the wave the op-amp network sends up next.
    */
    static constexpr int numLinearStates = 5;

    void readLinearStates (float* states) const noexcept
    {
        states[0] = Vin.getState();
        states[1] = Vin.getLastVoltage();
        states[2] = RC4.getState();
        states[3] = RCfb.getState();
        states[4] = opAmp.getUpState();
    }

    void writeLinearStates (const float* states) noexcept
    {
        Vin.setState (states[0]);
        Vin.setLastVoltage (states[1]);
        RC4.setState (states[2]);
        RCfb.setState (states[3]);
        opAmp.setUpState (states[4]);
    }

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gainSmooth;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> diodesSmooth;
    float Is = 4.352e-9f;

    wdft::CapacitiveVoltageSourceT<float> Vin { 1.0e-6f }; // "C2"
    wdft::ResistorT<float> R5 { 10.0e3f }; // "R5"
    wdft::WDFParallelT<float, decltype (Vin), decltype (R5)> P1 { Vin, R5 };
    wdft::ResistorCapacitorSeriesT<float> RC4 { 4.7e3f, 47.0e-9f }; // "R4", "C3"
    wdft::ResistorT<float> RL { 1.0e6f };
    wdft::RtypeAdaptor<float, 0, ImpedanceCalc, decltype (P1), decltype (RC4), decltype (RL)> opAmp { P1, RC4, RL };
    wdft::ResistorCapacitorParallelT<float> RCfb { minFeedbackResistance, 51.0e-12f }; // "C4"
    wdft::WDFParallelT<float, decltype (RCfb), decltype (opAmp)> P2 { RCfb, opAmp };
    wdft::DiodePairT<float, decltype (P2), 1, ::OmegaProvider> dp { P2, 4.352e-9f, 0.04927010f, 1.0f };
    wdft::DiodePairTable dpTable; // the pair's solve at rest
};
} // namespace ferrox::drive
