/*
 * Compresses a copy of the input and publishes it together with the detector level. processAudio()
 * applies the input gain, averages the channels into levelBuffer, and lets one of two paths turn
 * that into detector levels and per-sample gains, which are then applied to all channels before
 * the output gain. The feed-forward path computes gains from the detector level; the feed-back
 * path solves an implicit equation for each sample. Each path resets the other's state, so a mode
 * change starts the selected one from rest. Both the normal and the bypassed route end in
 * publishOutputs().
 */
#include "OptoComp.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/FloatCompare.h>
#include <thrum/core/ParamUtils.h>
#include <thrum/processors/common/OptoLNF.h>

#include <cmath>

namespace
{
constexpr float smoothingSeconds = 0.05f;

ParameterList createParameterLayout()
{
    ParameterList params;
    createOnOffParameter (params, true);
    ferrox::ParamUtils::createGainDBParameter (params, { "input_gain", 0 }, "Input", -30.0f, 30.0f, 0.0f, -1000.0f);
    ferrox::ParamUtils::createGainDBParameter (params, { "output_gain", 0 }, "Output", -30.0f, 30.0f, 0.0f, -1000.0f);
    ferrox::ParamUtils::createRatioParameter (params, { "ratio", 0 }, "Ratio", { 1.0f, 10.0f, 0.0f, 0.4608454f });
    ferrox::ParamUtils::createPercentParameter (params, { "speed", 0 }, "Speed", 0.5f);
    ferrox::ParamUtils::createBipolarPercentParameter (params, { "opto", 0 }, "Opto", 0.5f);
    // The order of these names must match the Mode enum, since processAudio() compares the
    // choice's index with FeedBack.
    createModeChoiceParameter (params, "mode", { "Feed-Forward", "Feed-Back" }, 0);
    return params;
}

// Old contents are not preserved, so callers write or clear the buffer after this. The existing
// allocation is reused when it is large enough, which avoids allocating during processing.
void sizeBuffer (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples)
{
    buffer.setSize (numChannels, numSamples, false, true, true);
}

float gainToDecibelsFloored (float gain) noexcept
{
    return gain > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (gain)) : -100.0f;
}

/**
    Newton's method for the feed-back loop's output level z with
    z = B (A1 z + A0)^p (q = p - 1 for the slope), started from the input
    level x: the first update always, more while the step exceeds 0.001,
    five at most.
*/
template <typename T>
T solveFeedBackLoop (T a1, T a0, T b, T p, T q, T x) noexcept
{
    constexpr int maxUpdates = 5;
    constexpr T stepTolerance = (T) 0.001;

    // The loop looks for the zero of f(z) = B u^p - z with u = A1 z + A0. Its slope is d u^q - 1,
    // and d is the part that does not change between updates. The caller's p is 1 - ratio, at most
    // 0, so for positive u the slope is -1 or steeper and the division below never meets zero.
    const auto d = b * a1 * p;
    auto z = x;
    for (int update = 0; update < maxUpdates; ++update)
    {
        const auto u = a1 * z + a0;
        // With a1 = 0.1, a0 = 0.45, b = 0.25, p = -1, q = -2 and x = 1, z goes from 1 to 0.496 and
        // then 0.500; a third, tiny step ends the loop.
        const auto step = -(b * std::pow (u, p) - z) / (d * std::pow (u, q) - (T) 1);
        z += step;
        if (std::abs (step) <= stepTolerance)
            break;
    }
    return z;
}

/** One time-constant candidate of the feed-back loop: its one-pole coefficients and its solution. */
struct FeedBackCandidate
{
    float a1;
    float a0;
    float z;

