#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <thrum/core/SmoothedBufferValue.h>
#include <thrum/dsp/WDF.h>
#include <thrum/dsp/WDFDiodePairTable.h>
#include <thrum/processors/common/FirstOrderHighPass.h>

#include <array>
#include <atomic>
#include <vector>

/**
    The gain circuit of the Vavezud overdrive, one wave-digital tree per
    channel and branch. The input splits three ways: a pre-amplifier network
    that feeds the op-amp gain stage and gives a first feed-forward current,
    the op-amp stage (a biquad) with a diode-pair clipper giving the clipped
    current, and a second feed-forward network around the gain pot. A summing
    stage turns the three currents back into a voltage.

    The trees' elements are public so that the netlist setters (and tests)
    reach them by their schematic names.
*/
namespace ferrox::drive::gain_stage
{
/** Nominal total resistance of the gain potentiometer. */
constexpr float gainPotOhms = 100000.0f;

/**
    Runs numSamples samples of a stage whose element follows a smoother: the
    element is set once for the block while the smoother holds still, and
    before every sample while it ramps.
*/
template <typename Smoother, typename SetElement, typename ProcessSample>
void runWithSmoothedElement (const Smoother& smoother, int numSamples, SetElement&& setElement, ProcessSample&& processSample) noexcept
{
    const auto* values = smoother.getBuffer();
    const auto ramping = smoother.isRamping();
    if (! ramping && numSamples > 0)
        setElement (values[0]);
    for (int n = 0; n < numSamples; ++n)
    {
        if (ramping)
            setElement (values[n]);
        processSample (n);
    }
}

/** The pre-amplifier network: its output is the voltage across PA1, its feed-forward current the one through R19. */
struct PreAmpWDF
{
    PreAmpWDF();

    /** Gives the capacitors the rate, clears them and the source voltages, and sets the gain ramp (0.05 s). */
    void prepare (float sampleRate, int maximumBlockSize);

    /** Sets the gain pot's part of this branch (Rpre = 100 kOhm x g) for the block, per sample while it ramps. */
    void process (float* samples, float* feedForward, int numSamples, const std::atomic<float>& gain) noexcept;

    inline float step (float x) noexcept
    {
        Vs.setVoltage (x);
        Vs.incident (inverter.reflected());
        inverter.incident (Vs.reflected());
        return wdft::voltage (PA1);
    }

    wdft::ResistorT<float> R6 { 10.0e3f };
    wdft::CapacitorT<float> C5 { 68.0e-9f };
    wdft::WDFParallelT<float, decltype (R6), decltype (C5)> R6C5 { R6, C5 };
    wdft::ResistiveVoltageSourceT<float> Rpre { 0.5f * gainPotOhms };
    wdft::WDFSeriesT<float, decltype (R6C5), decltype (Rpre)> PA1 { R6C5, Rpre };

    wdft::ResistiveVoltageSourceT<float> R19 { 15.0e3f };
    wdft::CapacitorT<float> C16 { 1.0e-6f };
    wdft::WDFParallelT<float, decltype (R19), decltype (C16)> R19C16 { R19, C16 };
    wdft::ResistorT<float> R7 { 1.5e3f };
    wdft::WDFSeriesT<float, decltype (R19C16), decltype (R7)> PB1 { R19C16, R7 };

    wdft::WDFParallelT<float, decltype (PA1), decltype (PB1)> PA2 { PA1, PB1 };
    wdft::CapacitorT<float> C3 { 100.0e-9f };
    wdft::WDFSeriesT<float, decltype (PA2), decltype (C3)> PA3 { PA2, C3 };
    wdft::PolarityInverterT<float, decltype (PA3)> inverter { PA3 };
    wdft::IdealVoltageSourceT<float, decltype (inverter)> Vs { inverter };

