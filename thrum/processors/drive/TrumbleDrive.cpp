/*
 * Runs up to two channels in place through an input gain, a tanh limiter, one to three triode
 * circuits with their shelves, an output gain and a high-pass. The circuits and filters keep
 * separate state for each channel from block to block. The drive sets both gains, and the stage
 * count picks the make-up as well as the circuits that run. prepare ends by sending silence
 * through processAudio itself, so whatever processAudio uses has to be set up before that last
 * step.
 */
#include "TrumbleDrive.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/processors/common/WarmUp.h>

namespace
{
ParameterList createParameterLayout()
{
    using namespace ferrox::ParamUtils;
    ParameterList params;
    createOnOffParameter (params, true);
    createPercentParameter (params, juce::ParameterID { "drive", 0 }, "Drive", 0.5f);
    createPercentParameter (params, juce::ParameterID { "level", 0 }, "Level", 0.5f);
    createStagesParameter (params, "stages", { "1 Stage", "2 Stages", "3 Stages" }, 0);
    return params;
}

// At -100 dB and below the result is exactly 0 instead of a tiny factor; -18 dB, the input gain at
// half drive, gives 0.126.
float decibelsToGain (float dB) noexcept { return dB > -100.0f ? std::pow (10.0f, dB / 20.0f) : 0.0f; }

// Circuit ch holds the capacitor charges of channel ch, so one circuit must not serve two
// channels. Samples are rounded back to float between stages; only the circuit's own arithmetic is
// in double.
template <typename Circuit>
void runStage (std::array<Circuit, 2>& circuits, juce::AudioBuffer<float>& buffer, int numChannels, float inputScale) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& circuit = circuits[(size_t) ch];
        auto* x = buffer.getWritePointer (ch);
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            x[n] = (float) circuit.processSample (inputScale * x[n]);
    }
}
} // namespace

TrumbleDrive::TrumbleDrive (juce::UndoManager* undoManager)
    : BaseProcessor ("Reruzor Ovada", createParameterLayout(), undoManager)
{
    // The IDs must match createParameterLayout exactly: a failed lookup or cast leaves a null
    // pointer, and processAudio dereferences all three.
    driveParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("drive"));
    levelParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("level"));
    stagesParam = dynamic_cast<ferrox::ChoiceParameter*> (getVTS().getParameter ("stages"));
    jassert (driveParam != nullptr && levelParam != nullptr && stagesParam != nullptr);

    uiOptions.backgroundColour = juce::Colour (0xff0e4b95);
    uiOptions.powerColour = juce::Colour (0xfff48239);
    uiOptions.description = "Virtual analog emulation of the drive stages of a boutique overdrive tube amplifier.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
}

float TrumbleDrive::outputGainDecibels (float drive, float level, int numStages) noexcept
{
    // A quarter of the input gain is taken back, so a full sweep of drive lowers the result by 6
    // dB. With drive 0.5, level 0.5 and one stage it is 15 - 18 + 4.5 - 7.16 = -5.66 dB. Level 0
    // takes off 45 dB and does not mute.
    const auto stageMakeUp = numStages == 1 ? -18.0f : (numStages == 2 ? -12.0f : -3.0f);
    return 15.0f + stageMakeUp - 0.25f * inputGainDecibels (drive) - 45.0f * (1.0f - std::pow (level, 0.25f));
}

void TrumbleDrive::HighShelf::design (float sampleRate) noexcept
{
    // H(s) = (q3 s^2 + q2 s + n) / (q0 s^2 + q1 s + n): 1 kHz, +6 dB, Q 0.7071.
    constexpr auto q0 = 2.5330294e-8f, q1 = 2.6750955e-4f, q2 = 3.7786728e-4f, q3 = 5.0540585e-8f, n = 1.4125376f;
    constexpr auto w0 = 6283.1855f;
    // Bilinear transform, s = W (1 - z^-1) / (1 + z^-1), with W chosen so that 1 kHz stays at 1
    // kHz; at 48 kHz W is about 95863, where the plain 2 fs would be 96000. Dividing by D makes a0
    // equal 1. At DC only the n terms count and the gain is 1; at Nyquist it is q3 / q0, about
    // 1.995 or +6 dB.
    const auto W = w0 / std::tan (w0 / (2.0f * sampleRate));
    const auto W2 = W * W;
    const auto D = q0 * W2 + q1 * W + n;
    b0 = (q3 * W2 + q2 * W + n) / D;
    b1 = 2.0f * (n - q3 * W2) / D;
    b2 = (q3 * W2 - q2 * W + n) / D;
    a1 = 2.0f * (n - q0 * W2) / D;
    a2 = (q0 * W2 - q1 * W + n) / D;
}

