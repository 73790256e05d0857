#pragma once

#include <thrum/core/SmoothedBufferValue.h>
#include <thrum/graph/BaseProcessor.h>

#include <array>
#include <cstdint>
#include <cstring>

/**
    The frame of the filters with a steering input: audio arrives at input 0,
    a control signal (modulation, or a level for the gate) at input 1, and the
    filter publishes two or three outputs from buffers it owns.

    The frame reads the control input as the mean of its channels, sizes and
    publishes the output buffers (every slot in every block, so nothing ever
    hands on whichever input happened to arrive last), gives every output one
    silent channel while the audio input has no cable, and bypasses by copying
    the audio input to every output. The filter itself runs in processChunk,
    over pieces of at most the prepared block size, so the fixed buffers sized
    in prepare (smoothers, resamplers) are never overrun even by a block longer
    than prepared, which the graph itself never sends.

    The audio and the control always come from the input buffers of ports 0
    and 1; the buffer handed to processAudio only gives the block length.
*/
class TwoInputFilter : public BaseProcessor
{
public:
    static constexpr int audioPort = 0;
    static constexpr int controlPort = 1;
    static constexpr int maxOutputs = 3;
    static constexpr int maxChannels = 2;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Tone; }

    /** The output names of the filter's own table; the base's names for the inputs. */
    juce::String getPortName (int portIndex, bool isInput) const override;

    void processAudio (juce::AudioBuffer<float>& buffer) final;
    void processAudioBypassed (juce::AudioBuffer<float>& buffer) final;

    /** The lowest and highest exponent fastExp2 takes: 2^-126 is taken as 0, 2^127 is the largest factor. */
    static constexpr float minExponent = -126.0f;
    static constexpr float maxExponent = 127.0f;

    /**
        2^m from the exponent's integer part n and a polynomial in its
        fraction f = m - n (0 <= f <= 1): 2^n is assembled in the float's
        exponent field. m is clamped to -126..127 (not a number counts as
        -126), so any control value saturates: at -126 the factor is exactly
        0, at 127 it is 2^127, and every filter then limits the cutoff to its
        own range.
    */
    template <typename FractionPolynomial>
    static float exp2WithPolynomial (float m, FractionPolynomial&& powerOfFraction) noexcept
    {
        if (! (m >= minExponent)) // also catches NaN
            m = minExponent;
        if (m > maxExponent)
            m = maxExponent;

        auto n = (int) m;
        if (m < 0.0f)
            --n;
        const auto f = m - (float) n;

        const auto bits = (std::uint32_t) (n + 127) << 23;
        float twoToTheN;
        std::memcpy (&twoToTheN, &bits, sizeof (float));
        return twoToTheN * powerOfFraction (f);
    }

    /** The frame's 2^m, with a third-order polynomial for the fraction. */
    static float fastExp2 (float m) noexcept
    {
        return exp2WithPolynomial (m, [] (float f) { return 1.0f + f * (0.6931472f + f * (0.22741129f + f * 0.07944154f)); });
    }

    /** The control buffer of the last block (the mean of input 1, scaled by the depth where the filter has one). */
    [[nodiscard]] const juce::AudioBuffer<float>& getControlBuffer() const noexcept { return control; }

protected:
    /**
        The full base constructor with ports [Audio, controlType] and the
        given outputs; outputNames holds the filter's own output names (empty
        to keep the base's). A Level output publishes the control buffer itself.
    */
    TwoInputFilter (const juce::String& storeName,
                    ParameterList&& layout,
                    PortType controlType,
                    const PortTypeList& outputTypes,
                    juce::StringArray outputNames,
                    juce::UndoManager* undoManager);

    /** Sizes the output buffers (2 x samplesPerBlock) and the control buffer (1 x samplesPerBlock). */
    void prepareBuffers (int samplesPerBlock);

    /**
        One piece of the block: samples [start, start + numSamples) of the
        inputs and outputs, numSamples no more than the prepared block size.
        The control buffer already holds the mean of input 1 (zeros without a
        cable) for the whole block; with an audio input the output buffers
        are sized to its channels (at most two) and the filter writes them.
    */
    virtual void processChunk (int start, int numSamples, bool hasAudio) = 0;

    /** Multiplies control samples [start, start + numSamples) by the depth's smoothed values (per sample while it ramps). */
    void scaleControlByDepth (const ferrox::SmoothedBufferValue<float>& depth, int start, int numSamples) noexcept;

    /** True when input 0 has a cable that brings at least one channel. */
    [[nodiscard]] bool hasAudioInput();

    /** The audio input's channel count, at most two. */
    [[nodiscard]] int getNumAudioChannels();

    [[nodiscard]] juce::AudioBuffer<float>& getOutput (int port) noexcept { return outputs[(size_t) port]; }
    [[nodiscard]] juce::AudioBuffer<float>& getControl() noexcept { return control; }
    [[nodiscard]] int getPreparedBlockSize() const noexcept { return preparedBlockSize; }

    /** Reads a parameter's value into a smoother at once, ramping over rampSeconds from then on. */
    template <typename Smoother>
    void bindSmoother (Smoother& smoother, const juce::String& parameterID, double rampSeconds)
    {
        auto* param = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter (parameterID));
        jassert (param != nullptr);
        smoother.attachParameter (param);
        smoother.setRampLengthSeconds (rampSeconds);
    }

private:
    [[nodiscard]] bool isLevelOutput (int port) const noexcept { return port == levelOutputPort; }
    void readControl (int numSamples);
    void publishOutputs() noexcept;

    std::array<juce::AudioBuffer<float>, maxOutputs> outputs;
    juce::AudioBuffer<float> control;
    juce::StringArray outputPortNames;
    int levelOutputPort = -1;
    int preparedBlockSize = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TwoInputFilter)
};
