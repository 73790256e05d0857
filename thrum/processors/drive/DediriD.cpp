/*
 * Runs the signal through one to four triode stages per channel at a fixed internal rate, then a
 * high-pass, a level and a blend with the dry input. The constructor loads one triode network from
 * an embedded JSON resource, and the eight stage objects share it by reference. Preparation sizes
 * the buffers, sets up the filters and then pushes silence through the normal processing path, so
 * whatever that path touches has to be ready first. Per chunk, the gains are computed from the
 * parameters, stored in atomics and read back through smoothers, so each store comes before its
 * smoother runs.
 */
#include "DediriD.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/neural/LayerListLoader.h>
#include <thrum/processors/common/WarmUp.h>
#include <thrum/processors/drive/CircuitSettling.h>

#include <BinaryData.h>

#include <nlohmann/json.hpp>

namespace
{
/** The rate the stages run at: the one their triode network was made for. */
constexpr double stageSampleRate = (double) ferrox::drive::DediriDStage::modelSampleRate;

/** The folding low-pass's -3 dB point as a share of the lower rate: above the audio band, below that rate's Nyquist frequency. */
constexpr double foldingLowpassEdge = 0.45;
// At a 48 kHz host rate this is 2400 samples. It also covers the sign change of the wet gain when
// the stage count goes between odd and even, which then passes through zero instead of jumping.
constexpr double gainRampSeconds = 0.05;
constexpr float highPassFrequency = 25.0f;

ParameterList createParameterLayout()
{
    ParameterList params;
    createOnOffParameter (params, true);
    ferrox::ParamUtils::createPercentParameter (params, juce::ParameterID { "dedirid_drive", 0 }, "Tube Drive", 0.5f);
    ferrox::ParamUtils::createPercentParameter (params, juce::ParameterID { "dedirid_blend", 0 }, "Tube Blend", 1.0f);
    // The order of the choices matters: getNumStagesInUse takes the choice index plus one as the
    // count.
    createStagesParameter (params, "dedirid_nstages", juce::StringArray { "1 Stage", "2 Stages", "3 Stages", "4 Stages" }, 1);
    return params;
}

nlohmann::json embeddedTriodeDocument()
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource ("junior_1_stage_json", size);
    // A missing resource gives a null document, which is not a discarded one, so it passes the
    // first test in loadTriodeNetwork and goes on to the loader.
    if (data == nullptr)
        return {};
    // With exceptions switched off, malformed text comes back as a discarded value, which
    // loadTriodeNetwork tests for.
    return nlohmann::json::parse (data, data + size, nullptr, false);
}

/** Multiplies n samples by the smoother's last values: the ramp while it moves, else its constant. */
void applySmoothed (float* samples, int n, const ferrox::SmoothedBufferValue<float>& smoother) noexcept
{
    // When the gain is at rest a single value stands for the whole block, so the first element is
    // enough.
    if (smoother.isRamping())
        juce::FloatVectorOperations::multiply (samples, smoother.getBuffer(), n);
    else
        juce::FloatVectorOperations::multiply (samples, smoother.getBuffer()[0], n);
}
} // namespace

