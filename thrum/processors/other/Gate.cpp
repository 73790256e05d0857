/*
 * Mutes the signal while its level stays low. Each block is averaged to mono, a peak follower
 * writes the level into levelAndGain, computeGains overwrites those levels with smoothed gains,
 * and the same gains multiply every channel ahead of the make-up gain. Parameters are read once
 * per block, so a change takes effect at a block boundary. The state, hold counter and previous
 * level carry over between blocks, and prepare puts them back to a closed gate.
 */
#include "Gate.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/core/ProjectLinks.h>
#include <thrum/processors/common/PortBuffers.h>

namespace
{
constexpr double makeupRampSeconds = 0.02;

ParameterList createParameterLayout()
{
    using namespace ferrox::ParamUtils;
    // The centre skew puts 100 ms at the middle of the hold and release knobs, although both
    // ranges run up to 1000 ms.
    const auto timeSkew = getCentreSkew (10.0f, 1000.0f, 100.0f);
    ParameterList params;
    createOnOffParameter (params, true);
    createGainDBParameter (params, { "thresh", 0 }, "Threshold", -60.0f, 0.0f, -35.0f, -1000.0f);
    createTimeMsParameter (params, { "attack", 0 }, "Attack", { 1.0f, 100.0f, 0.0f, getCentreSkew (1.0f, 100.0f, 10.0f) }, 10.0f);
    createTimeMsParameter (params, { "hold", 0 }, "Hold", { 10.0f, 1000.0f, 0.0f, timeSkew }, 200.0f);
    createTimeMsParameter (params, { "release", 0 }, "Release", { 10.0f, 1000.0f, 0.0f, timeSkew }, 400.0f);
    createGainDBParameter (params, { "makeup", 0 }, "Gain", -12.0f, 12.0f, 0.0f, -1000.0f);
    return params;
}
} // namespace

void Gate::GateState::prepare (double sampleRate, int samplesPerBlock)
{
    levelAndGain.setSize (1, samplesPerBlock);
    levelAndGain.clear();
    detector.prepare (sampleRate, samplesPerBlock);
    gainSmoother.prepare (sampleRate, samplesPerBlock);
    previousLevel = 0.0f;
    state = State::closed;
    holdCounterMs = 0.0f;
    // At 48 kHz this is about 0.0208 ms, so a 200 ms hold lasts about 9600 samples whatever the
    // block size.
    msPerSample = 1000.0f / (float) sampleRate;
}

void Gate::GateState::computeGains (int numSamples) noexcept
{
    auto* data = levelAndGain.getWritePointer (0);
    for (int n = 0; n < numSamples; ++n)
    {
        // Copied out first: the same slot receives the gain below, and the level is still needed
        // for previousLevel.
        const auto level = data[n];

        if (state == State::closed && level > threshold)
        {
            state = State::open;
            holdCounterMs = 0.0f;
        }

        // A flat level, such as 0.5 followed by 0.5, is not a fall, so the gate stays open and the
        // hold time does not start.
        if (state == State::open && level < previousLevel)
            state = State::hold;

        auto target = state == State::closed ? 0.0f : 1.0f;
        if (state == State::hold)
        {
            // Counted from the first fall after opening: a rising level does not restart it.
            holdCounterMs += msPerSample;
            // Both conditions must hold on the same sample. With a 200 ms hold, a level still over
            // the threshold at 250 ms keeps the target at 1, and the first later sample under it
            // closes the gate at once.
            if (level < threshold && holdCounterMs > holdTimeMs)
            {
                state = State::closed;
                target = 0.0f;
            }
        }

        previousLevel = level;
        // The target jumps between 0 and 1. The smoother turns each jump into a ramp, which avoids
        // clicks.
        data[n] = gainSmoother.processSample (target);
    }
}

Gate::Gate (juce::UndoManager* undoManager)
    : BaseProcessor ("Gate", createParameterLayout(), undoManager)
{
    auto& tree = getVTS();
    const auto lookUp = [&tree] (const char* id) { return dynamic_cast<ferrox::FloatParameter*> (tree.getParameter (id)); };
    threshParam = lookUp ("thresh");
    attackParam = lookUp ("attack");
    holdParam = lookUp ("hold");
    releaseParam = lookUp ("release");
    makeupParam = lookUp ("makeup");
    jassert (threshParam != nullptr && attackParam != nullptr && holdParam != nullptr && releaseParam != nullptr && makeupParam != nullptr);

    // Forest green brightened by 0.1, gold brightened by 0.1.
    uiOptions.backgroundColour = juce::Colour { 0xFF369536 };
    uiOptions.powerColour = juce::Colour { 0xFFFFDA17 };
    uiOptions.description = "A simple noise gate.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
    uiOptions.infoLink = ferrox::projectWebPage;
    uiOptions.paramIDsToSkip.add ("makeup");
}

Gate::~Gate() = default;

void Gate::prepare (double sampleRate, int samplesPerBlock)
{
    monoBuffer.setSize (1, samplesPerBlock);
    monoBuffer.clear();
    gate.prepare (sampleRate, samplesPerBlock);

    makeupGain.prepare ({ sampleRate, (juce::uint32) samplesPerBlock, 2 });
    makeupGain.setRampDurationSeconds (makeupRampSeconds);
}

void Gate::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();

    // The signed mean: channels in opposite phase cancel.
    monoBuffer.setSize (1, numSamples, false, false, true);
    ferrox::processors::averageChannels (buffer, monoBuffer, numSamples);
    monoBuffer.setNotClear();

    const auto attackMs = attackParam->getCurrentValue();
    gate.detector.setParameters (detectorAttackMs, 4.0f * attackMs);
    gate.gainSmoother.setParameters (attackMs, releaseParam->getCurrentValue());
    // The detected levels are linear, so the threshold is converted to match: -35 dB becomes about
    // 0.0178.
    gate.threshold = juce::Decibels::decibelsToGain (threshParam->getCurrentValue(), -1000.0f);
    gate.holdTimeMs = holdParam->getCurrentValue();

    gate.levelAndGain.setSize (1, numSamples, false, false, true);
    gate.detector.processBlock (ferrox::BlockView { monoBuffer, numSamples }, gate.levelAndGain.getWritePointer (0));
    gate.computeGains (numSamples);

    const auto* gains = gate.levelAndGain.getReadPointer (0);
    for (int ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::multiply (buffer.getWritePointer (ch), gains, numSamples);

    // Applied after the gating, so the make-up gain never shifts the level that is compared with
    // the threshold.
    makeupGain.setGainDecibels (makeupParam->getCurrentValue());
    auto block = juce::dsp::AudioBlock<float> { buffer }.getSubBlock (0, (size_t) numSamples);
    makeupGain.process (juce::dsp::ProcessContextReplacing<float> { block });
}

FERROX_PROCESSOR_FACTORY (Gate);
