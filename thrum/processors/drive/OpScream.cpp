#include "OpScream.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/core/ProjectLinks.h>
#include <thrum/processors/common/OptoLNF.h>
#include <thrum/processors/common/PortBuffers.h>
#include <thrum/processors/common/WarmUp.h>

#include "CircuitSettling.h"

#include <utility>

namespace
{
constexpr int audioPort = 0;
constexpr int levelPort = 1;
constexpr double smoothingSeconds = 0.05;

ParameterList createParameterLayout()
{
    using namespace ferrox::ParamUtils;
    ParameterList params;
    createOnOffParameter (params, true);
    createPercentParameter (params, { "distortion", 0 }, "Distortion", 0.5f);
    createPercentParameter (params, { "voice", 0 }, "Voice", 0.5f);
    createPercentParameter (params, { "speed", 0 }, "Speed", 0.5f);
    return params;
}

/** The work buffer takes the input's channels (one or two). */
void copyAudioInput (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& work, int numSamples)
{
    const auto numChannels = juce::jlimit (1, 2, input.getNumChannels());
    work.setSize (numChannels, numSamples, false, false, true);
    for (int ch = 0; ch < numChannels; ++ch)
        work.copyFrom (ch, 0, input, ch, 0, numSamples);
}
} // namespace

OP_Scream::OP_Scream (juce::UndoManager* undoManager)
    : BaseProcessor ("VU Rurudo", createParameterLayout(), PortTypeList { PortType::Audio, PortType::Level },
                     PortTypeList { PortType::Audio, PortType::Level }, undoManager)
{
    auto& tree = getVTS();
    auto* distortionParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("distortion"));
    auto* voiceParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("voice"));
    speedParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("speed"));
    jassert (distortionParam != nullptr && voiceParam != nullptr && speedParam != nullptr);

    distortionSmoother.setRampLengthSeconds (smoothingSeconds);
    distortionSmoother.attachParameter (distortionParam);
    voiceSmoother.setRampLengthSeconds (smoothingSeconds);
    voiceSmoother.attachParameter (voiceParam);

    uiOptions.backgroundColour = juce::Colour { 0xFF000000 };
    uiOptions.powerColour = juce::Colour { 0xFF7DF9FF };
    uiOptions.image = OptoLNF::createBackgroundImage();
    uiOptions.description = "A custom-designed opto-coupled overdrive distortion.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
    uiOptions.infoLink = ferrox::projectWebPage;
}

OP_Scream::~OP_Scream() = default;

double OP_Scream::warmUpSeconds() noexcept
{
    using namespace ferrox::drive;
    const auto slowest = std::max (firstOrderTimeConstant (highPassHz), OpScreamStage::voiceLegTimeConstant);
    return std::max (settlingSeconds (slowest), smoothingSeconds);
}

juce::LookAndFeel* OP_Scream::getCustomLookAndFeel() const
{
    return OptoLNF::getShared();
}

void OP_Scream::prepare (double sampleRate, int samplesPerBlock)
{
    // The warm-up runs in passes of its own size, which may exceed the block size.
    const auto capacity = juce::jmax (samplesPerBlock, ferrox::processors::warmUpBlockSize);
    workBuffer.setSize (2, capacity, false, false, true);
    levelBuffer.setSize (1, capacity, false, false, true);

    cell.prepare (sampleRate);
    cell.attackTime = 0.005f;
    cell.releaseTime = 0.25f;
    cell.levelSkew = 0.0f;

    smootherCapacity = capacity;
    distortionSmoother.prepare (sampleRate, capacity);
    voiceSmoother.prepare (sampleRate, capacity);

    // The stages start at their bias point: charged from empty, the 47 nF capacitor would
    // drive the diodes hard and the high-pass would ring out the pulse for tens of ms.
    for (auto& stage : stages)
    {
        stage.prepare ((float) sampleRate);
        stage.resetToBias();
    }

    highPass.setCorner (highPassHz, (float) sampleRate);

    // Damped Newton steps while whatever is left settles, for the same time at every rate;
    // fixed-size passes, so the warm-up ends for a block size of 0 too.
    const auto wasWarmingUp = std::exchange (warmingUp, true);
    ferrox::processors::warmUpOnSilence (warmUpBuffer, ferrox::processors::samplesForSettling (warmUpSeconds(), sampleRate),
                                         [this] (juce::AudioBuffer<float>& pass) { processAudio (pass); });
    warmingUp = wasWarmingUp;
}

