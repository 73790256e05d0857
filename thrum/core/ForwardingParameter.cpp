#include "ForwardingParameter.h"

#include "FloatCompare.h"

#include <thread>

namespace ferrox
{
class ForwardingParameter::ForwardingAttachment : private juce::AudioProcessorParameter::Listener,
                                                  public juce::AsyncUpdater
{
public:
    ForwardingAttachment (juce::RangedAudioParameter& internalParameter, ForwardingParameter& forwardingParameter)
        : internal (internalParameter), forwarding (forwardingParameter)
    {
        internal.addListener (this);
    }

    ~ForwardingAttachment() override
    {
        internal.removeListener (this);
        // The AsyncUpdater's destructor then cancels a pending update.
    }

    /** Applies the latest host value to the bound parameter (message thread). */
    void handleAsyncUpdate() override
    {
        const auto previous = ignoreCallbacks.exchange (true);
        const juce::ScopeGuard restore { [this, previous] { ignoreCallbacks = previous; } };

        const auto value = pendingValue.load();
        internal.setValue (value);
        internal.sendValueChangedMessageToListeners (value);
    }

    /** The last value the host asked for; written by host threads, applied on the message thread. */
    std::atomic<float> pendingValue { 0.0f };

private:
    void parameterValueChanged (int, float newValue) override
    {
        // A change this attachment made itself came from the host: do not echo it back.
        if (! ignoreCallbacks)
            forwarding.sendValueChangedMessageToListeners (newValue);
    }

    void parameterGestureChanged (int, bool gestureIsStarting) override
    {
        if (gestureIsStarting)
            forwarding.beginChangeGesture();
        else
            forwarding.endChangeGesture();
    }

    juce::RangedAudioParameter& internal;
    ForwardingParameter& forwarding;
    std::atomic<bool> ignoreCallbacks { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ForwardingAttachment)
};

//==============================================================================
/**
    Holds the current binding record for one read. A reader counts itself in
    the phase that was current when it entered; a rebinding opens the other
    phase and then waits for the old one to empty, so that once it returns no
    reader can still be using the replaced record or the parameter it named.
*/
class ForwardingParameter::ReadScope
{
public:
    explicit ReadScope (const ForwardingParameter& owner) noexcept
    {
        for (;;)
        {
            const auto phase = owner.readPhase.load();
            readers = &owner.phaseReaders[phase & 1u];
            readers->fetch_add (1);

            // Counted in a phase that a rebinding has already closed: its
            // wait may have missed us, so count again in the open one.
            if (owner.readPhase.load() == phase)
                break;
            readers->fetch_sub (1);
        }
        current = owner.binding.load();
    }

    ~ReadScope() { readers->fetch_sub (1); }

    const Binding* operator->() const noexcept { return current; }

private:
    std::atomic<int>* readers = nullptr;
    const Binding* current = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ReadScope)
};

//==============================================================================
ForwardingParameter::ForwardingParameter (const juce::ParameterID& parameterID, const juce::String& defaultParameterName)
    : juce::RangedAudioParameter (parameterID, defaultParameterName),
      currentBinding (std::make_unique<const Binding>()),
      defaultName (defaultParameterName)
{
    binding = currentBinding.get();
}

ForwardingParameter::~ForwardingParameter()
{
    attachment.reset();
}

void ForwardingParameter::setForwardedParameter (juce::RangedAudioParameter* param, const juce::String& displayName)
{
    auto newBinding = std::make_unique<const Binding> (Binding { param, dynamic_cast<ParamUtils::ModParameterMixin*> (param), displayName });

    const juce::SpinLock::ScopedLockType scopedLock (lock);

    attachment.reset();

    binding = newBinding.get();
    const auto closedPhase = readPhase.fetch_add (1);

    // Readers are short and never block, so this wait is brief. Afterwards
    // the old record can go, and so can the parameter it named (a processor
    // leaving the graph is deleted right after its parameters are unbound).
    while (phaseReaders[closedPhase & 1u].load() != 0)
        std::this_thread::yield();

    currentBinding = std::move (newBinding);

    if (param != nullptr)
    {
        sendValueChangedMessageToListeners (param->getValue());
        attachment = std::make_unique<ForwardingAttachment> (*param, *this);
    }
}

juce::RangedAudioParameter* ForwardingParameter::getForwardedParameter() const noexcept
{
    const ReadScope current { *this };
    return current->internalParam;
}

float ForwardingParameter::getValue() const
{
    const ReadScope current { *this };
    return current->internalParam != nullptr ? current->internalParam->getValue() : 0.0f;
}

void ForwardingParameter::setValue (float newValue)
{
    const juce::SpinLock::ScopedTryLockType scopedTryLock (lock);
    if (! scopedTryLock.isLocked())
        return; // rebinding in progress, or a nested call: drop the value

    auto* param = currentBinding->internalParam;
    if (param == nullptr)
        return;

    if (isApproximatelyEqual (newValue, param->getValue()))
        return;

    attachment->pendingValue = newValue;

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        attachment->cancelPendingUpdate();
        attachment->handleAsyncUpdate();
    }
    else
    {
        attachment->triggerAsyncUpdate();
    }
}

float ForwardingParameter::getDefaultValue() const
{
    const ReadScope current { *this };
    return current->internalParam != nullptr ? current->internalParam->getDefaultValue() : 0.0f;
}

juce::String ForwardingParameter::getName (int maximumStringLength) const
{
    const ReadScope current { *this };

    if (current->customName.isNotEmpty())
        return current->customName;

    if (current->internalParam != nullptr)
        return current->internalParam->getName (maximumStringLength);

    return defaultName;
}

juce::String ForwardingParameter::getText (float normalisedValue, int maximumStringLength) const
{
    const ReadScope current { *this };
    return current->internalParam != nullptr ? current->internalParam->getText (normalisedValue, maximumStringLength) : juce::String {};
}

float ForwardingParameter::getValueForText (const juce::String& text) const
{
    const ReadScope current { *this };
    return current->internalParam != nullptr ? current->internalParam->getValueForText (text) : 0.0f;
}

const juce::NormalisableRange<float>& ForwardingParameter::getNormalisableRange() const
{
    static const juce::NormalisableRange<float> unboundRange { 0.0f, 1.0f, 0.01f };

    const ReadScope current { *this };
    return current->internalParam != nullptr ? current->internalParam->getNormalisableRange() : unboundRange;
}

bool ForwardingParameter::supportsMonophonicModulation()
{
    const ReadScope current { *this };
    return current->internalModulatable != nullptr && current->internalModulatable->supportsMonophonicModulation();
}

void ForwardingParameter::applyMonophonicModulation (double amount)
{
    const ReadScope current { *this };
    if (current->internalModulatable != nullptr)
        current->internalModulatable->applyMonophonicModulation (amount);
}

bool ForwardingParameter::supportsPolyphonicModulation()
{
    const ReadScope current { *this };
    return current->internalModulatable != nullptr && current->internalModulatable->supportsPolyphonicModulation();
}

void ForwardingParameter::applyPolyphonicModulation (int32_t noteId, int16_t portIndex, int16_t channel, int16_t key, double amount)
{
    const ReadScope current { *this };
    if (current->internalModulatable != nullptr)
        current->internalModulatable->applyPolyphonicModulation (noteId, portIndex, channel, key, amount);
}
} // namespace ferrox
