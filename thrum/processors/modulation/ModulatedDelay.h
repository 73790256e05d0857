#pragma once

#include <thrum/dsp/BBDDelayWrapper.h>
#include <thrum/dsp/FilteredDelayLine.h>
#include <thrum/dsp/SineOscillator.h>
#include <thrum/graph/BaseProcessor.h>

#include "ModulationPorts.h"

#include <array>

namespace ferrox::modulation
{
/** The two kinds of line of the chorus and the flanger, as the "delay_type" choice lists them. */
enum class DelayType
{
    Clean = 0,
    LoFi = 1,
};

/**
    One modulated delay voice of one channel, in both kinds at once: a clean
    fifth-order Lagrange line followed by a 10 kHz low-pass, and a 1024-stage
    bucket-brigade line. Both are always prepared, so a switch of kind only
    needs clear().
*/
class ModulatedDelayVoice
{
public:
    static constexpr int maximumDelaySamples = 262144;

    ModulatedDelayVoice() : clean (maximumDelaySamples) {}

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
            clean.setDelay (juce::jlimit (0.0f, (float) maximumDelaySamples, delaySamples));
            clean.pushSample (0, u);
            return clean.popSample (0);
        }

        lofi.setDelay (delaySamples);
        lofi.pushSample (0, u);
        return lofi.popSample (0);
    }

private:
    FilteredDelayLine clean;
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
    */
    template <typename ClearLines, typename ProcessChannel>
    void processAudio (BaseProcessor& processor, int numSamples, float mix, DelayType type, ClearLines&& clearLines, ProcessChannel&& processChannel)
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
        for (int ch = 0; ch < work.getNumChannels(); ++ch)
            processChannel (ch, work.getWritePointer (ch));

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
