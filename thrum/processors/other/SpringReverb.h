#pragma once

#include <thrum/dsp/ButterworthFilter.h>
#include <thrum/dsp/DefaultFDNConfig.h>
#include <thrum/dsp/DelayLine.h>
#include <thrum/dsp/IntegerDownsampler.h>
#include <thrum/dsp/IntegerUpsampler.h>
#include <thrum/dsp/RebufferedProcessor.h>
#include <thrum/dsp/SampleBuffer.h>
#include <thrum/dsp/TPTStateVariableFilter.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <memory>
#include <vector>

/**
    A model of a spring reverb tank. It runs at half the processor's rate on
    fixed blocks of about 1 ms (behind a 2x Butterworth down- and up-sampler):
    a soft-clipping input stage that subtracts the delayed, dispersed return
    of the spring, a 40 Hz high-pass, sixteen nested all-pass stages (both
    channels and both the new input and the fed-back output in one four-lane
    pass) that give the spring's chirp, a four-line reflection network and a
    damping low-pass.

    "Chaos" jitters the return delay with values from the tank's random
    source; "shake" injects one half-sine knock per rising edge above 0.5.

    The owner builds a new tank for every prepare (all capacities follow the
    processor rate given to the constructor), calls prepareRebuffering() and
    then, once per host block, setParams() followed by processBlock().
*/
class SpringReverb : public ferrox::RebufferedProcessor<float>
{
public:
    /** A tank for the processor rate sampleRate, with a randomly seeded random source. */
    explicit SpringReverb (double sampleRate);

    /** The same, with the random source seeded by seed (for reproducible chaos and shake). */
    SpringReverb (double sampleRate, juce::int64 seed);

    ~SpringReverb() override;

    /** Maps the seven controls (each 0 to 1) onto the tank; once per host block. */
    void setParams (float size, float decay, float reflect, float spin, float damping, float chaos, float shake) noexcept;

    static constexpr int numStages = 16;
    static constexpr int numReflectionLines = 4;

    /** The return-path delay and its gain, as set by the last setParams (internal-rate samples). */
    [[nodiscard]] float getReturnDelay() const noexcept { return returnDelay; }
    [[nodiscard]] float getReturnGain() const noexcept { return reflectionGain; }
    [[nodiscard]] float getReflectionGain (int line) const noexcept { return gains[(size_t) line]; }
    [[nodiscard]] float getAllpassCoefficient() const noexcept { return allpassCoefficient; }

    /**
        Takes the shake control where it stands after a prepare: above 0.5 it
        counts as having fired already (it re-arms once it falls to 0.5 or
        below), so preparing the tank again does not knock it; only a rise
        above 0.5 does. Call it after prepareRebuffering, before the first block.
    */
    void startShakeAt (float shake) noexcept { shakeCountdown = shake > 0.5f ? 0 : -1; }

    /** -1 armed, 0 finished (waiting for shake to fall to 0.5 or below), > 0 pulse samples still to play. */
    [[nodiscard]] int getShakeCountdown() const noexcept { return shakeCountdown; }

    /** The internal block length B (processor rate / 1000, rounded); the rebuffer size is 2 B. */
    [[nodiscard]] int getInternalBlockSize() const noexcept { return blockSize; }

protected:
    int prepare (const juce::dsp::ProcessSpec& spec) override;
    void processRebufferedBlock (const ferrox::BlockView& block) noexcept override;

private:
    using Vec = xsimd::batch<float, xsimd::sse2>;
    using StageLine = ferrox::DelayLine<Vec, ferrox::DelayLineInterpolationTypes::Thiran>;
    using ReflectionLine = ferrox::DelayLine<float, ferrox::DelayLineInterpolationTypes::Lagrange3rd>;
    using Lowpass8 = ferrox::ButterworthFilter<8>;

    struct AllpassStage
    {
        explicit AllpassStage (int maximumDelay) : outer (maximumDelay), inner (maximumDelay) {}

        StageLine outer;
        StageLine inner;
        Vec innerCoefficient = Vec (0.0f);
        Vec outerCoefficient = Vec (0.0f);
    };

    void processTank (int numChannels) noexcept;
    float processReflections (int channel, float dispersed, float current) noexcept;

    ferrox::IntegerDownsampler<8, Lowpass8> downsampler;
    ferrox::IntegerUpsampler<8, Lowpass8> upsampler;
    ferrox::SampleBuffer<float> internal;

    double processorRate;
    float fsInt;
    int blockSize = 0;

    ReflectionLine reflectionLine;
    float reflectionGain = 0.0f;
    float returnDelay = 0.0f;

    ferrox::TPTStateVariableFilter<float> inputHighPass;
    std::array<std::unique_ptr<AllpassStage>, numStages> stages;
    float allpassCoefficient = 0.0f;

    juce::Random random;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> chaosSmoother;

    std::array<float, 2> previousOutput {};
    ferrox::TPTStateVariableFilter<float> outputLowPass;

    std::array<ReflectionLine, numReflectionLines> networkLines;
    std::array<float, numReflectionLines> gains {};
    ferrox::Reverb::FirstOrderLineFilter<float> shelf;

    int shakeCountdown = -1;
    int shakeLength = 0;
    std::vector<float> shakePulse;
    std::vector<float> shakeInput;
    bool shakeInputClear = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpringReverb)
};
