#pragma once

#include <thrum/core/GlobalPluginSettings.h>

#include <atomic>
#include <memory>

class BaseProcessor;
class ProcessorChain;

/**
    Switches the cables' level metering with the user setting
    "cable_viz_onoff". Measuring costs audio-thread time, so it runs only
    while the setting is on.

    The settings callback (message thread) only records the wish; the audio
    thread applies it to every processor at the start of the next block it
    processes, with the graph's lock held. A processor joining the graph is
    switched to the wished state before it is put into the graph's list.
*/
class ProcessorChainPortMagnitudesHelper
{
public:
    static constexpr ferrox::SettingID cableVizSettingID = "cable_viz_onoff";

    explicit ProcessorChainPortMagnitudesHelper (ProcessorChain& chain);
    ~ProcessorChainPortMagnitudesHelper();

    /** Audio thread, graph lock held: applies a changed setting to every processor of the graph. */
    void applyIfChanged() noexcept;

    /**
        Message thread, graph lock held: switches a processor that is about to
        join the graph to the state the graph has now; a change still pending
        reaches it with the next block like every other processor.
    */
    void applyToNewProcessor (BaseProcessor& processor) noexcept;

    /** Settings listener: records the new value and logs it. */
    void globalSettingChanged (ferrox::SettingID settingID);

private:
    void applyToAll (bool shouldBeOn) noexcept;

    ProcessorChain& chain;
    std::atomic<bool> vizRequested { true };
    bool vizApplied = true;
    std::shared_ptr<ferrox::GlobalPluginSettings> settings;

    JUCE_DECLARE_NON_COPYABLE (ProcessorChainPortMagnitudesHelper)
};
