#pragma once

#include <thrum/core/SmoothedGain.h>
#include <thrum/dsp/IntegerDownsampler.h>
#include <thrum/dsp/IntegerUpsampler.h>
#include <thrum/processors/common/FirstOrderHighPass.h>

#include "TwoInputFilter.h"

#include <Eigen/Dense>

/**
    "Vogue Ladder": a four-stage ladder low-pass with tanh stages and global
    feedback from stage 4 to the input, run at twice the host rate. Each
    sample takes one Newton step on the 4 x 4 stage equations, solved by
    Householder QR and started from the last sample's solution. The outputs
    are stages 2, 3 and 4, each through a 25 Hz DC blocker. The modulation
    input moves the cutoff by 8 octaves per unit at "Mod.Depth" 1; the cutoff
    is limited to 20 Hz .. 0.98 x the host rate.

    The drive gain is applied to the audio input buffer in place.
*/
class VogueLadder : public TwoInputFilter
{
public:
    explicit VogueLadder (juce::UndoManager* undoManager = nullptr);
    ~VogueLadder() override = default;

    void prepare (double sampleRate, int samplesPerBlock) override;

    static constexpr int oversamplingFactor = 2;
    static constexpr float minCutoffHz = 20.0f;
    static constexpr float maxCutoffPerOversampledRate = 0.49f;

    /** The rational tanh of the input term, v (10395 + 1260 v^2 + 21 v^4) /
     * (10395 + 4725 v^2 + 210 v^4 + v^6), for |v| <= 5. */
    static float inputTanh (float v) noexcept;

    /** The stage coefficient N = 1 - exp (-2 pi 0.58 fc / osRate), fc limited to
     * 20 Hz .. 0.49 osRate. */
    static float stageCoefficient (float cutoffHz, double oversampledRate) noexcept;

    /** The ladder of one channel. */
    struct Ladder
    {
        Eigen::Array4f y = Eigen::Array4f::Zero(); // stage outputs of the last sample
        Eigen::Array4f s = Eigen::Array4f::Zero(); // integrator states

        /** One Newton step from the last solution toward the stage equations for
         * input x; returns the step. */
        Eigen::Vector4f newtonStep (float x, float N, float k) noexcept;

        /** One sample: a Newton step, then the integrator update. A non-finite
         * result resets the ladder. */
        void process (float x, float N, float k) noexcept;
    };

private:
    void processChunk (int start, int numSamples, bool hasAudio) override;
    void processChannel (int channel, int numOversampled, const float* control) noexcept;

    ferrox::SmoothedBufferValue<float, juce::ValueSmoothingTypes::Multiplicative> freqSmooth;
    ferrox::SmoothedBufferValue<float> kSmooth;
    ferrox::SmoothedBufferValue<float> modDepthSmooth;
    ferrox::FloatParameter* driveParam = nullptr;
    ferrox::SmoothedGain driveGain;

    std::array<Ladder, maxChannels> channelStates;
    double osSampleRate = 48000.0;

    ferrox::IntegerUpsampler<4> upsampler;
    ferrox::IntegerDownsampler<4> downsampler;
    std::array<juce::AudioBuffer<float>, 3> osOutputBuffers;
    std::array<ferrox::processors::FirstOrderHighPass, 3> dcBlockers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VogueLadder)
};