    FeedBackCandidate (float timeConstant, float samplePeriod, float state, float b, float p, float q, float x) noexcept
    {
        // One-pole smoothing: the new level is (1 - alpha) z + alpha state. A time constant of 10
        // ms at 48 kHz gives alpha of about 0.9979, so a1 is about 0.0021. The known part, alpha
        // state, becomes a0, and z remains the only unknown.
        const auto alpha = std::exp (-samplePeriod / timeConstant);
        a1 = 1.0f - alpha;
        a0 = alpha * state;

        // Near silence A1 z is tiny and p as low as -9, whose powers overflow
        // single precision long before the solve nears its finite answer; the
        // solve is then repeated in double precision.
        z = solveFeedBackLoop (a1, a0, b, p, q, x);
        if (! std::isfinite (z))
            z = (float) solveFeedBackLoop<double> (a1, a0, b, p, q, x);
    }

    // Puts the solved output level into the same one-pole equation, which yields the detector's
    // next state.
    [[nodiscard]] float detectorLevel() const noexcept { return a1 * z + a0; }
};
} // namespace

//==============================================================================
template <typename SmoothingType>
Opto_Comp::SnappableSmoother<SmoothingType>::SnappableSmoother()
{
    smoother.attachParameter (&snapValue);
}

template <typename SmoothingType>
void Opto_Comp::SnappableSmoother<SmoothingType>::prepare (double sampleRate, int samplesPerBlock)
{
    // A prepare keeps the present value rather than jumping to the last snap.
    snapValue.store (smoother.getCurrentValue(), std::memory_order_relaxed);
    smoother.setRampLengthSeconds (smoothingSeconds);
    smoother.prepare (sampleRate, samplesPerBlock);
}

// The value is stored before the reset, because the reset takes the smoother back to its source.
template <typename SmoothingType>
void Opto_Comp::SnappableSmoother<SmoothingType>::snapTo (float value)
{
    snapValue.store (value, std::memory_order_relaxed);
    smoother.reset();
}

Opto_Comp::SnappableGain::SnappableGain()
{
    stage.smoothing.attachParameter (&snapValue);
}

// Starts directly at the given gain instead of keeping the present one, so there is no ramp after
// a prepare. Both the stage's target and the smoother's source are set; if they differed, the next
// block would ramp from one to the other.
void Opto_Comp::SnappableGain::prepare (double sampleRate, int samplesPerBlock, float targetGain)
{
    stage.gain = targetGain;
    snapValue.store (targetGain, std::memory_order_relaxed);
    stage.smoothing.setRampLengthSeconds (smoothingSeconds);
    stage.smoothing.prepare (sampleRate, samplesPerBlock);
}

void Opto_Comp::SnappableGain::snapTo (float targetGain)
{
    stage.gain = targetGain;
    snapValue.store (targetGain, std::memory_order_relaxed);
    stage.smoothing.reset();
}

//==============================================================================
void Opto_Comp::GainComputer::updateKneeLimits()
{
    // The limits are linear gains, so levels can be compared without a logarithm. A threshold of
    // -6 dB with a 2 dB knee gives -7 and -5 dB, about 0.447 and 0.562.
    lowerKneeLimit = decibelsToGain (thresholdDBCache - 0.5f * kneeDB);
    upperKneeLimit = decibelsToGain (thresholdDBCache + 0.5f * kneeDB);
}

void Opto_Comp::GainComputer::updateKneeCoefficient()
{
    // At ratio 1 the knee is 0 dB wide and this is 0 / 0, but then the two
    // knee limits coincide and no level falls inside the knee.
    kneeCoefficient = (1.0f - 1.0f / ratioCache) / (2.0f * kneeDB);
}

// Recomputes only what a changed setting affects, so a block with steady settings costs a few
// comparisons.
void Opto_Comp::GainComputer::updateCoefficients (float threshold, float ratio)
{
    using ferrox::isApproximatelyEqual;

    if (! isApproximatelyEqual (threshold, thresholdDBCache))
    {
        thresholdDBCache = threshold;
        updateKneeLimits();
    }

    // The coefficient set here still uses the old knee width and may be infinite when the ratio
    // leaves 1, where the knee was 0 dB wide. The knee step below then recomputes it with the new
    // width.
    if (! isApproximatelyEqual (ratio, ratioCache))
    {
        ratioCache = ratio;
        updateKneeCoefficient();
    }

    // The knee widens with the ratio: 2 dB at 2 : 1, 18 dB at 10 : 1.
    const auto knee = 2.0f * (ratioCache - 1.0f);
    if (! isApproximatelyEqual (knee, kneeDB))
    {
        kneeDB = knee;
        updateKneeLimits();
        updateKneeCoefficient();
    }
}

