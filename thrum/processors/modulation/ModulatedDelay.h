#pragma once

#include <thrum/dsp/BBDDelayWrapper.h>
#include <thrum/dsp/TPTStateVariableFilter.h>
#include <thrum/dsp/SineOscillator.h>
#include <thrum/graph/BaseProcessor.h>

#include <thrum/dsp/FastExponential.h>

#include "ModulationPorts.h"

#include <array>
#include <cstdint>
#include <utility>

namespace ferrox::modulation
{
/** The two kinds of line of the chorus and the flanger, as the "delay_type" choice lists them. */
enum class DelayType
{
    Clean = 0,
    LoFi = 1,
};

/**
    Where a fifth-order Lagrange read lands for up to four delays at once,
    one per lane: the whole-sample offset into the line and the six weights.
    The delay (in samples) is clamped to 0 ... maximum (anything that is not
    a number reads as 0) and, from two samples up, two whole samples move
    into the fraction, so that it sits in the middle of the window.
*/
struct LagrangeWindows
{
    alignas (16) float weights[6][4];
    alignas (16) std::int32_t offsets[4];

    inline void set (FloatLanes delaySamples, float maximum) noexcept
    {
        // max (d, 0) gives 0 for a NaN, min then caps it.
        const FloatLanes d = _mm_min_ps (_mm_max_ps (delaySamples, _mm_setzero_ps()), _mm_set1_ps (maximum));
        auto whole = _mm_cvttps_epi32 (d); // d >= 0: truncation is floor
        const auto shift = _mm_and_si128 (_mm_cmpgt_epi32 (whole, _mm_set1_epi32 (1)), _mm_set1_epi32 (2));
        whole = _mm_sub_epi32 (whole, shift);
        const FloatLanes f = d - FloatLanes (_mm_cvtepi32_ps (whole));
        _mm_store_si128 (reinterpret_cast<__m128i*> (offsets), whole);

        const auto d1 = f - FloatLanes (1.0f);
        const auto d2 = f - FloatLanes (2.0f);
        const auto d3 = f - FloatLanes (3.0f);
        const auto d4 = f - FloatLanes (4.0f);
        const auto d5 = f - FloatLanes (5.0f);
        const auto d45 = d4 * d5;
        const auto d23 = d2 * d3;
        const auto f1 = f * d1;
        (-d1 * d23 * d45 * FloatLanes (1.0f / 120.0f)).store_aligned (weights[0]);
        (f * d23 * d45 * FloatLanes (1.0f / 24.0f)).store_aligned (weights[1]);
        (-f1 * d3 * d45 * FloatLanes (1.0f / 12.0f)).store_aligned (weights[2]);
        (f1 * d2 * d45 * FloatLanes (1.0f / 12.0f)).store_aligned (weights[3]);
        (-f1 * d23 * d5 * FloatLanes (1.0f / 24.0f)).store_aligned (weights[4]);
        (f1 * d23 * d4 * FloatLanes (1.0f / 120.0f)).store_aligned (weights[5]);
    }
};

/**
    One modulated delay voice of one channel, in both kinds at once: a clean
    fifth-order Lagrange line followed by a 10 kHz low-pass, and a 1024-stage
    bucket-brigade line. Both are always prepared, so a switch of kind only
    needs clear().

    The clean line is a ring written backwards with every sample stored
    twice (at i and i + totalSize) and two zeros behind, so that a window of
    six samples behind any delay is one contiguous run.
*/
class ModulatedDelayVoice
{
public:
    static constexpr int maximumDelaySamples = 262144;
    static constexpr int totalSize = maximumDelaySamples + 1;

    /** Prepares both kinds for one channel; allocates. */
    void prepare (double sampleRate, int samplesPerBlock);

    /** Silences both kinds completely, without allocating. */
    void clear() noexcept;

    /** The per-block coefficients of the kind in use. */
    void updateCoefficients (DelayType type) noexcept;

    /** Delays u by delaySamples (clamped to the clean line's length) and returns the line's output. */
    inline float process (DelayType type, float u, float delaySamples) noexcept
    {
        if (type == DelayType::Clean)
        {
            LagrangeWindows windows;
            windows.set (FloatLanes (delaySamples), (float) maximumDelaySamples);
            return processClean (u, windows, 0);
        }
        return processLoFi (u, delaySamples);
    }

    /** The clean line at the window of one lane: pushes u, reads, low-passes. */
    inline float processClean (float u, const LagrangeWindows& windows, int lane) noexcept
    {
        auto* data = ring.data();
        data[position] = u;
        data[position + totalSize] = u;
        const auto* x = data + position + windows.offsets[lane];
        const auto read = x[0] * windows.weights[0][lane] + x[1] * windows.weights[1][lane] + x[2] * windows.weights[2][lane]
                          + x[3] * windows.weights[3][lane] + x[4] * windows.weights[4][lane] + x[5] * windows.weights[5][lane];
        position = position == 0 ? totalSize - 1 : position - 1;
        return filter.processSample (0, read).lowpass;
    }

