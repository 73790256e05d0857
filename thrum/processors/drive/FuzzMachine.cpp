/*
 * Runs a fuzz as LSTM networks between an up- and a down-sampler, followed by a high-pass and a
 * smoothed volume. The inner path works at oversamplingFactor times the host rate, so prepare
 * fixes that factor before it sizes the rest. It then lets settle push silent blocks through the
 * same processAudio the host calls, so the states are at rest before audible input arrives. If
 * that fails, the path is prepared again and starts from cleared states.
 */
#include "FuzzMachine.h"

#include <thrum/graph/ProcessorStore.h>

#include <BinaryData.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/processors/common/WarmUp.h>

#include <cmath>
#include <limits>

namespace
{
// The constructor looks up "fuzz", "model" and "vol" by these ids, so an id changed here alone
// leaves a null pointer there.
ParameterList createParameterLayout()
{
    ParameterList params;
    createOnOffParameter (params, true);
    ferrox::ParamUtils::createPercentParameter (params, { "fuzz", 0 }, "Fuzz", 0.5f);
    // Mode_1z5 shows as "Mode 1.5": blanks for underscores, then full stops for the letter z.
    params.push_back (std::make_unique<ferrox::EnumChoiceParameter<FuzzMachine::Model>> (
        juce::ParameterID { "model", 0 }, "Mode", FuzzMachine::Model::Mode_2, ferrox::EnumNames::CharacterMap { { '_', ' ' }, { 'z', '.' } }));
    ferrox::ParamUtils::createPercentParameter (params, { "vol", 0 }, "Volume", 0.5f);
    return params;
}

/** The four built-in models, read from their documents once per process, so that prepare only copies weights. */
struct BuiltInModels
{
    ferrox::neural::LstmStateDict mode15At96k;
    ferrox::neural::LstmStateDict mode2At96k;
    ferrox::neural::LstmStateDict mode15At88k;
    ferrox::neural::LstmStateDict mode2At88k;
};

const BuiltInModels& builtInModels()
{
    // The four documents fill the struct by position and share one type, so a swapped pair would
    // compile and load the wrong weights. The 2 and 24 match the ResampledLstm2x24 networks that
    // receive them.
    static const BuiltInModels models {
        ferrox::neural::readLstmStateDictText (BinaryData::fuzz_15_json, (std::size_t) BinaryData::fuzz_15_jsonSize, 2, 24),
        ferrox::neural::readLstmStateDictText (BinaryData::fuzz_2_json, (std::size_t) BinaryData::fuzz_2_jsonSize, 2, 24),
        ferrox::neural::readLstmStateDictText (BinaryData::fuzz_15_88_json, (std::size_t) BinaryData::fuzz_15_88_jsonSize, 2, 24),
        ferrox::neural::readLstmStateDictText (BinaryData::fuzz_2_88_json, (std::size_t) BinaryData::fuzz_2_88_jsonSize, 2, 24),
    };
    return models;
}

/** The largest magnitude of the buffer, or infinity when any sample is not finite (a NaN compares as nothing). */
float peakOf (const juce::AudioBuffer<float>& buffer) noexcept
{
    // A buffer without samples yields 0, which settle would count as quiet.
    auto peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const auto* x = buffer.getReadPointer (ch);
        for (int n = 0; n < buffer.getNumSamples(); ++n)
        {
            if (! std::isfinite (x[n]))
                return std::numeric_limits<float>::infinity();
            peak = juce::jmax (peak, std::abs (x[n]));
        }
    }
    return peak;
}

constexpr float dcBlockerHz = 30.0f;
constexpr double fuzzRampSeconds = 0.025;
constexpr double volumeRampSeconds = 0.05;
} // namespace

FuzzMachine::FuzzMachine (juce::UndoManager* undoManager)
    : BaseProcessor ("Fuzz Machine", createParameterLayout(), undoManager),
      settlingBuffer (2, ferrox::processors::warmUpBlockSize)
{
    fuzzValue.setRampLengthSeconds (0.05);
    fuzzValue.attachParameter (dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("fuzz")));
    modelParam = dynamic_cast<ferrox::EnumChoiceParameter<Model>*> (getVTS().getParameter ("model"));
    volumeParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("vol"));
    jassert (modelParam != nullptr && volumeParam != nullptr);

    // Parses the documents on the first construction (message thread), never in prepare.
    builtInModels();

    uiOptions.backgroundColour = juce::Colours::red.darker (0.15f);
    uiOptions.powerColour = juce::Colours::silver.brighter (0.1f);
    uiOptions.description = "Black box model of a custom-built fuzz pedal.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
}

FuzzMachine::~FuzzMachine() = default;

int FuzzMachine::maxSettlingPasses (double sampleRate) noexcept
{
    // Rounds up so the bound covers at least the full four seconds: at 48 kHz, 192000 samples
    // divided by the block size.
    const auto passes = (int) std::ceil (settlingMaxSeconds * sampleRate / (double) ferrox::processors::warmUpBlockSize);
    return juce::jmax (minSettlingPasses, passes);
}

// Shared by prepare and the failure branch of settle. It leaves the weights alone, so they must
// already be loaded.
void FuzzMachine::prepareSignalPath (double sampleRate, int samplesPerBlock)
{
    const auto innerRate = oversamplingFactor * sampleRate;
    const auto innerBlock = oversamplingFactor * samplesPerBlock;

    // Both models are prepared, not just the chosen one, because processAudio can switch pairs
    // from one block to the next.
    for (auto& network : networks)
    {
        network.model.reset();
        network.prepare (innerRate, innerBlock);
    }

    upsampler.prepare ({ sampleRate, (juce::uint32) samplesPerBlock, 2 }, oversamplingFactor);
    downsampler.prepare ({ innerRate, (juce::uint32) innerBlock, 2 }, oversamplingFactor);
}

