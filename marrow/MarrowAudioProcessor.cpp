#include "MarrowAudioProcessor.h"

#include "MarrowAudioProcessorEditor.h"

#include <MarrowData.h>
#include <thrum/core/state/NumberText.h>
#include <thrum/core/state/StateXml.h>

namespace
{
constexpr double modelSampleRate = 44100.0;
constexpr float dcCutoffHz = 35.0f;
constexpr float conditionedInputGain = 1.5f;
constexpr double driveGainScale = 2.5;
constexpr float cabinetMakeUpGain = 2.0f;
constexpr int depopBlocks = 3;

juce::File defaultModelFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
}

/** A file from a saved path; an empty or relative path (which juce::File cannot name) is no file. */
juce::File fileFromSavedPath (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

/**
    The thread that loads the cabinet response of every instance in the
    process. It outlives the instances and stops when the module is unloaded:
    hosts make and destroy throwaway instances when they scan and open
    projects, and stopping the thread would cost each of them up to one of its
    10 ms polling sleeps. A load still queued when its instance is destroyed
    is dropped by the convolution itself.
*/
juce::dsp::ConvolutionMessageQueue& cabinetLoaderQueue()
{
    static juce::dsp::ConvolutionMessageQueue queue;
    return queue;
}

std::mutex cabinetLoadRequestLock;
} // namespace

MarrowAudioProcessor::MarrowAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      modelFolder (defaultModelFolder()),
      parameterState (*this, nullptr, "PARAMETER", createParameterLayout()),
      cabinet (cabinetLoaderQueue())
{
    driveValue = parameterState.getRawParameterValue ("drive");
    levelValue = parameterState.getRawParameterValue ("level");
    bassValue = parameterState.getRawParameterValue ("bass");
    midValue = parameterState.getRawParameterValue ("mid");
    trebleValue = parameterState.getRawParameterValue ("treble");

    setToneEq (bassValue->load(), midValue->load(), trebleValue->load());

    // Loaded on the shared loader thread; the convolution
    // takes the response over by itself once it is ready.
    int irSize = 0;
    const auto* ir = getDefaultImpulseResponse (irSize);
    // The shared queue takes one producer at a time, and hosts may construct
    // instances on several threads at once.
    const std::lock_guard<std::mutex> lock (cabinetLoadRequestLock);
    cabinet.loadImpulseResponse (ir, (size_t) irSize, juce::dsp::Convolution::Stereo::yes, juce::dsp::Convolution::Trim::no, 0,
                                 juce::dsp::Convolution::Normalise::yes);
}

MarrowAudioProcessor::~MarrowAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout MarrowAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    const auto add = [&layout] (const char* id, const char* name, float minimum, float maximum, float defaultValue)
    {
        // A host's text entry is read as JUCE reads numbers, but safely.
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 0 }, name,
                                                                 juce::NormalisableRange<float> (minimum, maximum, 0.01f),
                                                                 defaultValue,
                                                                 juce::AudioParameterFloatAttributes().withValueFromStringFunction (
                                                                     [] (const juce::String& text) { return (float) ferrox::readNumber (text); })));
    };
    add ("drive", "Drive", 0.0f, 1.0f, 0.5f);
    add ("bass", "Bass", -8.0f, 8.0f, 0.0f);
    add ("mid", "Mid", -8.0f, 8.0f, 0.0f);
    add ("treble", "Treble", -8.0f, 8.0f, 0.0f);
    add ("level", "Level", 0.0f, 1.0f, 0.5f);
    return layout;
}

const char* MarrowAudioProcessor::getDefaultImpulseResponse (int& numBytes) noexcept
{
    numBytes = MarrowData::default_ir_wavSize;
    return MarrowData::default_ir_wav;
}

bool MarrowAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == out;
}

void MarrowAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    *dcFilter.state = *juce::dsp::IIR::Coefficients<float>::makeHighPass (sampleRate, dcCutoffHz);

    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) samplesPerBlock, 2 };
    modelRateStage.prepare (spec, modelSampleRate);
    dcFilter.prepare (spec);
    leftModel.reset();
    rightModel.reset();
    cabinet.prepare (spec);
}

void MarrowAudioProcessor::setToneEq (float bassDb, float midDb, float trebleDb) noexcept
{
    leftToneEq.setParameters (bassDb, midDb, trebleDb, 0.0f);
    rightToneEq.setParameters (bassDb, midDb, trebleDb, 0.0f);
}

void MarrowAudioProcessor::applyGainStage (juce::AudioBuffer<float>& buffer, float& previousValue, float value, double scale) noexcept
{
    const auto gain = (float) ((double) value * scale);
    if (value == previousValue)
    {
        buffer.applyGain (gain);
        return;
    }

    buffer.applyGainRamp (0, buffer.getNumSamples(), (float) ((double) previousValue * scale), gain);
    previousValue = value;
}

void MarrowAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = juce::jmin (buffer.getNumChannels(), 2);
    const auto drive = driveValue->load();
    const auto level = levelValue->load();
    setToneEq (bassValue->load(), midValue->load(), trebleValue->load());

    if (processingOn.load() != 1 || ! modelLoaded.load() || numSamples == 0)
        return;

    // Input stage: a conditioned model gets drive as its second input instead of as gain.
    if (modelConditioned.load())
        buffer.applyGain (conditionedInputGain);
    else
        applyGainStage (buffer, previousDrive, drive, driveGainScale);

    ferrox::BlockView hostBlock (buffer.getArrayOfWritePointers(), numChannels, numSamples);
    runModels (hostBlock, drive);

    juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), (size_t) numChannels, (size_t) numSamples);
    dcFilter.process (juce::dsp::ProcessContextReplacing<float> (block));

    const auto hostRate = (int) getSampleRate();
    leftToneEq.process (buffer.getReadPointer (0), buffer.getWritePointer (0), numSamples, hostRate);
    if (numChannels > 1)
        rightToneEq.process (buffer.getReadPointer (1), buffer.getWritePointer (1), numSamples, hostRate);

    if (cabinetOn.load() == 1)
    {
        cabinet.process (juce::dsp::ProcessContextReplacing<float> (block));
        buffer.applyGain (cabinetMakeUpGain);
    }

    applyGainStage (buffer, previousLevel, level, 1.0);
    applyDepop (buffer, level);
}

void MarrowAudioProcessor::runModels (ferrox::BlockView& hostBlock, float drive) noexcept
{
    // A mono host block converts one channel each way, not the second one of the prepared pair.
    auto modelBlock = modelRateStage.resampleIn (hostBlock);
    modelBlock.numChannels = juce::jmin (modelBlock.numChannels, hostBlock.numChannels);
    const auto conditioned = modelConditioned.load();
    LstmAmpModel* models[] = { &leftModel, &rightModel };

    for (int ch = 0; ch < juce::jmin (modelBlock.numChannels, 2); ++ch)
    {
        auto* samples = modelBlock.getWritePointer (ch);
        if (conditioned)
            models[ch]->processConditioned (samples, drive, samples, modelBlock.numSamples);
        else
            models[ch]->process (samples, samples, modelBlock.numSamples);
    }

    modelRateStage.resampleOut (modelBlock, hostBlock);
}

void MarrowAudioProcessor::applyDepop (juce::AudioBuffer<float>& buffer, float level) noexcept
{
    const auto blocksLeft = depopBlocksLeft.load();
    if (blocksLeft <= 0)
        return;

    // Silence, then up to half the level, then up to the full level, on top of the level stage.
    if (blocksLeft >= depopBlocks)
        buffer.clear();
    else if (blocksLeft == 2)
        buffer.applyGainRamp (0, buffer.getNumSamples(), 0.0f, 0.5f * level);
    else
        buffer.applyGainRamp (0, buffer.getNumSamples(), 0.5f * level, level);

    depopBlocksLeft.store (blocksLeft - 1);
}

juce::Result MarrowAudioProcessor::loadModelFile (const juce::File& file)
{
    const std::lock_guard<std::mutex> lock (modelLoadMutex);

    // Read and check everything first: a file that cannot be used must not
    // touch the running model.
    LstmAmpModel::ModelWeights weights;
    try
    {
        weights = LstmAmpModel::readModelFile (file.getFullPathName().toStdString());
    }
    catch (const ModelFileError& e)
    {
        return juce::Result::fail (e.what());
    }

    suspendProcessing (true);
    depopBlocksLeft.store (depopBlocks);
    leftModel.reset();
    rightModel.reset();
    leftModel.setWeights (weights);
    rightModel.setWeights (weights);
    modelConditioned.store (leftModel.getInputSize() != 1);
    modelLoaded.store (true);
    suspendProcessing (false);
    return juce::Result::ok();
}

void MarrowAudioProcessor::EditorRefresher::handleAsyncUpdate()
{
    cancelPendingUpdate();
    if (auto* editor = dynamic_cast<MarrowAudioProcessorEditor*> (processor.getActiveEditor()))
        editor->updateCabSwitchImages();
}

juce::AudioProcessorEditor* MarrowAudioProcessor::createEditor()
{
    return new MarrowAudioProcessorEditor (*this);
}

void MarrowAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto xml = parameterState.copyState().createXml();
    xml->setAttribute ("fw_state", processingOn.load());
    xml->setAttribute ("folder", modelFolder.getFullPathName());
    xml->setAttribute ("saved_model", savedModelFile.getFullPathName());
    xml->setAttribute ("current_model_index", currentModelIndex.load());
    xml->setAttribute ("cab_state", cabinetOn.load());
    copyXmlToBinary (*xml, destData);
}

void MarrowAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Not getXmlFromBinary: host data is checked before JUCE's parser sees it.
    const auto xml = ferrox::readStateXml (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (parameterState.state.getType()))
        return;

    // The parameters read their values through JUCE's number reader.
    ferrox::boundNumberTexts (*xml);

    parameterState.replaceState (juce::ValueTree::fromXml (*xml));

    processingOn.store (xml->getBoolAttribute ("fw_state") ? 1 : 0);
    savedModelFile = fileFromSavedPath (xml->getStringAttribute ("saved_model"));
    cabinetOn.store (xml->getBoolAttribute ("cab_state") ? 1 : 0);
    currentModelIndex.store (xml->getIntAttribute ("current_model_index"));
    modelFolder = fileFromSavedPath (xml->getStringAttribute ("folder"));

    // The host may restore on its own thread; the editor is only touched on the message thread.
    if (juce::MessageManager::existsAndIsCurrentThread())
        editorRefresher.handleAsyncUpdate();
    else
        editorRefresher.triggerAsyncUpdate();

    if (savedModelFile.getFullPathName().isNotEmpty() && savedModelFile.existsAsFile())
        loadModelFile (savedModelFile);
}
