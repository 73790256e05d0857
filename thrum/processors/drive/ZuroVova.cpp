#include "ZuroVova.h"

#include <BinaryData.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/processors/common/WarmUp.h>

namespace
{
ParameterList createParameterLayout()
{
    ParameterList params;
    createOnOffParameter (params, true);
    ferrox::ParamUtils::createPercentParameter (params, { "gain", 0 }, "Gain", 0.5f);
    return params;
}

/** The two built-in trainings, read from their documents once per process, so that prepare only copies weights. */
struct BuiltInModels
{
    ferrox::neural::LstmStateDict model96k;
    ferrox::neural::LstmStateDict model88k;
};

const BuiltInModels& builtInModels()
{
    static const BuiltInModels models {
        ferrox::neural::readLstmStateDictText (BinaryData::zuro_vova_model_96k_json, (std::size_t) BinaryData::zuro_vova_model_96k_jsonSize, 2, 24),
        ferrox::neural::readLstmStateDictText (BinaryData::zuro_vova_model_88_2k_json, (std::size_t) BinaryData::zuro_vova_model_88_2k_jsonSize, 2, 24),
    };
    return models;
}

constexpr float highPassCutoffHz = 15.0f;
} // namespace

ZuroVova::ZuroVova (juce::UndoManager* undoManager)
    : BaseProcessor ("Zuro Vova", createParameterLayout(), undoManager)
{
    gainParam.attachParameter (dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("gain")));
    gainParam.setRampLengthSeconds (0.05);

    // Parses the documents on the first construction (message thread), never in prepare.
    builtInModels();

    uiOptions.backgroundColour = juce::Colours::darkred.brighter (0.1f);
    uiOptions.powerColour = juce::Colours::cyan.brighter (0.1f);
    uiOptions.description = "Emulation of a HEAVY bass distortion signal chain.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
}

ZuroVova::~ZuroVova() = default;

void ZuroVova::prepare (double sampleRate, int samplesPerBlock)
{
    // The 88.2 kHz training serves the 44.1 kHz family, the 96 kHz one every other rate.
    const auto& builtIn = builtInModels();
    const auto in44100Family = ((juce::int64) sampleRate) % 44100 == 0;
    for (auto& model : models)
    {
        if (in44100Family)
            model.loadWeights (builtIn.model88k, 88200.0);
        else
            model.loadWeights (builtIn.model96k, 96000.0);
    }

    // The warm-up runs fixed passes, which may be longer than the host's blocks.
    const auto internalBlockSize = juce::jmax (samplesPerBlock, ferrox::processors::warmUpBlockSize);
    const auto factorExponent = sampleRate <= 48000.0 ? 1 : 0;
    oversampling.reset();
    oversampling = std::make_unique<juce::dsp::Oversampling<float>> (2, (size_t) factorExponent,
                                                                      juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR,
                                                                      true, false);
    oversampling->initProcessing ((size_t) internalBlockSize);
    const auto factor = (int) oversampling->getOversamplingFactor();

    for (auto& model : models)
        model.prepare (factor * sampleRate, factor * internalBlockSize);

    gainParam.setRampLengthSeconds (0.05);
    gainParam.prepare (factor * sampleRate, factor * internalBlockSize);
    gainParam.reset();

    highPass.prepare ({ sampleRate, (juce::uint32) internalBlockSize, 2 });
    highPass.setCutoffFrequency (highPassCutoffHz);

    ferrox::processors::warmUpOnSilence (warmUpBuffer, 5000, [this] (juce::AudioBuffer<float>& pass) { processAudio (pass); });
}

void ZuroVova::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());
    const auto numSamples = buffer.getNumSamples();
    auto block = juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, (size_t) numChannels);

    auto upsampled = oversampling->processSamplesUp (block);
    const auto numUpsampled = (int) upsampled.getNumSamples();

    // One gain value per processing-rate sample; a resampling network holds the last one past them.
    gainParam.process (numUpsampled);
    for (int ch = 0; ch < numChannels; ++ch)
        models[(size_t) ch].process (upsampled.getChannelPointer ((size_t) ch), numUpsampled, gainParam.getBuffer(), numUpsampled, false);

    oversampling->processSamplesDown (block);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* x = buffer.getWritePointer (ch);
        for (int n = 0; n < numSamples; ++n)
            x[n] = highPass.processSample (ch, x[n]).highpass;
    }
}