    /** The bucket-brigade line at delaySamples (unclamped). */
    inline float processLoFi (float u, float delaySamples) noexcept
    {
        lofi.setDelay (delaySamples);
        lofi.pushSample (0, u);
        return lofi.popSample (0);
    }

private:
    std::vector<float> ring;
    int position = 0;
    TPTStateVariableFilter<float> filter;
    BBD::BBDDelayWrapper<1024, 0> lofi;
};

/**
    What the chorus and the flanger share around their delay voices: the
    saturating input, the 12 kHz output low-pass, the feedback high-passed at
    60 Hz and subtracted at the input, the sin3dB dry/wet mixer, the switch of
    line kind and the bypass that empties the lines.

    Per block the processor runs processAudio() (or processBypassed()); for
    each channel and sample it calls saturate() before its voices and
    finishSample() after them.
*/
class ModulatedDelayLoop
{
public:
    ModulatedDelayLoop();

    /** Prepares the filters, the mixer and the port buffers; allocates. */
    void prepare (double sampleRate, int samplesPerBlock);

    /**
        The audio part of a processed block. Without an audio input the
        output is one channel of silence. Otherwise the work buffer gets two
        channels from input 0 (a mono input is duplicated) and the mixer its
        dry copy at wet proportion mix; clearLines() runs when the line kind
        differs from the last block's; processChannel (ch, samples) turns
        each channel into its wet signal in place; then the mixer mixes.
        processChannels (left, right) gets both channels at once, so that
        the sample loop can run them side by side.
    */
    template <typename ClearLines, typename ProcessChannels>
    void processAudio (BaseProcessor& processor, int numSamples, float mix, DelayType type, ClearLines&& clearLines, ProcessChannels&& processChannels)
    {
        processed = true;
        if (! ModulationPorts::hasAudioInput (processor))
        {
            ports.silentAudioOutput (numSamples);
            return;
        }

        if (beginBlock (processor, numSamples, mix, type))
            clearLines();

        auto& work = ports.getAudioOutput();
        processChannels (work.getWritePointer (0), work.getWritePointer (1));

        endBlock();
    }

    /**
        The bypassed block: the ports pass the audio and the modulation input
        through, and the first bypassed block after processing runs
        clearLines(), so nothing rings on when the effect is switched back on.
    */
    template <typename ClearLines>
    void processBypassed (BaseProcessor& processor, int numSamples, ClearLines&& clearLines)
    {
        if (processed)
            clearLines();
        processed = false;
        ports.processBypassed (processor, numSamples);
    }

    /** The loop gain of the feedback for "feedback" in 0..1: sqrt (feedback) times 0.5 (clean) or 0.4 (lo-fi). */
    [[nodiscard]] static float feedbackGain (float feedback, DelayType type) noexcept;

    /** The voices' input for channel ch: tanh (0.75 x - the fed-back signal). */
    inline float saturate (int ch, float x) const noexcept { return std::tanh (0.75f * x - q[(size_t) ch]); }

    /**
        saturate() for both channels at once, side by side in one register:
        tanh z = tanh (2z / 2) by the branch-free form, within 2.5e-7 of the
        library's tanh. The loop runs it every sample, so this is its largest
        single cost.
    */
    inline std::pair<float, float> saturatePair (float left, float right) const noexcept
    {
        const FloatLanes z = _mm_setr_ps (0.75f * left - q[0], 0.75f * right - q[1], 0.0f, 0.0f);
        const __m128 u = tanhOfHalf (z + z);
        return { _mm_cvtss_f32 (u), _mm_cvtss_f32 (_mm_shuffle_ps (u, u, _MM_SHUFFLE (1, 1, 1, 1))) };
    }

    /** The summed voices of channel ch through the output low-pass; feeds back g times the result. */
    inline float finishSample (int ch, float voices, float g) noexcept
    {
        const auto y = outputLowpass.processSample (ch, voices).lowpass;
        q[(size_t) ch] = feedbackHighpass.processSample (ch, g * y).highpass;
        return y;
    }

    [[nodiscard]] ModulationPorts& getPorts() noexcept { return ports; }

    /**
        A low-pass cutoff for a rate: the design value, capped at 0.45 of the
        rate. The 10 and 12 kHz designs would lie above Nyquist at 24 kHz and
        below (a 22.05 kHz project at 1x); from 44.1 kHz up nothing changes.
    */
    static float cutoffBelowNyquist (float cutoffHz, float sampleRate) noexcept;

private:
    bool beginBlock (BaseProcessor& processor, int numSamples, float mix, DelayType type);
    void endBlock();

    ModulationPorts ports;
    juce::dsp::DryWetMixer<float> mixer;
    TPTStateVariableFilter<float> outputLowpass;
    TPTStateVariableFilter<float> feedbackHighpass;
    std::array<float, 2> q {};
    DelayType lastType = DelayType::Clean;
    bool processed = false;
};

/** Zeroes a state-variable filter's integrator states (its coefficients stay). */
void clearStates (TPTStateVariableFilter<float>& filter) noexcept;

/** Starts the LFO at sampleRate from the pair (x, y); (sin phi, cos phi) starts its output at cos phi. */
void startLfo (SineOscillator& lfo, double sampleRate, float x, float y) noexcept;

/** Runs the LFO for numSamples into destination at frequencyHz. */
void runLfo (SineOscillator& lfo, float frequencyHz, float* destination, int numSamples) noexcept;
} // namespace ferrox::modulation