// Needs both smoothers to have been processed for at least numSamples, since it reads their
// buffers. Threshold and ratio ramp per sample, while the knee limits and coefficient are fixed
// for the block.
void Opto_Comp::GainComputer::computeGains (const float* levels, float* gains, int numSamples) const noexcept
{
    const auto* thresholds = thresholdSmoother.smoother.getBuffer();
    const auto* ratios = ratioSmoother.smoother.getBuffer();

    for (int n = 0; n < numSamples; ++n)
    {
        const auto level = std::abs (levels[n]);
        const auto threshold = thresholds[n];
        const auto ratio = ratios[n];

        // Testing the lower limit first gives silence a gain of 1 without a division or logarithm,
        // and also settles the case where both limits coincide.
        if (level <= lowerKneeLimit)
        {
            gains[n] = 1.0f;
        }
        else if (level >= upperKneeLimit)
        {
            // Straight-line compression above the knee: at level 1.0, threshold -6 dB and ratio 2
            // the gain is about 0.708, or -3 dB.
            gains[n] = std::pow (level / threshold, 1.0f / ratio - 1.0f);
        }
        else
        {
            // The excess is measured from the knee's lower edge, not from the threshold. For a
            // level at the -6 dB threshold with ratio 2 it is 1 dB, which gives a gain of -0.125
            // dB.
            const auto excessDB = gainToDecibelsFloored (level) - gainToDecibelsFloored (threshold) + 0.5f * kneeDB;
            gains[n] = decibelsToGain (-kneeCoefficient * excessDB * excessDB);
        }
    }
}

//==============================================================================
Opto_Comp::Opto_Comp (juce::UndoManager* undoManager)
    : BaseProcessor ("Zizo Vade", createParameterLayout(), PortTypeList { PortType::Audio },
                     PortTypeList { PortType::Audio, PortType::Level }, undoManager)
{
    auto& tree = getVTS();
    inputGainParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("input_gain"));
    outputGainParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("output_gain"));
    ratioParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("ratio"));
    speedParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("speed"));
    optoParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("opto"));
    modeParam = dynamic_cast<ferrox::ChoiceParameter*> (tree.getParameter ("mode"));
    jassert (inputGainParam != nullptr && outputGainParam != nullptr && ratioParam != nullptr
             && speedParam != nullptr && optoParam != nullptr && modeParam != nullptr);

    uiOptions.backgroundColour = juce::Colour { 0xFF000000 };
    uiOptions.powerColour = juce::Colour { 0xFFE71285 };
    uiOptions.image = OptoLNF::createBackgroundImage();
    uiOptions.description = "A dynamic range compressor based on two custom-designed optical compressor circuits.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };

    addPopupMenuParameter ("mode");
}

Opto_Comp::~Opto_Comp() = default;

juce::LookAndFeel* Opto_Comp::getCustomLookAndFeel() const
{
    return OptoLNF::getShared();
}

float Opto_Comp::decibelsToGain (float dB) noexcept
{
    return dB > -100.0f ? std::pow (10.0f, 0.05f * dB) : 0.0f;
}