void FuzzMachine::prepare (double sampleRate, int samplesPerBlock)
{
    // The settling passes are fixed blocks, which may be longer than the host's.
    const auto maxBlockSize = juce::jmax (samplesPerBlock, ferrox::processors::warmUpBlockSize);

    // 44.1 kHz runs inside at 88.2 kHz and 48 kHz at 96 kHz, while 88.2 kHz and above stay as they
    // are. The lines below and prepareSignalPath depend on this value.
    oversamplingFactor = sampleRate >= 80000.0 ? 1 : 2;
    fuzzValue.setRampLengthSeconds (fuzzRampSeconds);
    // The smoother runs at the inner rate because the networks take one fuzz value per up-sampled
    // sample.
    fuzzValue.prepare (oversamplingFactor * sampleRate, oversamplingFactor * maxBlockSize);
    fuzzValue.reset();

    const auto& builtIn = builtInModels();
    // The cast drops any fraction before the remainder is taken: 88200 leaves 0 and picks the 88.2
    // kHz weights, 48000 leaves 3900 and picks the 96 kHz ones.
    const auto in44100Family = ((juce::int64) sampleRate) % 44100 == 0;
    const auto modelRate = in44100Family ? 88200.0 : 96000.0;
    for (int ch = 0; ch < 2; ++ch)
    {
        getNetwork (Model::Mode_1z5, ch).loadWeights (in44100Family ? builtIn.mode15At88k : builtIn.mode15At96k, modelRate);
        getNetwork (Model::Mode_2, ch).loadWeights (in44100Family ? builtIn.mode2At88k : builtIn.mode2At96k, modelRate);
    }

    prepareSignalPath (sampleRate, maxBlockSize);

    // The high-pass keeps its state across prepares; the settling run brings it to rest.
    dcBlocker.setCorner (dcBlockerHz, (float) sampleRate);

    volumeGain.gain = volumeGainFor (volumeParam->getCurrentValue());
    volumeGain.smoothing.prepare (sampleRate, maxBlockSize);
    volumeGain.smoothing.process (volumeGain.gain, 1);
    volumeGain.smoothing.setRampLengthSeconds (volumeRampSeconds);

    // Has to come last, since it runs processAudio on everything set up above.
    settle (sampleRate, maxBlockSize);
}

void FuzzMachine::settle (double sampleRate, int maxBlockSize)
{
    const auto maxPasses = maxSettlingPasses (sampleRate);
    settlingBuffer.setSize (2, ferrox::processors::warmUpBlockSize, false, false, true);

    // Failure is assumed until a pass proves quiet, so both a non-finite output and running out of
    // passes leave the flag set.
    lastSettlingFailed = true;
    for (lastSettlingPasses = 0; lastSettlingPasses < maxPasses;)
    {
        // processAudio works in place, so without this the last pass's output would become the
        // next one's input.
        settlingBuffer.clear();
        processAudio (settlingBuffer);
        if (settlingPassHook)
            settlingPassHook (settlingBuffer);
        ++lastSettlingPasses;

        // Measured after the hook, so whatever a test writes into the buffer counts.
        const auto peak = peakOf (settlingBuffer);
        if (! std::isfinite (peak))
            break;
        // An output already below 0.0001 at pass 3 still runs on to pass 100; from there the first
        // quiet pass ends the loop.
        if (lastSettlingPasses >= minSettlingPasses && peak <= settledPeak)
        {
            lastSettlingFailed = false;
            break;
        }
    }

    // A path that does not come to rest starts from cleared states instead of whatever it reached.
    if (lastSettlingFailed)
    {
        prepareSignalPath (sampleRate, maxBlockSize);
        // The high-pass is not part of prepareSignalPath, so its state is cleared separately; a
        // NaN held there would feed back into later output.
        dcBlocker.state = {};
    }
}

void FuzzMachine::processAudio (juce::AudioBuffer<float>& buffer)
{
    // There are networks for two channels only; further channels of the buffer pass through
    // untouched.
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());
    const auto numSamples = buffer.getNumSamples();

    // A view of the host's buffer, not a copy: the volume stage at the end reuses it and finds the
    // down-sampled, high-passed signal there.
    const ferrox::BlockView block (buffer.getArrayOfWritePointers(), numChannels, numSamples);
    const auto upsampled = upsampler.process (block);
    const auto numInner = upsampled.numSamples;

    // Advances once per block, before the loop, so both channels read the same fuzz curve. A
    // 512-sample block at factor 2 needs 1024 values.
    fuzzValue.process (numInner);

    // Read once so both channels use the same model throughout the block. The other pair is not
    // run and its state stands still.
    const auto model = modelParam->get();
    for (int ch = 0; ch < numChannels; ++ch)
        getNetwork (model, ch).process (upsampled.getWritePointer (ch), numInner, fuzzValue.getBuffer(), numInner, false);

    const float* upRead[2] = { upsampled.getReadPointer (0), numChannels > 1 ? upsampled.getReadPointer (1) : nullptr };
    downsampler.process (upRead, buffer.getArrayOfWritePointers(), numChannels, numInner);
    for (int ch = 0; ch < numChannels; ++ch)
        dcBlocker.process (buffer.getWritePointer (ch), numSamples, ch);

    volumeGain.gain = volumeGainFor (volumeParam->getCurrentValue());
    volumeGain.process (block);
}

FERROX_PROCESSOR_FACTORY (FuzzMachine);