// The stages keep references to triodeModel, which the class declares ahead of them. Weights
// loaded later in the body therefore reach all eight.
DediriD::DediriD (juce::UndoManager* undoManager)
    : BaseProcessor ("Dediri D", createParameterLayout(), undoManager),
      stages { ferrox::drive::DediriDStage { triodeModel }, ferrox::drive::DediriDStage { triodeModel },
               ferrox::drive::DediriDStage { triodeModel }, ferrox::drive::DediriDStage { triodeModel },
               ferrox::drive::DediriDStage { triodeModel }, ferrox::drive::DediriDStage { triodeModel },
               ferrox::drive::DediriDStage { triodeModel }, ferrox::drive::DediriDStage { triodeModel } }
{
    loadTriodeNetwork (embeddedTriodeDocument(), triodeModel);

    // The smoothers follow these computed floats, not the parameters themselves, because each gain
    // is a function of drive, blend or the stage count.
    inputGainSmoother.attachParameter (&inputGain);
    wetGainSmoother.attachParameter (&wetGain);
    dryGainSmoother.attachParameter (&dryGain);

    // The cast gives null if an ID or type no longer matches createParameterLayout; later code
    // dereferences these pointers without a test.
    driveParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("dedirid_drive"));
    blendParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("dedirid_blend"));
    stagesParam = dynamic_cast<ferrox::ChoiceParameter*> (getVTS().getParameter ("dedirid_nstages"));
    jassert (driveParam != nullptr && blendParam != nullptr && stagesParam != nullptr);

    uiOptions.backgroundColour = juce::Colour (0xFF5D6A78);
    uiOptions.description = "Virtual analog emulation first stage from the Fender Pro-Junior Amplifier.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
}

DediriD::~DediriD() = default;

// The document is taken by value, so erasing entries leaves the caller's copy alone.
bool DediriD::loadTriodeNetwork (nlohmann::json document, ferrox::drive::DediriDTriodeNetwork& network)
{
    if (document.is_discarded())
    {
        juce::Logger::writeToLog ("Dediri D: triode model rejected, the stages keep their previous network: the document is not JSON");
        return false;
    }

    // The filtering belongs inside the try as well: value() throws when "type" is present but is
    // not a string.
    try
    {
        if (document.is_object() && document.contains ("layers") && document["layers"].is_array())
        {
            auto& layers = document["layers"];
            layers.erase (std::remove_if (layers.begin(), layers.end(),
                                          [] (const nlohmann::json& layer) { return layer.is_object() && layer.value ("type", std::string {}) == "unknown"; }),
                          layers.end());
        }

        ferrox::neural::loadLayerListJson (document, network, false, {});
        return true;
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog ("Dediri D: triode model rejected, the stages keep their previous network: " + juce::String (e.what()));
        return false;
    }
}

float DediriD::inputGainFor (float drive) noexcept
{
    // Drive spans 0 to 12 dB: 0 gives unity, 0.5 gives 6 dB (about 2.0) and 1 gives about 3.98.
    return std::pow (10.0f, 12.0f * drive / 20.0f);
}

void DediriD::setOutputGains (float drive, float blend, int numStages) noexcept
{
    // Each stage inverts; an odd count is turned back the right way up here.
    const auto level = juce::Decibels::decibelsToGain (levelDecibels (drive, numStages), -100.0f);
    const auto polarity = numStages % 2 == 1 ? -1.0f : 1.0f;
    // Sine of the blend here and of its complement below keep the squares summing to one before
    // the level is applied: a blend of 0.5 gives 0.707 on each side, and 1 gives a dry gain of
    // zero.
    wetGain.store (polarity * std::sin (blend * juce::MathConstants<float>::halfPi) * level, std::memory_order_relaxed);
    dryGain.store (std::sin ((1.0f - blend) * juce::MathConstants<float>::halfPi), std::memory_order_relaxed);
}

// The targets are stored before the smoothers are reset, so that they restart at the new values
// instead of ramping from old ones.
void DediriD::resetGains (int numStages)
{
    const auto drive = driveParam->getCurrentValue();
    inputGain.store (inputGainFor (drive), std::memory_order_relaxed);
    setOutputGains (drive, blendParam->getCurrentValue(), numStages);
    for (auto* smoother : { &inputGainSmoother, &wetGainSmoother, &dryGainSmoother })
        smoother->reset();
}

int DediriD::getNumStagesInUse() const noexcept
{
    return juce::jlimit (1, maxNumStages, stagesParam->getIndex() + 1);
}

float DediriD::levelDecibels (float drive, int numStages) noexcept
{
    // More drive lowers the output against the hotter input, and more stages lower it further. At
    // drive 0.5, one stage gives -10.5 dB and four give 4^0.2 * -10.5, about -13.9 dB.
    return std::pow ((float) numStages, 0.2f) * ((1.0f - drive) * 9.0f - 15.0f);
}