void Opto_Comp::prepare (double sampleRate, int samplesPerBlock)
{
    sizeBuffer (workBuffer, 2, samplesPerBlock);
    sizeBuffer (levelBuffer, 1, samplesPerBlock);
    gainBuffer.setSize (1, samplesPerBlock);
    gainBuffer.clear();

    feedForwardCell.prepare (sampleRate);

    gainComputer.thresholdSmoother.prepare (sampleRate, samplesPerBlock);
    gainComputer.ratioSmoother.prepare (sampleRate, samplesPerBlock);

    feedBackCell.samplePeriod = 1.0f / (float) sampleRate;
    // The feed-back detector restarts at zero, and its ratio and both gain stages take the
    // parameters' present values, so nothing ramps in from older settings.
    feedBackCell.state = 0.0f;
    feedBackRatioSmoother.prepare (sampleRate, samplesPerBlock);
    feedBackRatioSmoother.snapTo (ratioParam->getCurrentValue());

    inputGain.prepare (sampleRate, samplesPerBlock, decibelsToGain (inputGainParam->getCurrentValue()));
    outputGain.prepare (sampleRate, samplesPerBlock, decibelsToGain (outputGainParam->getCurrentValue()));
}

// The incoming buffer is only read. All changes happen in workBuffer, which becomes the audio
// output.
void Opto_Comp::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();

    sizeBuffer (levelBuffer, 1, numSamples);
    sizeBuffer (workBuffer, numChannels, numSamples);
    sizeBuffer (gainBuffer, 1, numSamples);

    for (int ch = 0; ch < numChannels; ++ch)
        workBuffer.copyFrom (ch, 0, buffer, ch, 0, numSamples);

    // Runs before the detector, so the input gain decides how far the signal rises above the fixed
    // threshold.
    inputGain.stage.gain = decibelsToGain (inputGainParam->getCurrentValue());
    inputGain.stage.process (ferrox::BlockView { workBuffer });

    // The detector hears the mean of the channels.
    auto* level = levelBuffer.getWritePointer (0);
    juce::FloatVectorOperations::copy (level, workBuffer.getReadPointer (0), numSamples);
    for (int ch = 1; ch < numChannels; ++ch)
        juce::FloatVectorOperations::add (level, workBuffer.getReadPointer (ch), numSamples);
    // The samples are averaged with their signs: 0.6 and 0.2 give 0.4, while 0.4 and -0.4 give 0.
    if (numChannels > 1)
        juce::FloatVectorOperations::multiply (level, 1.0f / (float) numChannels, numSamples);

    // Needed in feed-back mode too, because parkFeedForward() snaps the feed-forward smoothers to
    // the values cached here.
    gainComputer.updateCoefficients (thresholdDB, ratioParam->getCurrentValue());

    const auto speed = speedParam->getCurrentValue();
    const auto opto = optoParam->getCurrentValue();
    if (modeParam->getIndex() == FeedBack)
    {
        feedBackCell.attackTime = ferrox::opto::VactrolModel::compressorAttackTime (speed);
        feedBackCell.releaseTime = ferrox::opto::VactrolModel::compressorReleaseTime (speed);
        feedBackCell.levelSkew = 1.5f * opto;
        processFeedBack (numSamples);
    }
    else
    {
        feedForwardCell.setCompressorSpeed (speed, opto);
        processFeedForward (numSamples);
    }

    const auto* gains = gainBuffer.getReadPointer (0);
    for (int ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::multiply (workBuffer.getWritePointer (ch), gains, numSamples);

    // The output gain follows the compression in both modes, so the detector never sees it.
    outputGain.stage.gain = decibelsToGain (outputGainParam->getCurrentValue());
    outputGain.stage.process (ferrox::BlockView { workBuffer });

    publishOutputs();
}

// The cell overwrites levelBuffer with its own level, so the same samples feed the gain computer
// and the Level output.
void Opto_Comp::processFeedForward (int numSamples)
{
    auto* level = levelBuffer.getWritePointer (0);
    feedForwardCell.processBlock (level, numSamples);

    gainComputer.thresholdSmoother.smoother.process (decibelsToGain (gainComputer.thresholdDBCache), numSamples);
    gainComputer.ratioSmoother.smoother.process (gainComputer.ratioCache, numSamples);
    gainComputer.computeGains (level, gainBuffer.getWritePointer (0), numSamples);

    // The feed-back loop starts from rest when it is selected.
    feedBackRatioSmoother.snapTo (ratioParam->getCurrentValue());
    feedBackCell.state = 0.0f;
}

