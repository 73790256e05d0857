/*
 * Chains a bell filter, an asymmetric saturating amplifier and a DC blocker into one overdrive, on
 * at most two channels. Each block first advances the drive and bias ramps, then runs the bell,
 * scales the signal by 4 and adds the bias ramp. The amplifier is then solved in double precision,
 * the same bias ramp is taken off again, and the trim and the DC blocker follow. The amplifier
 * starts each sample from its previous solution, so samples must pass in order. The end of prepare
 * runs this whole path on silence, so everything it touches must be set up before that.
 */
#include "RariveDevar.h"

#include <thrum/graph/ProcessorStore.h>

#include "RariveDevarAmp.h"

#include <thrum/core/ParamUtils.h>
#include <thrum/processors/common/WarmUp.h>

#include "CircuitSettling.h"

namespace
{
constexpr float bellDamping = 2.2222223f; // 1 / Q
constexpr float bellRangeDB = 12.0f;
constexpr float inputGain = 4.0f;
// For small signals, with the bell flat and well above the DC blocker's corner, the whole chain
// has a gain of 4 * 0.7071 * 0.99 / (1 + 0.99 d), d being the feedback: about 2.8 at full drive (d
// = 0) and about 1.41 at none (d = 1).
constexpr float outputGain = 0.7071f;
constexpr float dcCornerHz = 30.0f;
constexpr double smoothingSeconds = 0.05; // the ramp of the drive and bias values

ParameterList createParameterLayout()
{
    ParameterList params;
    createOnOffParameter (params, true);
    ferrox::ParamUtils::createPercentParameter (params, juce::ParameterID { "drive", 0 }, "Drive", 0.5f);
    ferrox::ParamUtils::createBipolarPercentParameter (params, juce::ParameterID { "char", 0 }, "Character", 0.0f);
    ferrox::ParamUtils::createPercentParameter (params, juce::ParameterID { "bias", 0 }, "Bias", 0.5f);
    ferrox::ParamUtils::createBoolParameter (params, "high_q", "High Quality", false);
    return params;
}
} // namespace

RariveDevar::RariveDevar (juce::UndoManager* undoManager)
    : BaseProcessor ("Rarive Devar", createParameterLayout(), undoManager),
      warmUpBuffer (2, ferrox::processors::warmUpBlockSize)
{
    // The ids must match those in createParameterLayout: a wrong id or type gives null here, which
    // jassert reports in debug builds only. Just the two parameters read directly later are kept
    // as members; drive and bias are reached through their smoothers.
    charParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("char"));
    highQualityParam = dynamic_cast<ferrox::BoolParameter*> (getVTS().getParameter ("high_q"));
    auto* driveParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("drive"));
    auto* biasParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("bias"));
    jassert (charParam != nullptr && highQualityParam != nullptr && driveParam != nullptr && biasParam != nullptr);

    addPopupMenuParameter ("high_q");

    // Full drive is no feedback at all; the difference is formed in single
    // precision, as the control value is.
    feedbackAmount.attachParameter (driveParam);
    feedbackAmount.mapping = [] (double x) { return (double) (1.0f - (float) x); };
    bias.attachParameter (biasParam);
    // Half the control's value, so the default of 0.5 shifts the amplifier's input by 0.25.
    bias.mapping = [] (float x) { return 0.5f * x; };
    feedbackAmount.setRampLengthSeconds (smoothingSeconds);
    bias.setRampLengthSeconds (smoothingSeconds);

    bell.cutoffFrequency = bellFrequencyHz;
    bell.resonance = bellQ;
    bell.k = bellDamping;

    uiOptions.backgroundColour = juce::Colour (252, 210, 164);
    uiOptions.powerColour = juce::Colour (221, 101, 41);
    uiOptions.description = "Drive stage based on the drive circuit from the Joyo American Sound.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
}

RariveDevar::~RariveDevar() = default;

double RariveDevar::warmUpSeconds() noexcept
{
    using namespace ferrox::drive;
    return std::max (settlingSeconds (firstOrderTimeConstant (dcCornerHz)), smoothingSeconds);
}

int RariveDevar::getNumIterations() const noexcept
{
    using Amp = ferrox::drive::RariveDevarAmp;
    return highQualityParam->get() ? Amp::highQualityIterations : Amp::normalIterations;
}

