/*
 * Shapes audio with one selectable curve, handing it a smoothed drive gain and both channels in a
 * single four-lane call per sample frame. The constructor caches pointers to the drive and shape
 * parameters, and processAudio reads both once per block. The curves come from a shared array of
 * functions, while the memory they need lives here in shapeState and goes into every call. prepare
 * comes before processAudio, since it gives the gain ramp its length.
 */
#include "Waveshaper.h"
#include <thrum/graph/ProcessorStore.h>
#include "WaveshapeComboBox.h"

#include <thrum/core/ParamUtils.h>
#include <thrum/processors/common/SmootherTarget.h>

namespace
{
constexpr double driveRampSeconds = 0.05;

ParameterList createParameterLayout()
{
    ParameterList params;
    createOnOffParameter (params, true);
    // A centre of -1000 dB keeps the drive knob linear in dB.
    ferrox::ParamUtils::createGainDBParameter (params, juce::ParameterID { "drive", 0 }, "Drive", -6.0f, 30.0f, 0.0f, -1000.0f);
    // The default index 40 is "OJD" in the shape list.
    params.push_back (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "shape", 0 }, "Shape", ferrox::drive::shapeNames, 40));
    return params;
}
} // namespace

Waveshaper::Waveshaper (juce::UndoManager* undoManager)
    : BaseProcessor ("Waveshaper", createParameterLayout(), undoManager)
{
    driveParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("drive"));
    shapeParam = getVTS().getRawParameterValue ("shape");
    jassert (driveParam != nullptr && shapeParam != nullptr);

    uiOptions.backgroundColour = juce::Colour (0xFF123463);
    uiOptions.powerColour = juce::Colour (0xFFFF9000);
    uiOptions.description = "Drives the signal into one of 42 waveshaping curves: clippers, rectifiers, wavefolders, harmonic and fuzz shapes.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
}

Waveshaper::~Waveshaper() = default;

bool Waveshaper::getCustomComponents (juce::OwnedArray<juce::Component>& components, ferrox::HostContextProvider& hostContextProvider)
{
    components.add (std::make_unique<WaveshapeComboBox> (getVTS(), hostContextProvider));
    return false;
}

float Waveshaper::getDriveGain() const noexcept
{
    return juce::Decibels::decibelsToGain (driveParam->getCurrentValue());
}

void Waveshaper::prepare (double sampleRate, int /*samplesPerBlock*/)
{
    driveSmooth.reset (sampleRate, driveRampSeconds);
    // Starts at the present drive, so the first block does not glide in from an older gain. At 48
    // kHz a later change takes about 2400 samples.
    driveSmooth.setCurrentAndTargetValue (getDriveGain());
}

void Waveshaper::processAudio (juce::AudioBuffer<float>& buffer)
{
    using Batch = ferrox::drive::ShapeBatch;

    ferrox::processors::setSmootherTarget (driveSmooth, getDriveGain());

    const auto shape = (int) shapeParam->load();
    if (shape != lastShape)
    {
        // The new curve starts from silence, not from the old curve's histories.
        lastShape = shape;
        shapeState.clear();
    }
    // Guards the array index below; a block with no valid curve passes through unchanged.
    if (shape < 0 || shape >= ferrox::drive::numShapes)
        return;

    const auto shapeFunction = ferrox::drive::shapeFunctions[(size_t) shape];
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();
    if (numChannels != 1 && numChannels != 2)
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = numChannels == 2 ? buffer.getWritePointer (1) : nullptr;
    // Lanes 2 and 3 stay 0 throughout, and in mono lane 1 does too.
    alignas (16) float lanes[Batch::size] {};
    for (int n = 0; n < numSamples; ++n)
    {
        lanes[0] = left[n];
        lanes[1] = right != nullptr ? right[n] : 0.0f;
        // The gain advances once per frame, not per channel, so left and right get the same drive
        // at every instant.
        const auto y = shapeFunction (shapeState, Batch::load_aligned (lanes), Batch (driveSmooth.getNextValue()));

        alignas (16) float out[Batch::size];
        y.store_aligned (out);
        left[n] = out[0];
        if (right != nullptr)
            right[n] = out[1];
    }
}

FERROX_PROCESSOR_FACTORY (Waveshaper);
