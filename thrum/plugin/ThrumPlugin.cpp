#include "ThrumPlugin.h"

#include <thrum/processors/ProcessorRegistry.h>

#include <thrum/core/SanitizeBuffer.h>
#include <thrum/core/SharedObjects.h>
#include <thrum/core/gui/ErrorMessageView.h>
#include <thrum/gui/ThrumPluginEditor.h>
#include <thrum/presets/PresetManager.h>

namespace
{
/** The host's tempo when it gives none (and before the first block). */
constexpr double defaultTempoBPM = 120.0;

/** The audio paths run two channels; host channels beyond them are routed, not delayed. */
constexpr int processingChannels = 2;
} // namespace

EditorState::EditorState (juce::AudioProcessorValueTreeState& tree, ProcessorChain* processorChain, ferrox::PresetManager* presets)
    : paramTree (tree),
      chain (processorChain),
      presetManager (presets),
      uiState (tree, Thrum::defaultEditorWidth, Thrum::defaultEditorHeight)
{
}

//==============================================================================
Thrum::Thrum()
    : ferrox::PluginBase<Thrum> (&undoHistory),
      pluginLog (logFolder, logFilePrefix, logFileExtension, maxNumLogFiles, [this] (const juce::File& crashedLog)
                 { pendingCrashLog = crashedLog; }),
      sharedSettings (ferrox::getSharedPluginSettings()),
      sharedLookAndFeels (ferrox::getSharedLNFAllocator()),
      registry (&undoHistory, getProcessorRegistry())
{
    juce::Logger::writeToLog (ferrox::getDiagnosticInfo (*this));

    // Only the first instance of the process sets up the settings file and its watch.
    sharedSettings->initialise (ferrox::GlobalPluginSettings::getDefaultSettingsFile(),
                                ferrox::GlobalPluginSettings::settingsFileCheckPeriodMs);

    chain = std::make_unique<ProcessorChain> (registry, paramTree, presets, [this] (int latency)
                                              { reportLatency (latency); });

    // Host indices 9 to 508, unbound ("Blank") until processors on the board take them.
    forwardingManager = std::make_unique<ParamForwardManager> (*this, *chain);
    chain->setParamForwardManager (forwardingManager.get());

    // Loads the factory presets and the Default graph, then scans the user's folder.
    presets = std::make_unique<PresetManager> (paramTree, chain.get());

    editorState = std::make_unique<EditorState> (paramTree, chain.get(), presets.get());
}

Thrum::~Thrum() = default;

juce::AudioProcessorEditor* Thrum::createEditor()
{
    if (glHelper == nullptr)
        glHelper = ferrox::OpenGLHelper::createChecked();

    auto editor = std::make_unique<ThrumPluginEditor> (*this);
    editorState->uiState.attachToComponent (*editor);

    // The context moves to the new editor when it was attached, or attaches
    // now when the editor's settings asked for it before this point.
    glHelper->setComponent (editor.get());

    // Offered once, by the first editor after the crash was found.
    if (pendingCrashLog.has_value())
    {
        ErrorMessageView::showCrashLogView (*pendingCrashLog, editor.get());
        pendingCrashLog.reset();
    }

    return editor.release();
}

ParameterList Thrum::buildParameterLayout()
{
    ParameterList params;
    GraphIOStage::addParameters (params);
    return params;
}

void Thrum::reportLatency (int latency)
{
    setLatencySamples (latency);
    bypassLatencyDelay.setDelay (latency < 0 ? 0.0f : (float) juce::jmin (latency, maximumBypassDelaySamples));
}

void Thrum::memoryWarningReceived()
{
    const juce::MessageManagerLock messageManagerLock;
    undoHistory.clearUndoHistory();
}

//==============================================================================
void Thrum::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    setRateAndBufferSizeDetails (sampleRate, samplesPerBlock);

    // A host that announces no block size still gets buffers of a useful size;
    // larger blocks are processed in parts of this size.
    const auto hostBlockSize = samplesPerBlock > 0 ? samplesPerBlock : fallbackBlockSize;
    chain->prepare (sampleRate, hostBlockSize);
    cpuLoad.reset (sampleRate, hostBlockSize);

    bypassLatencyDelay.prepare ({ sampleRate, (juce::uint32) hostBlockSize, (juce::uint32) processingChannels });
    if (bypassCopy.getNumChannels() != processingChannels || bypassCopy.getNumSamples() != hostBlockSize)
        bypassCopy.setSize (processingChannels, hostBlockSize);

    subBlockMidi.ensureSize (2048);
    preparedChannels = processingChannels;
    preparedBlockSize = hostBlockSize;
}

bool Thrum::mayPrepareProcessorsOnThisThread() const noexcept
{
    // Offline rendering may wait; so may a block that the host runs on the
    // message thread, which is where processors are prepared anyway.
    return isNonRealtime() || juce::MessageManager::existsAndIsCurrentThread();
}

void Thrum::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    const juce::AudioProcessLoadMeasurer::ScopedTimer loadTimer (cpuLoad, buffer.getNumSamples());

    publishHostTempo();

    const auto numSamples = buffer.getNumSamples();
    if (preparedBlockSize == 0 || numSamples <= preparedBlockSize)
    {
        processSubBlock (buffer, midi);
        return;
    }

    // Every buffer of the audio path holds the prepared block size: a larger
    // block (which JUCE's processor contract allows) runs in parts.
    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        const auto length = juce::jmin (preparedBlockSize, numSamples - start);
        juce::AudioBuffer<float> part { buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length };
        subBlockMidi.clear();
        subBlockMidi.addEvents (midi, start, length, -start);
        processSubBlock (part, subBlockMidi);
    }
}