void RariveDevar::prepare (double sampleRate, int samplesPerBlock)
{
    // The warm-up runs in passes of its own size, which the buffers must hold
    // too.
    const auto maxBlockSize = juce::jmax (samplesPerBlock, ferrox::processors::warmUpBlockSize);

    feedbackAmount.prepare (sampleRate, maxBlockSize);
    bias.prepare (sampleRate, maxBlockSize);

    // Two channels even for mono, where only the first is used. The contents need no clearing, as
    // processAmp fills the samples it works on before it reads them.
    workBuffer.setSize (2, maxBlockSize, false, false, true);
    // The Newton steps start from these values, so a new run must not begin at the last solution
    // of the old one.
    ampState = {};

    bell.prepare ({ sampleRate, (juce::uint32) maxBlockSize, 2 });
    bell.setBellGain (1.0f);

    // The DC blocker keeps its states across a new prepare; the warm-up settles
    // them.
    dcBlocker.setCorner (dcCornerHz, (float) sampleRate);

    ferrox::processors::warmUpOnSilence (warmUpBuffer, ferrox::processors::samplesForSettling (warmUpSeconds(), sampleRate),
                                         [this] (juce::AudioBuffer<float>& pass) { processAudio (pass); });
}

void RariveDevar::processBell (juce::AudioBuffer<float>& buffer) noexcept
{
    // Set once per block, in dB around 0: "char" at 0.5 gives 6 dB, a gain of about 2, and at -0.5
    // about half.
    bell.setBellGain (juce::Decibels::decibelsToGain (bellRangeDB * charParam->getCurrentValue()));

    for (int ch = 0; ch < juce::jmin (2, buffer.getNumChannels()); ++ch)
    {
        auto* x = buffer.getWritePointer (ch);
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            x[n] = bell.processBellSample (ch, x[n]);
    }
}

void RariveDevar::processAmp (juce::AudioBuffer<float>& buffer) noexcept
{
    using Amp = ferrox::drive::RariveDevarAmp;

    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());
    // Read once, so both lanes and the whole block use the same count and a change of the option
    // takes hold at the next block.
    const auto numIterations = getNumIterations();

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* in = buffer.getReadPointer (ch);
        auto* work = workBuffer.getWritePointer (ch);
        for (int n = 0; n < numSamples; ++n)
            work[n] = (double) in[n];
    }

    // Lane 1 reads and writes channel 1 % numChannels: in mono both lanes run
    // on channel 0 and lane 1's result, written last, is the one kept.
    auto* lane0 = workBuffer.getWritePointer (0);
    auto* lane1 = workBuffer.getWritePointer (1 % numChannels);
    const auto* d = feedbackAmount.getBuffer();
    auto& y0 = ampState[0];
    auto& y1 = ampState[1];
    for (int n = 0; n < numSamples; ++n)
    {
        // Both inputs are read before either result is written. In mono the two pointers are the
        // same, and lane 1 would otherwise take lane 0's output as its input.
        const auto x0 = lane0[n];
        const auto x1 = lane1[n];
        Amp::solve (y0, x0, d[n], numIterations);
        Amp::solve (y1, x1, d[n], numIterations);
        // The solution has the opposite sign to the input, and the minus turns it back. In the
        // linear part, x = 0.5 and d = 1 give y = -0.495 / 1.99, so about 0.249 comes out.
        lane0[n] = -y0;
        lane1[n] = -y1;
    }

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* work = workBuffer.getReadPointer (ch);
        auto* out = buffer.getWritePointer (ch);
        for (int n = 0; n < numSamples; ++n)
            out[n] = (float) work[n];
    }
}

void RariveDevar::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());

    // Advanced once per block and before any channel is touched, since both channels read the same
    // ramps.
    feedbackAmount.process (numSamples);
    bias.process (numSamples);

    processBell (buffer);

    const auto* biasValues = bias.getBuffer();
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* x = buffer.getWritePointer (ch);
        // Scaled before the bias is added, so the offset itself is not multiplied by 4.
        juce::FloatVectorOperations::multiply (x, inputGain, numSamples);
        juce::FloatVectorOperations::add (x, biasValues, numSamples);
    }

    processAmp (buffer);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* x = buffer.getWritePointer (ch);
        // Takes off what was added, not what the amplifier made of it. On silence with drive and
        // bias at 0.5, 0.25 goes in and about 0.166 comes out, so about -0.084 is left, or -0.06
        // after the trim, for the DC blocker to remove.
        juce::FloatVectorOperations::subtract (x, biasValues, numSamples);
        juce::FloatVectorOperations::multiply (x, outputGain, numSamples);
        dcBlocker.process (x, numSamples, ch);
    }
}

FERROX_PROCESSOR_FACTORY (RariveDevar);
