/*
 * Boosts a chosen frequency range through a simulated transistor stage. Each of up to two channels
 * is scaled, clipped, filtered at a smoothed corner and run through its own iterated stage; a DC
 * blocker, a ramped output gain and a tanh limiter follow. The stage rests at an offset, so the
 * blocker has to come before the large gain. For the same reason prepare ends by running
 * processAudio on silence until that offset has died away.
 */
#include "RangeBooster.h"

#include <thrum/graph/ProcessorStore.h>

#include "HighQualityOption.h"

#include <thrum/core/ParamUtils.h>
#include <thrum/processors/common/WarmUp.h>

#include "CircuitSettling.h"

namespace
{
ParameterList createParameterLayout()
{
    ParameterList params;
    createOnOffParameter (params, true);
    ferrox::ParamUtils::createFreqParameter (params, juce::ParameterID { "range", 0 }, "Range", 250.0f, 5000.0f, 2600.0f, 2600.0f);
    // A centre of -1000 dB keeps the boost knob linear in dB.
    ferrox::ParamUtils::createGainDBParameter (params, juce::ParameterID { "boost", 0 }, "Boost", -30.0f, 12.0f, 0.0f, -1000.0f);
    ferrox::drive::createHighQualityParameter (params, false);
    return params;
}
} // namespace

RangeBooster::RangeBooster (juce::UndoManager* undoManager)
    : BaseProcessor ("Range Booster", createParameterLayout(), undoManager),
      warmUpBuffer (2, ferrox::processors::warmUpBlockSize)
{
    rangeParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("range"));
    boostParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("boost"));
    highQualityParam = getVTS().getRawParameterValue (ferrox::drive::highQualityParameterID);
    // The pointers are used unchecked from here on, so an id or type that does not match the
    // layout has to show up here in debug builds.
    jassert (rangeParam != nullptr && boostParam != nullptr && highQualityParam != nullptr);

    addPopupMenuParameter (ferrox::drive::highQualityParameterID);

    uiOptions.backgroundColour = juce::Colours::grey.brighter (0.7f);
    uiOptions.powerColour = juce::Colours::orangered.brighter (0.1f);
    uiOptions.description = "Range booster effect inspired by the Dallas Rangemaster pedal.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
}

RangeBooster::~RangeBooster() = default;

// Read afresh for each block, so the quality can change while playing, at a block boundary.
int RangeBooster::getNumIterations() const noexcept
{
    using Stage = ferrox::drive::RangeBoosterStage;
    return ferrox::drive::isHighQualityOn (*highQualityParam) ? Stage::highQualityIterations : Stage::normalIterations;
}

// Resets the stages first and warms up last, since the warm-up runs processAudio through them.
void RangeBooster::prepare (double sampleRate, int samplesPerBlock)
{
    fs = (float) sampleRate;

    for (auto& smoother : cutoffSmooth)
    {
        // The ramp is given as a number of samples. The value is then set directly, so the first
        // block starts at the knob's corner instead of sliding to it.
        smoother.reset ((int) (rampSeconds * sampleRate));
        smoother.setCurrentAndTargetValue (rangeParam->getCurrentValue());
    }

    for (auto& filter : rangeFilter)
        filter.state = {};

    for (auto& s : stage)
        s.prepare (fs);

    dcBlocker.prepare (sampleRate, samplesPerBlock);

    outputGain.prepare ({ sampleRate, (juce::uint32) juce::jmax (1, samplesPerBlock), 2 });
    outputGain.setRampDurationSeconds (rampSeconds);

    // On silence the transistor stage rests at an offset of about -1, which the DC blocker
    // takes away while the output gain (up to +66 dB) amplifies what is left of it: the
    // warm-up lasts as long as the blocker takes to bring that below hearing, the same time
    // at every rate. Fixed-size passes on a scratch buffer made with the processor, so it
    // ends for any block size and allocates nothing here.
    using namespace ferrox::drive;
    // A copy, so that measuring the resting output with one silent sample leaves the real stage as
    // prepared.
    auto probe = stage[0];
    const auto restOffset = std::abs (probe.processSample (0.0, getNumIterations()));
    // Uses the top of the boost range and not the present setting, so turning the knob up later
    // does not uncover a remainder. With an offset of 1 and +66 dB, a gain of about 1995, the
    // disturbance below is about 2822.
    const auto maxOutputGain = juce::Decibels::decibelsToGain ((double) boostParam->getNormalisableRange().end + (double) fixedGainDB);
    const auto disturbance = juce::MathConstants<double>::sqrt2 * restOffset * maxOutputGain; // a Butterworth's step response stays within sqrt 2 of its envelope
    const auto seconds = std::max (settlingSeconds (memberDCBlockerTimeConstant(), disturbance), rampSeconds);
    ferrox::processors::warmUpOnSilence (warmUpBuffer, ferrox::processors::samplesForSettling (seconds, sampleRate),
                                         [this] (juce::AudioBuffer<float>& pass) { processAudio (pass); });
}

// Each channel has its own smoother and filter, so both step through the same corners although
// they are processed one after the other. The filter is used as a single channel, hence the index
// 0.
void RangeBooster::processRangeFilter (float* x, int numSamples, int channel) noexcept
{
    auto& smoother = cutoffSmooth[(size_t) channel];
    auto& filter = rangeFilter[(size_t) channel];

    smoother.setTargetValue (rangeParam->getCurrentValue());
    // With no ramp running, one corner serves the whole block.
    if (! smoother.isSmoothing())
    {
        filter.setCorner (smoother.getTargetValue(), fs);
        filter.process (x, numSamples, 0);
        return;
    }

    // While the corner moves, the filter is set anew and run one sample at a time, its state
    // carrying over between calls.
    for (int n = 0; n < numSamples; ++n)
    {
        filter.setCorner (smoother.getNextValue(), fs);
        filter.process (x + n, 1, 0);
    }
}

void RangeBooster::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());
    const auto numIterations = getNumIterations();

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* x = buffer.getWritePointer (ch);
        // After the scaling, the clip is reached at input samples of 5 and -5.
        juce::FloatVectorOperations::multiply (x, 0.2f, numSamples);
        juce::FloatVectorOperations::clip (x, x, -1.0f, 1.0f, numSamples);

        processRangeFilter (x, numSamples, ch);

        auto& transistor = stage[(size_t) ch];
        for (int n = 0; n < numSamples; ++n)
            x[n] = (float) transistor.processSample ((double) x[n], numIterations);
    }

    // Has to come before the gain, which would otherwise raise the stage's resting offset and push
    // the tanh to one side.
    dcBlocker.processAudio (buffer);

    outputGain.setGainDecibels (boostParam->getCurrentValue() + fixedGainDB);
    // The gain was prepared for two channels, so further ones are kept out of the block.
    auto block = juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, (size_t) numChannels);
    outputGain.process (juce::dsp::ProcessContextReplacing<float> (block));

    // Holds the output within 0.95 either way, however high the boost: a sample of 1 becomes 0.95
    // * 0.762, about 0.72, while small ones are merely scaled by about 0.95.
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* x = buffer.getWritePointer (ch);
        for (int n = 0; n < numSamples; ++n)
            x[n] = 0.95f * std::tanh (x[n]);
    }
}

FERROX_PROCESSOR_FACTORY (RangeBooster);