void TrumbleDrive::HighShelf::process (float* x, int numSamples, int channel) noexcept
{
    auto& [s1, s2] = state[(size_t) channel];
    for (int i = 0; i < numSamples; ++i)
    {
        const auto in = x[i];
        const auto y = b0 * in + s1;
        // s1 needs the s2 of the previous sample, so it has to be updated before s2 is
        // overwritten.
        s1 = b1 * in + s2 - a1 * y;
        s2 = b2 * in - a2 * y;
        x[i] = y;
    }
}

void TrumbleDrive::prepare (double sampleRate, int samplesPerBlock)
{
    const auto fs = (float) sampleRate;
    // The circuits of a kind are always set up together and share their operating point: one settle serves them.
    stage1[0].prepare (sampleRate);
    ferrox::wdft::prepareLike (stage1[1], stage1[0], sampleRate);
    stage2[0].prepare (sampleRate);
    for (auto* circuit : { &stage2[1], &stage3[0], &stage3[1] })
        ferrox::wdft::prepareLike (*circuit, stage2[0], sampleRate);

    // Sized for the warm-up's passes too, which may be longer than the host's blocks.
    const auto maxBlock = juce::jmax (samplesPerBlock, ferrox::processors::warmUpBlockSize);
    for (auto* gain : { &inputGain, &outputGain })
    {
        gain->smoothing.prepare (sampleRate, maxBlock);
        gain->smoothing.setRampLengthSeconds (0.35);
    }

    // Filter states are kept across prepares; only the coefficients follow the rate.
    shelf2.design (fs);
    shelf3.design (fs);
    highPass.setCorner (25.0f, fs);

    // The flag makes processAudio run all three stages whatever the parameter says, so stages 2
    // and 3 and their shelves are already flushed when they are selected later. The old value is
    // put back afterwards, and normal blocks follow the parameter again.
    const auto wasWarmingUp = std::exchange (warmingUp, true);
    ferrox::processors::warmUpOnSilence (warmUpScratch, ferrox::processors::samplesForSettling (warmUpSeconds, sampleRate), [this] (juce::AudioBuffer<float>& pass) { processAudio (pass); });
    warmingUp = wasWarmingUp;
}

void TrumbleDrive::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());
    const ferrox::BlockView block { buffer.getArrayOfWritePointers(), numChannels, numSamples };

    const auto drive = driveParam->getCurrentValue();
    inputGain.gain = decibelsToGain (inputGainDecibels (drive));
    inputGain.process (block);

    // Choice index 0 to 2 becomes a count of 1 to 3. It is read once per block, so the stages that
    // run and the make-up chosen below agree.
    const auto numStages = warmingUp ? 3 : stagesParam->getIndex() + 1;

    // Keeps the first stage's input within +-1 however hot the signal is; small signals are simply
    // halved.
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* x = buffer.getWritePointer (ch);
        for (int n = 0; n < numSamples; ++n)
            x[n] = std::tanh (0.5f * x[n]);
    }
    runStage (stage1, buffer, numChannels, 1.0f);

    // A stage that is not selected is skipped altogether: its circuits and shelf hold their last
    // state until it runs again.
    if (numStages >= 2)
    {
        runStage (stage2, buffer, numChannels, 0.5f);
        for (int ch = 0; ch < numChannels; ++ch)
            shelf2.process (buffer.getWritePointer (ch), numSamples, ch);
    }

    if (numStages >= 3)
    {
        runStage (stage3, buffer, numChannels, 0.75f);
        for (int ch = 0; ch < numChannels; ++ch)
            shelf3.process (buffer.getWritePointer (ch), numSamples, ch);
    }

    outputGain.gain = decibelsToGain (outputGainDecibels (drive, levelParam->getCurrentValue(), numStages));
    outputGain.process (block);

    // Placed last, the high-pass also removes the offset that uneven clipping in the tube stages
    // can leave.
    for (int ch = 0; ch < numChannels; ++ch)
        highPass.process (buffer.getWritePointer (ch), numSamples, ch);
}

FERROX_PROCESSOR_FACTORY (TrumbleDrive);
