#pragma once

#include <thrum/core/ForwardingParameter.h>
#include <thrum/core/GlobalPluginSettings.h>
#include <thrum/core/Rocket.h>

#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class BaseProcessor;
class ProcessorChain;

/**
    Binds the board's processors' parameters to the plug-in's 500 fixed
    host parameters ("forward_param_0" ... "forward_param_499"), so that a
    host can automate processors that come and go.

    Each processor normally owns one of 40 slots of 12 forwarding parameters
    and keeps its slot index in its saved state, so that automation stays
    with it across saves, undo and redo. States written by 1.2.1 or earlier
    are bound by the older contiguous scheme while they load.

    Message thread only; the forwarding parameters guard their own binding.
*/
class ParamForwardManager
{
public:
    static constexpr int numForwardedParameters = 500;
    static constexpr int slotSize = 12;
    static constexpr int numSlots = 40;

    /** AUv3 only: while false, binding changes are not announced to the host. */
    static constexpr ferrox::SettingID refreshParamTreeID = "refresh_param_tree";

    /**
        Creates the 500 forwarding parameters, adds them to the plug-in after
        its own parameters, and follows the chain's processor signals. Under
        AUv3 it also follows the setting "refresh_param_tree".
    */
    ParamForwardManager (juce::AudioProcessor& plugin, ProcessorChain& chain);

    /** Ends an active deferral, stops following the chain and unbinds everything. Before the chain goes. */
    ~ParamForwardManager();

    /**
        Binds a processor that joined the graph: a legacy run while
        useLegacyAllocation is set, else its stored slot, else the lowest free
        slot (stored in the processor). With every slot taken it stays unbound.
    */
    void processorAdded (BaseProcessor* processor);

    /** Unbinds a processor that left the graph and frees its slot. */
    void processorRemoved (const BaseProcessor* processor);

    /** Settings listener: holds host notifications back while "refresh_param_tree" is false. */
    void deferHostNotificationsGlobalSettingChanged (std::string_view settingID);

    void unbindAllParameters();

    /** Unbinds forwarding parameters start to end - 1 (clipped to the 500). */
    void unbindParameterRange (int start, int end);
    /** Unbinds every forwarding parameter still bound to one of the processor's parameters. */
    void unbindParametersOf (const BaseProcessor& processor);

    /** Tells the host that the parameter information changed. */
    void notifyHostParameterInfoChanged();

    [[nodiscard]] bool isSlotUsed (int slot) const noexcept { return isValidSlot (slot) && slotsUsed[(size_t) slot]; }
    [[nodiscard]] bool isDeferralActive() const noexcept { return activeDeferral != nullptr; }
    [[nodiscard]] static constexpr bool isValidSlot (int slot) noexcept { return slot >= 0 && slot < numSlots; }

    [[nodiscard]] const std::array<ferrox::ForwardingParameter*, numForwardedParameters>& getForwardedParameters() const noexcept { return forwardedParams; }

    /** While set, binding changes do not notify the host (the graph loader holds it during a load). */
    bool deferHostNotifications = false;

    /** Set by the graph loader only while it loads a state written by 1.2.1 or earlier. */
    bool useLegacyAllocation = false;

private:
    struct HostNotificationDeferral;

    void bindProcessorToSlot (BaseProcessor& processor, int slot);
    bool bindLegacyRun (BaseProcessor& processor);
    void bindParameter (BaseProcessor& processor, int forwardingIndex, juce::AudioProcessorParameter* param);
    void setSlotsUsedForRange (int start, int end);
    void notifyHostUnlessDeferred();
    void endActiveDeferral();

    std::array<ferrox::ForwardingParameter*, numForwardedParameters> forwardedParams {};
    juce::AudioProcessor& plugin;
    ProcessorChain& chain;
    std::shared_ptr<ferrox::GlobalPluginSettings> pluginSettings;
    std::unique_ptr<HostNotificationDeferral> activeDeferral;
    std::array<bool, numSlots> slotsUsed {};
    std::vector<rocket::connection> connections;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParamForwardManager)
};