    SmoothedBufferValue<float, juce::ValueSmoothingTypes::Linear> gainSmoother;
};

/**
    The op-amp gain stage as a biquad: the feedback network R11, R12, C7, C8
    around the gain resistance Rg = (1 - g) x 100 kOhm + R10, which ramps
    multiplicatively. Coefficients are shared by both channels.
*/
struct AmpStage
{
    AmpStage();

    void prepare (float sampleRate, int maximumBlockSize);
    void process (juce::AudioBuffer<float>& buffer, const std::atomic<float>& gain) noexcept;

    /** Numerator and denominator of the analogue prototype, highest power first: {A2, B1, B0} over {A2, f, e}. */
    struct Prototype
    {
        double numerator[3];
        double denominator[3];
    };
    [[nodiscard]] Prototype prototype (float Rg) const noexcept;

    /** Recomputes the biquad for a gain resistance (bilinear, warped at the resonance when it is complex). */
    void calcCoefficients (float Rg) noexcept;

    float R10 = 2.0e3f, R11 = 15.0e3f, R12 = 422.0e3f, C7 = 82.0e-9f, C8 = 390.0e-12f;
    float fs = 44100.0f;
    float a1 = 0.0f, a2 = 0.0f, b0 = 1.0f, b1 = 0.0f, b2 = 0.0f;
    std::vector<std::array<float, 2>> state;
    SmoothedBufferValue<float, juce::ValueSmoothingTypes::Multiplicative> RgSmoother;
};

/** The diode-pair clipper after the op-amp stage; its output is the current through C10. */
struct DiodeClipperWDF
{
    void prepare (float sampleRate);

    inline float step (float x) noexcept
    {
        Vin.setVoltage (x);
        dp.incident (CP.reflected());
        CP.incident (dp.reflected());
        return wdft::current (C10);
    }

    /** Runs a block in place, each input first limited to +-limit: the same walk, the diode pair solved from its table. */
    void processBlock (float* samples, int numSamples, float limit) noexcept
    {
        dpTable.follow (dp);
        for (int n = 0; n < numSamples; ++n)
        {
            Vin.setVoltage (juce::jlimit (-limit, limit, samples[n]));
            dp.incident (CP.reflected());
            CP.incident (dpTable.reflect (dp));
            samples[n] = wdft::current (C10);
        }
    }

    wdft::ResistiveVoltageSourceT<float> Vin { 1.0e-9f };
    wdft::PolarityInverterT<float, decltype (Vin)> inverter { Vin };
    wdft::CapacitorT<float> C9 { 1.0e-6f };
    wdft::WDFSeriesT<float, decltype (inverter), decltype (C9)> CS1 { inverter, C9 };
    wdft::ResistorT<float> R13 { 1.0e3f };
    wdft::WDFSeriesT<float, decltype (CS1), decltype (R13)> CS2 { CS1, R13 };
    wdft::CapacitorT<float> C10 { 1.0e-6f };
    wdft::ResistiveVoltageSourceT<float> R16 { 47.0e3f };
    wdft::WDFSeriesT<float, decltype (C10), decltype (R16)> CS3 { C10, R16 };
    wdft::WDFParallelT<float, decltype (CS2), decltype (CS3)> CP { CS2, CS3 };
    wdft::DiodePairT<float, decltype (CP), 1, ::OmegaProvider> dp { CP, 1.5e-5f, 0.02585f, 1.0f };
    wdft::DiodePairTable dpTable;
};

/** The second feed-forward network, driven by the unclipped input; its output is the current through R16. */
struct FeedForward2WDF
{
    FeedForward2WDF();

    /** Gives the RC elements the rate, clears them, and sets the gain ramp (0.05 s). */
    void prepare (float sampleRate, int maximumBlockSize);

    /** Moves the pot's wiper (Ra = 100 kOhm x g, Rb the rest, both at least 1 Ohm) for the block, per sample while it ramps. */
    void process (float* samples, int numSamples, const std::atomic<float>& gain) noexcept;