void DediriD::prepare (double sampleRate, int samplesPerBlock)
{
    for (auto& stage : stages)
        stage.prepare ((float) stageSampleRate);

    // The warm-up runs fixed passes, which may be longer than the host's blocks.
    maxChunkSize = juce::jmax (samplesPerBlock, ferrox::processors::warmUpBlockSize);

    needsResampling = sampleRate != stageSampleRate;
    hostIsFaster = sampleRate > stageSampleRate;
    if (needsResampling)
    {
        resampler.prepare ({ sampleRate, (juce::uint32) maxChunkSize, 2 }, stageSampleRate);
        foldingLowpass.setNumChannels (2);
        // The filter runs on whichever side has the higher rate, so it is designed for that rate.
        // A 48 kHz host gives a 21.6 kHz cutoff at 96 kHz; a 192 kHz host gives 43.2 kHz at 192
        // kHz.
        foldingLowpass.setCutoff ((float) (foldingLowpassEdge * juce::jmin (sampleRate, stageSampleRate)),
                                  (float) juce::jmax (sampleRate, stageSampleRate));
        foldingLowpass.reset();
    }

    for (auto* smoother : { &inputGainSmoother, &wetGainSmoother, &dryGainSmoother })
    {
        smoother->prepare (sampleRate, maxChunkSize);
        smoother->setRampLengthSeconds (gainRampSeconds);
    }
    resetGains (maxNumStages);

    highPassState = {};
    // Bilinear transform of a first-order high-pass. The frequency wc cancels, leaving q = 1 / tan
    // (wc / (2 fs)), about 611 at 48 kHz. As b1 = -b0, the gain at DC is zero, while at the
    // Nyquist frequency it is one.
    const auto wc = juce::MathConstants<double>::twoPi * (double) highPassFrequency;
    const auto K = wc / std::tan (wc / (2.0 * sampleRate));
    const auto q = K / wc;
    highPassCoefficients.b0 = (float) (q / (q + 1.0));
    highPassCoefficients.b1 = (float) (-q / (q + 1.0));
    highPassCoefficients.a1 = (float) ((1.0 - q) / (1.0 + q));
    highPassCoefficients.a0 = 1.0f;

    dryBuffer.setSize (2, maxChunkSize, false, true, false);

    // With four stages running, every stage's coupling capacitors charge to
    // the operating point before real audio arrives: for as long as the
    // slowest of them takes, whatever the host's rate. The resamplers fill
    // up on the way.
    const auto warmUpSamples = ferrox::drive::settlingSamples (ferrox::drive::DediriDStage::slowestTimeConstant, sampleRate);
    const auto wasWarmingUp = isWarmingUp;
    isWarmingUp = true;
    // Each pass goes through processAudio, so the stages, resampler, smoothers, high-pass and dry
    // buffer must be set up above this point.
    ferrox::processors::warmUpOnSilence (warmUpBuffer, warmUpSamples, [this] (juce::AudioBuffer<float>& pass) { processAudio (pass); });
    isWarmingUp = wasWarmingUp;

    // The warm-up left the gains at four stages' values: the first real block
    // starts at the present ones instead of ramping from there (through zero
    // for an odd count).
    resetGains (getNumStagesInUse());
}

void DediriD::processAudio (juce::AudioBuffer<float>& buffer)
{
    ferrox::neural::detail::clearUpperVectorState();

    // The graph never sends more than the prepared size; anything longer runs in pieces.
    const auto numSamples = buffer.getNumSamples();
    // With a chunk size of 512, a 1100-sample buffer runs as 512, 512 and 76. Before prepare the
    // chunk size is zero; the second condition then leaves the buffer untouched and keeps a zero
    // step from looping forever.
    for (int start = 0; start < numSamples && maxChunkSize > 0; start += maxChunkSize)
        processChunk (buffer, start, juce::jmin (maxChunkSize, numSamples - start));
}