void OP_Scream::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    const auto audioIn = isInputConnected (audioPort) || warmingUp;

    // The warm-up runs on its own silence, whatever the ports hold.
    const auto levelIn = isInputConnected (levelPort) && ! warmingUp;

    if (audioIn)
        copyAudioInput (warmingUp ? buffer : getInputBuffer (audioPort), workBuffer, numSamples);
    else
        ferrox::processors::makeSilent (workBuffer, numSamples);

    levelBuffer.setSize (1, numSamples, false, false, true);
    cell.setDriveSpeed (speedParam->getCurrentValue());
    fillLevel (levelIn, numSamples);

    if (audioIn)
        runStages (numSamples);
    else
        advanceSmoothers (numSamples);

    publishOutputs();
}

void OP_Scream::fillLevel (bool levelIn, int numSamples)
{
    if (levelIn)
    {
        // The cable takes the cell's place, which restarts from darkness when it goes.
        ferrox::processors::averageChannels (getInputBuffer (levelPort), levelBuffer, numSamples);
        auto* level = levelBuffer.getWritePointer (0);
        for (int n = 0; n < numSamples; ++n)
            level[n] = level[n] > 0.0f ? juce::jmin (level[n], 1.0f) : 0.0f; // NaN gives 0 too
        cell.state = 0.0f;
        return;
    }

    // A quarter of the channel mean drives the cell.
    ferrox::processors::sumToMonoWithGain (workBuffer, levelBuffer, 0.5f / (float) workBuffer.getNumChannels());
    auto* level = levelBuffer.getWritePointer (0);
    juce::FloatVectorOperations::multiply (level, 0.5f, numSamples);
    cell.processBlock (level, numSamples);

    // A non-finite input would hold the cell at NaN for good.
    if (! std::isfinite (cell.state))
        cell.state = 0.0f;
}

template <typename UseChunk>
void OP_Scream::forEachSmoothedChunk (int numSamples, UseChunk&& useChunk)
{
    // The smoothers hold values for the prepared block size: a longer block runs in parts.
    for (int start = 0; start < numSamples; start += smootherCapacity)
    {
        const auto length = juce::jmin (smootherCapacity, numSamples - start);
        distortionSmoother.process (length);
        voiceSmoother.process (length);
        useChunk (start, length);
    }
}

void OP_Scream::advanceSmoothers (int numSamples)
{
    forEachSmoothedChunk (numSamples, [] (int, int) {});
}

void OP_Scream::runStages (int numSamples)
{
    const auto numChannels = juce::jmin (2, workBuffer.getNumChannels());
    const auto* level = levelBuffer.getReadPointer (0);

    forEachSmoothedChunk (numSamples, [&] (int start, int length) {
        const auto* distortion = distortionSmoother.getBuffer();
        const auto* voice = voiceSmoother.getBuffer();

        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto& stage = stages[(size_t) ch];
            auto* x = workBuffer.getWritePointer (ch) + start;
            for (int n = 0; n < length; ++n)
                x[n] = (float) stage.processSample ((double) x[n], (double) distortion[n], (double) voice[n], (double) level[start + n], warmingUp);
        }
    });

    for (int ch = 0; ch < numChannels; ++ch)
        highPass.process (workBuffer.getWritePointer (ch), numSamples, ch);
}

void OP_Scream::processAudioBypassed (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();

    cell.state = 0.0f;
    advanceSmoothers (numSamples);

    // A level passes through as it came, unclipped.
    levelBuffer.setSize (1, numSamples, false, false, true);
    if (isInputConnected (levelPort))
        ferrox::processors::averageChannels (getInputBuffer (levelPort), levelBuffer, numSamples);
    else
        levelBuffer.clear();

    if (isInputConnected (audioPort))
        copyAudioInput (getInputBuffer (audioPort), workBuffer, numSamples);
    else
        ferrox::processors::makeSilent (workBuffer, numSamples);

    publishOutputs();
}

void OP_Scream::publishOutputs()
{
    outputBufferSlot (audioPort) = &workBuffer;
    outputBufferSlot (levelPort) = &levelBuffer;
}

FERROX_PROCESSOR_FACTORY (OP_Scream);