    inline float step (float x) noexcept
    {
        Vs.setVoltage (x);
        Vs.incident (inverter.reflected());
        inverter.incident (Vs.reflected());
        return wdft::current (R16);
    }

    void setPot (float wiperOhms);

    wdft::ResistorCapacitorSeriesT<float> R18C12 { 12.0e3f, 27.0e-9f };
    wdft::ResistorT<float> R27k { 27.0e3f };
    wdft::WDFParallelT<float, decltype (R18C12), decltype (R27k)> FP { R18C12, R27k };
    wdft::ResistorCapacitorSeriesT<float> R15C11 { 22.0e3f, 2.2e-9f };
    wdft::ResistorT<float> R16 { 47.0e3f };
    wdft::WDFSeriesT<float, decltype (R15C11), decltype (R16)> FS { R15C11, R16 };
    wdft::WDFParallelT<float, decltype (FS), decltype (FP)> F1 { FS, FP };
    wdft::ResistorT<float> Rb { 0.5f * gainPotOhms };
    wdft::WDFParallelT<float, decltype (F1), decltype (Rb)> F1b { F1, Rb };
    wdft::ResistorT<float> Ra { 0.5f * gainPotOhms };
    wdft::WDFSeriesT<float, decltype (F1b), decltype (Ra)> F2 { F1b, Ra };
    wdft::ResistorCapacitorSeriesT<float> R9C6 { 1.0e3f, 390.0e-9f };
    wdft::WDFParallelT<float, decltype (F2), decltype (R9C6)> F3 { F2, R9C6 };
    wdft::ResistorT<float> R8 { 1.5e3f };
    wdft::WDFParallelT<float, decltype (F3), decltype (R8)> F4 { F3, R8 };
    wdft::ResistiveVoltageSourceT<float> Vb { 1.0e-9f };
    wdft::WDFSeriesT<float, decltype (F4), decltype (Vb)> F5 { F4, Vb };
    wdft::ResistorCapacitorParallelT<float> R5C4 { 5.1e3f, 68.0e-9f };
    wdft::WDFSeriesT<float, decltype (R5C4), decltype (F5)> F6 { R5C4, F5 };
    wdft::PolarityInverterT<float, decltype (F6)> inverter { F6 };
    wdft::IdealVoltageSourceT<float, decltype (inverter)> Vs { inverter };

    SmoothedBufferValue<float, juce::ValueSmoothingTypes::Linear> gainSmoother;
};

/** Turns the summed branch currents into the output voltage: R20 in parallel with C13. */
struct SummingStage
{
    void prepare (float sampleRate);
    void calcCoefficients() noexcept;
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    float R20 = 392.0e3f, C13 = 820.0e-12f;
    float fs = 44100.0f;
    processors::FirstOrderHighPass filter; // any first-order section: here the low-pass R20 || C13
};

/** The whole traditional gain stage of one processor (two channels). */
class GainStageCircuit
{
public:
    /** Limits of the op-amp stage's swing before the clipper. */
    static constexpr float ampClip = 4.5f;
    /** The summing op-amp's asymmetric output swing. */
    static constexpr float outputLow = -13.1f, outputHigh = 11.7f;

    GainStageCircuit();

    void prepare (float sampleRate, int maximumBlockSize);

    /** Runs a block of one or two channels in place; g is the gain control (0..1) for this block. */
    void process (juce::AudioBuffer<float>& buffer, float g) noexcept;

    std::array<PreAmpWDF, 2> preAmps;
    AmpStage ampStage;
    std::array<DiodeClipperWDF, 2> clippers;
    std::array<FeedForward2WDF, 2> feedForwards;
    SummingStage summing;

private:
    /** The gain the three smoothers read; prepare jumps them to it, so a new rate does not ramp from zero. */
    std::atomic<float> gain { 0.5f };
    juce::AudioBuffer<float> feedForward1, feedForward2;
};
} // namespace ferrox::drive::gain_stage
