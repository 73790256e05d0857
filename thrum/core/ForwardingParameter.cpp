#include "ForwardingParameter.h"

#include "FloatCompare.h"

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
    Holds the current binding record for one read. While any reader is
    inside a scope, replaced records are kept, so the record stays valid.
*/
class ForwardingParameter::ReadScope
{
public:
    explicit ReadScope (const ForwardingParameter& owner) noexcept
        : readers (owner.activeReaders)
    {
        readers.fetch_add (1);
        current = owner.binding.load();
    }

    ~ReadScope() { readers.fetch_sub (1); }

    const Binding* operator->() const noexcept { return current; }

private:
    std::atomic<int>& readers;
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
    retiredBindings.push_back (std::move (currentBinding));
    currentBinding = std::move (newBinding);

    // A reader that could still hold a replaced record entered before the
    // store above; once none is inside, nobody can reach the retired ones.
    if (activeReaders.load() == 0)
        retiredBindings.clear();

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
