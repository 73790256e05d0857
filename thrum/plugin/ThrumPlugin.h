#pragma once

#include <thrum/core/DeferredAction.h>
#include <thrum/core/GlobalPluginSettings.h>
#include <thrum/core/LNFAllocator.h>
#include <thrum/core/PluginBase.h>
#include <thrum/core/PluginLogger.h>
#include <thrum/core/UIState.h>
#include <thrum/core/gui/OpenGLHelper.h>
#include <thrum/dsp/DelayLine.h>
#include <thrum/graph/ParamForwardManager.h>
#include <thrum/graph/ProcessorChain.h>
#include <thrum/graph/ProcessorStore.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

/** What an editor of the plug-in needs to find its way back into the processor. */
struct EditorState
{
    EditorState (juce::AudioProcessorValueTreeState& tree, ProcessorChain* processorChain, ferrox::PresetManager* presets);

    juce::AudioProcessorValueTreeState& paramTree;
    ProcessorChain* chain;
    ferrox::PresetManager* presetManager;
    ferrox::UIState uiState;
};

/**
    The Thrum modular multi-effect: the processor class the host creates for
    each plug-in instance, and the owner of everything an instance has.

    A block goes through the global stage (routing by "Mode", input gain,
    upsampling), the processor graph, and back (downsampling, dry/wet against
    the latency-aligned dry signal, output gain), then the output guard. The
    graph is edited on the message thread under the chain's spin lock; the
    audio thread only tries that lock once per block and lets the block pass
    untouched while it is held.

    Members are declared in construction order; teardown runs in reverse.
*/
class Thrum : public ferrox::PluginBase<Thrum>
{
public:
    static constexpr const char* pluginName = "Thrum";

    /** Log files of each start live here, under the user application-data folder. */
    static constexpr const char* logFolder = "FerroxAudio/Thrum/Logs";
    static constexpr const char* logFilePrefix = "Thrum_Log_";
    static constexpr const char* logFileExtension = ".log";
    static constexpr int maxNumLogFiles = 50;

    /** The bypass path follows the reported latency up to this many samples. */
    static constexpr int maximumBypassDelaySamples = 1024;

    /** How long a host's thread waits for the message thread to restore a state or load a program. */
    static constexpr int hostCallTimeoutMs = 5000;

    /**
        How long a host's save or restore waits for the message thread to
        start on it. A message thread that does nothing of the plug-in's for
        this long is held, perhaps by the calling thread itself: a host that
        holds its own message-manager lock holds the plug-in's message thread
        too once the editor runs in the host's loop, and the plug-in's copy of
        JUCE cannot see that lock.
    */
    static constexpr int hostStateCallTakeUpMs = 100;

    /** Sizes used when a host prepares with a block size of 0. */
    static constexpr int fallbackBlockSize = 512;

    /** The editor opens at this size until the project stores another. */
    static constexpr int defaultEditorWidth = 1000;
    static constexpr int defaultEditorHeight = 600;

    Thrum();
    ~Thrum() override;

    /** The nine global parameters, in host order. */
    static ParameterList buildParameterLayout();

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    void memoryWarningReceived() override;

    using ferrox::PluginBase<Thrum>::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using ferrox::PluginBase<Thrum>::processBlockBypassed;

    /** processBlock does all of the work itself. */
    void processAudioBlock (juce::AudioBuffer<float>&) override {}

    bool acceptsMidi() const override { return true; }

    bool hasEditor() const override { return true; }

    /**
        A new editor window, owned by the caller. The first call learns which
        OpenGL version the system offers (logged once per instance); the first
        editor after a crash of an earlier instance offers its log file.
    */
    juce::AudioProcessorEditor* createEditor() override;

    /**
        The project state: parameters, graph and current preset in JUCE's
        binary XML container. Made on the message thread, after any restore
        still queued there. When the message thread is held, the answer is
        the restore it has yet to apply, or else the state made on the
        calling thread.
    */
    void getStateInformation (juce::MemoryBlock& destData) override;

    /**
        Restores a project state; unreadable or incomplete data changes
        nothing. The restore runs on the message thread, or at once on a
        thread holding the message-manager lock. A call from another thread
        waits for it (at most 5 s, after which it follows as soon as the
        message thread is free), unless the message thread does not start on
        it within hostStateCallTakeUpMs: then the restore follows when the
        message thread is free, and saves answer with it until then.
    */
    void setStateInformation (const void* data, int sizeInBytes) override;

    /**
        Loads the preset at this program index. Hosts select programs from
        threads of their own: the load runs on the message thread, which owns
        the undo history, the parameter tree and the graph, and a call from
        another thread waits for it as a restore does.
    */
    void setCurrentProgram (int index) override;

    bool supportsPresetLoad() const noexcept override { return true; }

    /** A preset by location (a file or a factory preset's name), loaded on the message thread like a program. */
    bool presetLoadFromLocation (uint32_t locationKind, const char* location, const char* loadKey) override;

    [[nodiscard]] ProcessorChain& getProcChain() noexcept { return *chain; }
    [[nodiscard]] ParamForwardManager& getParamForwardManager() noexcept { return *forwardingManager; }
    [[nodiscard]] juce::UndoManager& getUndoManager() noexcept { return undoHistory; }
    [[nodiscard]] juce::AudioProcessLoadMeasurer& getLoadMeasurer() noexcept { return cpuLoad; }
    [[nodiscard]] EditorState& getEditorState() noexcept { return *editorState; }