void Thrum::processSubBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept
{
    // Blocks that arrive before the first prepare pass through.
    if (preparedBlockSize > 0)
    {
        feedBypassDelay (buffer);

        auto& lock = chain->getProcessingLock();
        if (lock.tryEnter())
        {
            processThroughGraph (buffer, midi);
            lock.exit();
        }
    }

    applyOutputGuard (buffer);
}

void Thrum::publishHostTempo() noexcept
{
    auto tempo = defaultTempoBPM;
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            if (const auto bpm = position->getBpm(); bpm.hasValue() && *bpm > 0.0 && std::isfinite (*bpm))
                tempo = *bpm;

    chain->hostTempo.store (tempo);
}

void Thrum::delayForBypass (juce::AudioBuffer<float>& buffer) noexcept
{
    // Only the channels the delay was prepared for: a host forcing more
    // channels must not make it write past its channel list.
    const auto numChannels = juce::jmin (buffer.getNumChannels(), preparedChannels);
    auto block = juce::dsp::AudioBlock<float> { buffer }.getSubsetChannelBlock (0, (size_t) numChannels);
    bypassLatencyDelay.process (juce::dsp::ProcessContextReplacing<float> { block });
}

void Thrum::feedBypassDelay (const juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numChannels = juce::jmin (buffer.getNumChannels(), preparedChannels);
    const auto numSamples = buffer.getNumSamples();
    bypassCopy.setSize (numChannels, numSamples, false, false, true);
    for (int ch = 0; ch < numChannels; ++ch)
        bypassCopy.copyFrom (ch, 0, buffer, ch, 0, numSamples);

    bypassCopy.setNotClear();
    delayForBypass (bypassCopy);
}

void Thrum::processThroughGraph (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept
{
    auto& io = chain->getIOProcessor();

    const auto oversamplingChanged = io.selectOversampler();
    io.routeInput (buffer);
    io.applyInputGain();
    io.keepDryCopy();
    auto& upsampledBlock = io.upsample();

    const auto graphCanRun = chain->prepareProcessorsForOversampling (oversamplingChanged, mayPrepareProcessorsOnThisThread());
    if (graphCanRun)
    {
        const auto isStereo = io.getChannelMode() == GraphIOStage::ChannelMode::Stereo;
        if (! chain->processGraph (upsampledBlock, isStereo, midi))
            return; // no result from the output processor: the block leaves as it came
    }

    io.downsample();
    io.mixDryWet();
    io.applyOutputGain();
    io.copyToHost (buffer, graphCanRun ? chain->getResultNumChannels() : processingChannels);
}

void Thrum::applyOutputGuard (juce::AudioBuffer<float>& buffer) noexcept
{
    if (! sanitizeBuffer (buffer))
        chain->getIOProcessor().resetAfterGuard();
}

void Thrum::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;
    const juce::AudioProcessLoadMeasurer::ScopedTimer loadTimer (cpuLoad, buffer.getNumSamples());

    if (preparedBlockSize == 0)
        return;

    buffer.setNotClear();
    delayForBypass (buffer);
}

//==============================================================================
void Thrum::setCurrentProgram (int index)
{
    runForHost ("The program change", [this, index] { ferrox::PluginBase<Thrum>::setCurrentProgram (index); });
}

bool Thrum::presetLoadFromLocation (uint32_t locationKind, const char* location, const char* loadKey)
{
    // The texts are copied: a load that misses the wait runs after the host's pointers are gone.
    auto loaded = std::make_shared<std::atomic<bool>> (false);
    runForHost ("The preset load", [this, loaded, locationKind,
                                    path = juce::String::fromUTF8 (location != nullptr ? location : ""),
                                    key = juce::String::fromUTF8 (loadKey != nullptr ? loadKey : "")]
                { loaded->store (loadPresetFromLocation (locationKind, path, key)); });
    return loaded->load();
}

bool Thrum::loadPresetFromLocation (uint32_t locationKind, const juce::String& location, const juce::String& loadKey)
{
    constexpr uint32_t fileLocation = 0;
    constexpr uint32_t pluginLocation = 1;

    auto* manager = dynamic_cast<PresetManager*> (presets.get());
    if (manager == nullptr)
        return false;

    if (locationKind == pluginLocation)
    {
        for (auto& preset : PresetManager::getFactoryPresets())
            if (preset.getName() == loadKey)
                return manager->loadPresetSafe (std::make_unique<ferrox::Preset> (std::move (preset)), nullptr);
        return false;
    }

    if (locationKind == fileLocation)
    {
        // A request for a file that is not there loads nothing and reports
        // it, rather than replacing the user's graph with the default.
        if (! juce::File::isAbsolutePath (location) || ! juce::File (location).existsAsFile())
            return false;

        auto preset = std::make_unique<ferrox::Preset> (juce::File (location), manager->getUserPresetPath());
        if (! preset->isValid())
            return false;
        return manager->loadPresetSafe (std::move (preset), nullptr);
    }

    return false;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new Thrum();
}
