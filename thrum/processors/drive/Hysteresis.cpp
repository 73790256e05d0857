/*
 * Distorts up to two channels together, one in each lane of a pair of doubles. A block is copied
 * at twice its level into doubleBuffer, run through the shared state sample by sample, and
 * narrowed back to float. The smoothers live in that state: processAudio gives them the
 * parameters' values as targets, then derives the coefficients once per block when they rest, or
 * per sample while one moves.
 */
#include "Hysteresis.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>

namespace
{
ParameterList createParameterLayout()
{
    ParameterList params;
    createOnOffParameter (params, true);
    ferrox::ParamUtils::createPercentParameter (params, { "sat", 0 }, "Saturation", 0.5f);
    ferrox::ParamUtils::createPercentParameter (params, { "drive", 0 }, "Drive", 0.5f);
    ferrox::ParamUtils::createPercentParameter (params, { "width", 0 }, "Width", 0.5f);
    return params;
}
} // namespace

Hysteresis::Hysteresis (juce::UndoManager* undoManager)
    : BaseProcessor ("Hysteresis", createParameterLayout(), undoManager)
{
    satParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("sat"));
    driveParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("drive"));
    widthParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("width"));
    jassert (satParam != nullptr && driveParam != nullptr && widthParam != nullptr);

    uiOptions.backgroundColour = juce::Colour (0xff8b3232);
    uiOptions.powerColour = juce::Colour (0xffeaa92c);
    uiOptions.description = "Nonlinear hysteresis distortion, similar to the distortion created by "
                            "magnetic tape, or an overdriven transformer.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
}

Hysteresis::~Hysteresis() = default;

void Hysteresis::prepare (double sampleRate, int samplesPerBlock)
{
    state.prepare (sampleRate, driveParam->getCurrentValue(), satParam->getCurrentValue(), widthParam->getCurrentValue());

    // A block size of zero still gets a buffer of one sample.
    const auto numSamples = juce::jmax (1, samplesPerBlock);
    if (doubleBuffer.getNumChannels() != 2 || doubleBuffer.getNumSamples() != numSamples)
        doubleBuffer.setSize (2, numSamples, false, false, true);
}

// Reads the smoothers without advancing them, so a ramping caller must step them first. The order
// is drive, saturation, width, as in state.prepare; all are doubles, so a mix-up would compile.
void Hysteresis::setCoefficientsFromSmoothers() noexcept
{
    state.setCoefficients ((double) state.driveSmooth.getCurrentValue(), (double) state.satSmooth.getCurrentValue(),
                           (double) state.widthSmooth.getCurrentValue());
}

void Hysteresis::processAudio (juce::AudioBuffer<float>& buffer)
{
    using Lanes = ferrox::drive::HysteresisState::Lanes;

    const auto numChannels = juce::jmin (2, buffer.getNumChannels());
    const auto numSamples = buffer.getNumSamples();
    // Leaves before the buffer is resized and before the smoothers get new targets.
    if (numChannels == 0 || numSamples == 0)
        return;

    // keepExisting with avoidReallocating: a block within the prepared size moves nothing.
    doubleBuffer.setSize (2, numSamples, false, false, true);
    // Doubles the level on the way in: a sample of 0.25 enters the state as 0.5.
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* in = buffer.getReadPointer (ch);
        auto* out = doubleBuffer.getWritePointer (ch);
        for (int n = 0; n < numSamples; ++n)
            out[n] = 2.0 * (double) in[n];
    }

    auto* lane0 = doubleBuffer.getWritePointer (0);
    // In mono both pointers name the same channel, so the two lanes are loaded with equal samples.
    auto* lane1 = numChannels > 1 ? doubleBuffer.getWritePointer (1) : lane0;

    // Targets must be set before the ramping test below: a knob moved since the last block starts
    // its ramp here and would otherwise be missed for this block.
    state.driveSmooth.setTargetValue (driveParam->getCurrentValue());
    state.satSmooth.setTargetValue (satParam->getCurrentValue());
    state.widthSmooth.setTargetValue (widthParam->getCurrentValue());

    // Decided once per block. If a ramp ends at sample 100 of 512, the other 412 samples still
    // recompute the coefficients, from values that no longer change.
    const auto ramping = state.driveSmooth.isSmoothing() || state.satSmooth.isSmoothing() || state.widthSmooth.isSmoothing();
    if (! ramping)
        setCoefficientsFromSmoothers();

    // Two doubles fill 16 bytes, and the aligned load and store need that alignment.
    alignas (16) double lanes[2];
    for (int n = 0; n < numSamples; ++n)
    {
        if (ramping)
        {
            // The returned values are dropped on purpose; the call below reads each smoother's
            // current value after this step.
            state.driveSmooth.getNextValue();
            state.satSmooth.getNextValue();
            state.widthSmooth.getNextValue();
            setCoefficientsFromSmoothers();
        }

        lanes[0] = lane0[n];
        lanes[1] = lane1[n];
        state.processSample (Lanes::load_aligned (lanes)).store_aligned (lanes);
        // A mono block's channel sits in both lanes; it takes the second's result.
        lane0[n] = numChannels > 1 ? lanes[0] : lanes[1];
        if (numChannels > 1)
            lane1[n] = lanes[1];
    }

    // Only the processed channels are written back, so a third or later channel keeps its input.
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* in = doubleBuffer.getReadPointer (ch);
        auto* out = buffer.getWritePointer (ch);
        for (int n = 0; n < numSamples; ++n)
            out[n] = (float) in[n];
    }
}

FERROX_PROCESSOR_FACTORY (Hysteresis);