    /** The OpenGL helper made by the first createEditor (null before it). */
    [[nodiscard]] ferrox::OpenGLHelper* getOpenGLHelper() noexcept { return glHelper.get(); }
    [[nodiscard]] float getBypassDelaySamples() const noexcept { return bypassLatencyDelay.getDelay(); }
    [[nodiscard]] const std::optional<juce::File>& getPendingCrashLog() const noexcept { return pendingCrashLog; }
    [[nodiscard]] const ferrox::PluginLogger& getPluginLogger() const noexcept { return pluginLog; }

    /**
        The latency callback of the graph's input/output stage (message thread,
        or inside prepare): sets the host latency and keeps the bypass path
        aligned with it, as far as the bypass delay reaches.
    */
    void reportLatency (int latencySamples);

private:
    /**
        Runs a host call's work on the message thread, waiting for it from
        any other thread as long as a restore may take, and no longer than
        takeUpTimeoutMs for the message thread to start on it. What misses
        its time is logged; it still runs, in order, unless withdrawn.
    */
    template <typename Work>
    ferrox::DeferredAction::Handover runForHost (const char* what,
                                                 Work&& work,
                                                 int takeUpTimeoutMs = hostCallTimeoutMs,
                                                 ferrox::DeferredAction::IfNotTakenUp ifNotTakenUp = ferrox::DeferredAction::IfNotTakenUp::runLater);

    /** The restore last handed to the message thread and not yet applied there, or null. */
    std::shared_ptr<const juce::MemoryBlock> getPendingRestore() const;
    void setPendingRestore (std::shared_ptr<const juce::MemoryBlock> restoring);
    void forgetPendingRestore (const juce::MemoryBlock* applied);

    bool loadPresetFromLocation (uint32_t locationKind, const juce::String& location, const juce::String& loadKey);
    void restoreState (const juce::XmlElement& root);
    void writeState (juce::MemoryBlock& destData);
    void restorePresetState (ferrox::PresetManager& presetManager, const juce::XmlElement* presetState);
    void publishHostTempo() noexcept;
    void processSubBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept;
    void feedBypassDelay (const juce::AudioBuffer<float>& buffer) noexcept;
    void processThroughGraph (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept;
    void applyOutputGuard (juce::AudioBuffer<float>& buffer) noexcept;
    void delayForBypass (juce::AudioBuffer<float>& buffer) noexcept;
    bool mayPrepareProcessorsOnThisThread() const noexcept;

    /** The newest crashed log found at construction, for the first editor to offer. */
    std::optional<juce::File> pendingCrashLog;

    /** This start's log file, made before anything logs and closed after everything else. */
    ferrox::PluginLogger pluginLog;

    std::shared_ptr<ferrox::GlobalPluginSettings> sharedSettings;
    std::shared_ptr<ferrox::LNFAllocator> sharedLookAndFeels;
    ProcessorStore registry;
    std::unique_ptr<ProcessorChain> chain;

    /**
        The host-visible forwarding parameters' bindings. Made after the chain
        and gone before it, but after the undo history, whose removed
        processors it has already let go of.
    */
    std::unique_ptr<ParamForwardManager> forwardingManager;
    juce::AudioBuffer<float> bypassCopy;
    ferrox::DelayLine<float, ferrox::DelayLineInterpolationTypes::None> bypassLatencyDelay { maximumBypassDelaySamples };
    juce::UndoManager undoHistory { 500000, 30 };
    juce::AudioProcessLoadMeasurer cpuLoad;
    std::unique_ptr<EditorState> editorState;

    /** Made by the first createEditor; goes first at teardown, before the editor state. */
    std::unique_ptr<ferrox::OpenGLHelper> glHelper;

    /** Channel count and block size the audio paths were prepared for (0 before the first prepare). */
    int preparedChannels = 0;
    int preparedBlockSize = 0;

    /** MIDI of one part of a block larger than the prepared size. */
    juce::MidiBuffer subBlockMidi;

    /** See getPendingRestore; host threads and the message thread meet here, the audio thread never. */
    std::shared_ptr<const juce::MemoryBlock> pendingRestore;
    mutable std::mutex pendingRestoreLock;

    /** Lets deferred host notifications see whether this instance still exists. */
    std::shared_ptr<bool> aliveToken = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Thrum)
};

template <typename Work>
ferrox::DeferredAction::Handover Thrum::runForHost (const char* what,
                                                    Work&& work,
                                                    int takeUpTimeoutMs,
                                                    ferrox::DeferredAction::IfNotTakenUp ifNotTakenUp)
{
    using Handover = ferrox::DeferredAction::Handover;
    const auto handover = chain->getMainThreadAction().callAndWait (std::forward<Work> (work), takeUpTimeoutMs, hostCallTimeoutMs, ifNotTakenUp);
    const auto follows = ifNotTakenUp == ferrox::DeferredAction::IfNotTakenUp::runLater ? "; it follows when the message thread is free"
                                                                                          : "; it is left to the calling thread";
    if (handover == Handover::notTakenUp)
        juce::Logger::writeToLog (juce::String (what) + ": the message thread did not start on it within " + juce::String (takeUpTimeoutMs)
                                  + " ms (it is held, perhaps by the calling thread)" + follows);
    else if (handover == Handover::unfinished)
        juce::Logger::writeToLog (juce::String (what) + " did not finish within " + juce::String (hostCallTimeoutMs)
                                  + " ms; it follows when the message thread is free");
    else if (handover == Handover::notQueued)
        juce::Logger::writeToLog (juce::String (what) + " could not be queued for the message thread");
    return handover;
}
