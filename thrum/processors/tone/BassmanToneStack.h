#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <thrum/dsp/DeferredImpedanceScope.h>
#include <thrum/dsp/WDF.h>
#include <thrum/dsp/WDFRtypeSolver.h>

namespace ferrox::tone {
/**
    The three-knob tone stack of a classic tweed bass amplifier as a
    wave-digital circuit. Its bridge of four nodes has no series-parallel
    decomposition, so the six branches meet in one R-type junction at the
    root of the tree:

        port 0  input source + lower mid-pot part   C -> A
        port 1  bass pot + upper mid-pot part        D -> A
        port 2  C1 + treble pot                      C -> D
        port 3  C2                                   B -> D
        port 4  R4                                   B -> C
        port 5  C3                                   A -> B

    (each port from its - node to its + node). The root scatters the waves
    its ports reflected in the previous sample, so the output lags the input
    by one sample.

    The knobs move the pot resistances through short linear ramps; while one
    runs, the junction is recomputed every sample.
*/
class BassmanToneStack
{
public:
    /**
        The bridge in loop form (three independent loops of the six ports,
        each port from its - node to its + node): only a 3 x 3 inverse per
        update, cheap enough for every sample of a knob ramp.
    */
    struct ImpedanceCalc : wdft::DerivedRtypeImpedance<ImpedanceCalc>
    {
        static constexpr wdft::LoopRtypeNetwork<3, 6> network { { {
            { 1, -1, -1, 0, 0, 0 }, // C-A equals D-A plus C-D
            { 0, 0, 1, -1, 1, 0 }, // C-D plus B-C equals B-D
            { 0, 1, 0, 1, 0, 1 }, // D-A, B-D and A-B close the loop
        } } };
    };

    static constexpr float treblePotResistance = 250000.0f;
    static constexpr float bassPotResistance = 1000000.0f;
    static constexpr float midPotResistance = 96000.0f;
    static constexpr double rampSeconds = 0.005;

    /** Pot positions in 0..1: the share of each pot that its "_2" part (or the bass pot) takes. */
    struct Positions
    {
        float treble, bass, mid;
    };

    /**
        The knob laws. Each keeps its pot part away from the end where a
        series adaptor would be left with no resistance at all.
    */
    static Positions mapKnobs (float treble, float bass, float mid) noexcept
    {
        return { std::pow (treble, 0.25f) * 0.99999f + 0.00001f, 1.0f - (std::pow (bass, 0.25f) * 0.999f + 0.001f), 1.0f - (mid * 0.999f + 0.001f) };
    }

    /** Takes the rate, clears the capacitors and jumps the pots to their positions without a ramp. */
    void prepare (float sampleRate, Positions positions)
    {
        for (auto* capacitor : { &C1, &C2, &C3 })
            capacitor->prepare (sampleRate);

        const auto rampSamples = (int) std::floor (rampSeconds * (double) sampleRate);
        for (auto* smoother : { &trebleSmooth, &bassSmooth, &midSmooth })
            smoother->reset (rampSamples);

        trebleSmooth.setCurrentAndTargetValue (positions.treble);
        bassSmooth.setCurrentAndTargetValue (positions.bass);
        midSmooth.setCurrentAndTargetValue (positions.mid);
        setParams();
    }

    /** New pot targets; a target equal to the present one starts no ramp. */
    void setTargets (Positions positions) noexcept
    {
        trebleSmooth.setTargetValue (positions.treble);
        bassSmooth.setTargetValue (positions.bass);
        midSmooth.setTargetValue (positions.mid);
    }

    [[nodiscard]] bool isRamping() const noexcept { return trebleSmooth.isSmoothing() || bassSmooth.isSmoothing() || midSmooth.isSmoothing(); }

    /** Moves each ramp one sample and applies the pots; the junction is recomputed once, changed or not. */
    void setParams() noexcept
    {
        const wdft::DeferredImpedanceScope scope { { &inputSeries, &bassMidSeries, &trebleSeries }, trebleBranch };

        const auto t = trebleSmooth.getNextValue();
        R_treble_2.setResistance (treblePotResistance * t);
        R_treble_1.setResistance (treblePotResistance * (1.0f - t));

        R_bass.setResistance (bassPotResistance * bassSmooth.getNextValue());

        const auto m = midSmooth.getNextValue();
        R_mid_2.setResistance (midPotResistance * m);
        R_mid_1.setResistance (midPotResistance * (1.0f - m));
    }

    /**
        One sample. The output is the treble wiper's voltage to ground, the
        source's reference terminal, taken along ground -> R_mid_2 -> A ->
        bass leg -> D -> R_treble_2 -> wiper. Each of the three voltages reads
        as its ground-side end minus its wiper-side end: the bass leg (port 1,
        D to A) reads A minus D; R_mid_2, a child of port 0 (C to A), carries
        that port's current reversed and reads ground minus A; R_treble_2, a
        grandchild of port 2 (C to D), carries it reversed twice and reads D
        minus the wiper. The wiper's voltage is minus their sum.
    */
    inline float processSample (float x) noexcept
    {
        Vin.setVoltage (x);
        root.compute();
        return -(wdft::voltage (R_mid_2) + wdft::voltage (bassMidSeries) + wdft::voltage (R_treble_2));
    }

    wdft::CapacitorT<float> C1 { 250.0e-12f };
    wdft::CapacitorT<float> C2 { 20.0e-9f };
    wdft::CapacitorT<float> C3 { 20.0e-9f };
    wdft::ResistorT<float> R4 { 56.0e3f };

    // Placeholders until the first prepare sets the pots.
    wdft::ResistorT<float> R_treble_1 { 1.0f };
    wdft::ResistorT<float> R_treble_2 { 1.0f };
    wdft::ResistorT<float> R_bass { 1.0f };
    wdft::ResistorT<float> R_mid_1 { 1.0f };
    wdft::ResistorT<float> R_mid_2 { 1.0f };

    wdft::ResistiveVoltageSourceT<float> Vin { 1.0f };

    wdft::WDFSeriesT<float, decltype (Vin), decltype (R_mid_2)> inputSeries { Vin, R_mid_2 };
    wdft::WDFSeriesT<float, decltype (R_bass), decltype (R_mid_1)> bassMidSeries { R_bass, R_mid_1 };
    wdft::WDFSeriesT<float, decltype (R_treble_1), decltype (R_treble_2)> trebleSeries { R_treble_1, R_treble_2 };
    wdft::WDFSeriesT<float, decltype (C1), decltype (trebleSeries)> trebleBranch { C1, trebleSeries };

    wdft::RootRtypeAdaptor<float, ImpedanceCalc, decltype (inputSeries), decltype (bassMidSeries), decltype (trebleBranch), decltype (C2), decltype (R4), decltype (C3)>
        root { inputSeries, bassMidSeries, trebleBranch, C2, R4, C3 };

private:
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> trebleSmooth, bassSmooth, midSmooth;
};
} // namespace ferrox::tone