void Opto_Comp::processFeedBack (int numSamples)
{
    auto& cell = feedBackCell;
    cell.thresholdGain = feedBackThresholdGain;

    feedBackRatioSmoother.smoother.process (ratioParam->getCurrentValue(), numSamples);
    const auto* ratios = feedBackRatioSmoother.smoother.getBuffer();

    auto* level = levelBuffer.getWritePointer (0);
    auto* gains = gainBuffer.getWritePointer (0);
    // The detector level is kept in a local during the loop and stored at the end, so the next
    // block continues from it.
    auto y = cell.state;
    for (int n = 0; n < numSamples; ++n)
    {
        // Rectifying and adding the floor keeps x above zero, which the division by x below relies
        // on.
        const auto x = std::abs (level[n]) + feedBackInputFloor;
        const auto m = ratios[n] + 1.0f;
        const auto b = std::pow (cell.thresholdGain, m - 1.0f) * x;
        // For a ratio of 4, m is 5, p is -3 and q is -4. Over ratios 1 to 10, p runs from 0 to -9.
        const auto p = 2.0f - m;
        const auto q = 1.0f - m;

        // The cell's time constant follows its present level, as in the feed-forward cell.
        const auto skewFactor = ferrox::opto::fastExp (cell.levelSkew * y);
        // Which time constant applies depends on the solved level itself, so both cases are solved
        // and one is chosen afterwards. With levelSkew 0.75 and y = 0.4 the factor is about 1.35,
        // which stretches a 10 ms attack to about 13.5 ms.
        const FeedBackCandidate attack { cell.attackTime * skewFactor, cell.samplePeriod, y, b, p, q, x };
        const FeedBackCandidate release { cell.releaseTime * skewFactor, cell.samplePeriod, y, b, p, q, x };

        // The attack solution is used while the detector is below it. With y = 0.2 and attack.z =
        // 0.5, the new y lands between the two, because the one-pole weights add up to 1.
        const auto& chosen = y < attack.z ? attack : release;
        y = chosen.detectorLevel();

        level[n] = y;
        // z is the compressed level, so z / x is the gain. At low levels z can come out above x,
        // and the cap keeps the stage from boosting.
        gains[n] = juce::jmin (1.0f, chosen.z / x);
    }
    cell.state = y;

    parkFeedForward();
}

// Runs after every feed-back block and while bypassed. The smoothers take the cached threshold and
// ratio, so feed-forward mode resumes without a ramp from older values; the caches hold what
// updateCoefficients() last stored.
void Opto_Comp::parkFeedForward()
{
    feedForwardCell.state = 0.0f;
    gainComputer.thresholdSmoother.snapTo (decibelsToGain (gainComputer.thresholdDBCache));
    gainComputer.ratioSmoother.snapTo (gainComputer.ratioCache);
}

void Opto_Comp::processAudioBypassed (juce::AudioBuffer<float>& buffer)
{
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();

    // Snapping both gains on every bypassed block keeps them at the knobs' values, so leaving
    // bypass does not start a ramp from an old gain.
    inputGain.snapTo (decibelsToGain (inputGainParam->getCurrentValue()));
    outputGain.snapTo (decibelsToGain (outputGainParam->getCurrentValue()));
    parkFeedForward();

    sizeBuffer (levelBuffer, 1, numSamples);
    // Clearing makes the Level output zero rather than a repeat of the last detector levels.
    levelBuffer.clear();

    sizeBuffer (workBuffer, numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        workBuffer.copyFrom (ch, 0, buffer, ch, 0, numSamples);

    publishOutputs();
}

// The slots hold pointers to member buffers, not copies, so their contents last until the next
// block rewrites them. Slot order must match the output port list in the constructor: Audio, then
// Level.
void Opto_Comp::publishOutputs()
{
    outputBufferSlot (0) = &workBuffer;
    outputBufferSlot (1) = &levelBuffer;
}

FERROX_PROCESSOR_FACTORY (Opto_Comp);
