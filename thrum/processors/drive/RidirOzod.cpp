/*
 * Plays a trained network between two gains that come from a single control. Each block is scaled
 * by the ramped input gain, run through one network per channel, trimmed by a gain that falls as
 * the input gain rises, and passed to the DC blocker. The constructor loads the weights, so
 * prepare only sets rates and block sizes and then runs processAudio on silence, which has to come
 * last because it uses all the other members.
 */
#include "RidirOzod.h"

#include <thrum/graph/ProcessorStore.h>

#include <BinaryData.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/processors/common/WarmUp.h>

#include "CircuitSettling.h"

namespace
{
ParameterList createParameterLayout()
{
    ParameterList params;
    createOnOffParameter (params, true);
    ferrox::ParamUtils::createGainDBParameter (params, { "gain", 0 }, "Gain", -48.0f, 6.0f, -12.0f, -12.0f);
    return params;
}
} // namespace

RidirOzod::RidirOzod (juce::UndoManager* undoManager)
    : BaseProcessor ("Ridir Ozod", createParameterLayout(), undoManager)
{
    gainDBParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("gain"));
    jassert (gainDBParam != nullptr);

    uiOptions.backgroundColour = juce::Colours::darkred.brighter (0.1f);
    uiOptions.powerColour = juce::Colours::cyan.brighter (0.1f);
    uiOptions.description = "Emulation of a HEAVY distortion signal chain.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };

    // One parse serves both channels; the embedded document is well formed, so an error here is a build fault.
    const auto* text = BinaryData::ridir_ozod_model_json;
    const auto document = nlohmann::json::parse (text, text + BinaryData::ridir_ozod_model_jsonSize);
    // The sizes 1 and 28 have to agree with the ResampledLstm1x28 type that takes the weights.
    // Both channels get the same weights, but each has a network of its own because the recurrent
    // state must not mix between them.
    const auto weights = ferrox::neural::readLstmStateDict (document, 1, 28);
    for (auto& rnn : rnns)
        rnn.loadWeights (weights, modelSampleRate);
}

double RidirOzod::warmUpSeconds() noexcept
{
    using namespace ferrox::drive;
    // The longer time wins, so the 0.1 s gain ramp is covered even if the blocker settles sooner.
    return std::max (settlingSeconds (memberDCBlockerTimeConstant()), inputGainRampSeconds);
}

void RidirOzod::prepare (double sampleRate, int samplesPerBlock)
{
    // The warm-up runs fixed passes, which may be longer than the host's blocks.
    const auto internalBlockSize = juce::jmax (samplesPerBlock, ferrox::processors::warmUpBlockSize);

    inputGain.prepare ({ sampleRate, (juce::uint32) internalBlockSize, 2 });
    inputGain.setRampDurationSeconds (inputGainRampSeconds);

    for (auto& rnn : rnns)
        rnn.prepare (sampleRate, internalBlockSize);

    dcBlocker.prepare (sampleRate, internalBlockSize);

    // The network's state and the DC blocker settle on silence, and the input gain's ramp
    // ends, before the first real block: the same time at every rate.
    ferrox::processors::warmUpOnSilence (warmUpBuffer, ferrox::processors::samplesForSettling (warmUpSeconds(), sampleRate),
                                         [this] (juce::AudioBuffer<float>& pass) { processAudio (pass); });
}

void RidirOzod::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());
    // One reading serves both the input gain and the trim, so the two belong to the same setting
    // throughout a block.
    const auto gainDB = gainDBParam->getCurrentValue();

    inputGain.setGainDecibels (gainDB);
    // The gain was prepared for two channels, so a wider buffer is cut down to its first two here.
    auto block = juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, (size_t) numChannels);
    inputGain.process (juce::dsp::ProcessContextReplacing<float> (block));

    for (int ch = 0; ch < numChannels; ++ch)
        rnns[(size_t) ch].process (buffer.getWritePointer (ch), numSamples);

    // At -12 dB the trim is (-48 + 12) / 10 = -3.6 dB, a factor of about 0.66; at +6 dB it is -5.4
    // dB, about 0.54. A rise of 18 dB in front thus costs only 1.8 dB behind.
    const auto outputGain = juce::Decibels::decibelsToGain (outputGainDB (gainDB));
    for (int ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::multiply (buffer.getWritePointer (ch), outputGain, numSamples);

    dcBlocker.processAudio (buffer);
}

FERROX_PROCESSOR_FACTORY (RidirOzod);