void DediriD::processChunk (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());

    // The dry copy is taken before the input gain, which is applied in place. Channels past the
    // second are neither copied nor processed.
    for (int ch = 0; ch < numChannels; ++ch)
        dryBuffer.copyFrom (ch, 0, buffer, ch, startSample, numSamples);

    const auto drive = driveParam->getCurrentValue();
    const auto blend = blendParam->getCurrentValue();
    const auto numStages = isWarmingUp ? maxNumStages : getNumStagesInUse();

    inputGain.store (inputGainFor (drive), std::memory_order_relaxed);
    inputGainSmoother.process (numSamples);

    float* channels[2] {};
    for (int ch = 0; ch < numChannels; ++ch)
    {
        channels[ch] = buffer.getWritePointer (ch, startSample);
        applySmoothed (channels[ch], numSamples, inputGainSmoother);
    }

    if (needsResampling)
    {
        const ferrox::BlockView hostBlock (channels, numChannels, numSamples);
        // Filtering must come before the resampler when going down in rate; afterwards the folded
        // content could no longer be told apart from the signal.
        if (hostIsFaster)
            for (int ch = 0; ch < numChannels; ++ch)
                foldingLowpass.processBlock (channels[ch], numSamples, ch);

        const auto resampled = resampler.resampleIn (hostBlock);
        // The stage block has its own length, roughly twice the host's for a 48 kHz host, so the
        // stages and the filter below use its sample count and not numSamples.
        const ferrox::BlockView stageBlock (resampled.getArrayOfWritePointers(), numChannels, resampled.numSamples);
        processStages (stageBlock.getArrayOfWritePointers(), numChannels, stageBlock.numSamples, numStages);

        if (! hostIsFaster)
            for (int ch = 0; ch < numChannels; ++ch)
                foldingLowpass.processBlock (stageBlock.getWritePointer (ch), stageBlock.numSamples, ch);
        resampler.resampleOut (stageBlock, hostBlock);
    }
    else
    {
        processStages (channels, numChannels, numSamples, numStages);
    }

    // The high-pass runs after the return to the host's rate, the rate its coefficients were
    // computed for. One state value per channel carries over between chunks.
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* x = channels[ch];
        auto& z = highPassState[(size_t) ch];
        const auto b0 = highPassCoefficients.b0, b1 = highPassCoefficients.b1, a1 = highPassCoefficients.a1;
        for (int n = 0; n < numSamples; ++n)
        {
            const auto y = b0 * x[n] + z;
            z = b1 * x[n] - a1 * y;
            x[n] = y;
        }
    }

    // Uses the stage count read at the top of the chunk, so polarity and level match the stages
    // that actually ran.
    setOutputGains (drive, blend, numStages);
    wetGainSmoother.process (numSamples);
    dryGainSmoother.process (numSamples);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* x = buffer.getWritePointer (ch, startSample);
        auto* dry = dryBuffer.getWritePointer (ch);
        applySmoothed (x, numSamples, wetGainSmoother);
        applySmoothed (dry, numSamples, dryGainSmoother);
        juce::FloatVectorOperations::add (x, dry, numSamples);
    }
}

// Each stage handles the whole block before the next one starts, which works because nothing feeds
// back between stages. Stages beyond numStages are not run and keep their state until the count
// rises again. The shared network holds its latest outputs inside itself, so the channels must not
// be moved to parallel threads.
void DediriD::processStages (float* const* channels, int numChannels, int numSamples, int numStages) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* x = channels[ch];
        for (int s = 0; s < numStages; ++s)
        {
            // Every channel has its own stage objects, interleaved by channel: the third stage (s
            // = 2) of channel 1 is element 5.
            auto& stage = stages[(size_t) stageIndex (s, ch)];
            for (int n = 0; n < numSamples; ++n)
                x[n] = stage.processSample (x[n]);
        }
    }
}

FERROX_PROCESSOR_FACTORY (DediriD);
