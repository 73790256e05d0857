#pragma once

#include "ModParameterMixin.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

namespace ferrox
{
/**
    A host-visible parameter that stands in for whichever processor parameter
    it is bound to.

    The host sees a fixed list of parameters while processors come and go, so
    these are registered once and bound and unbound at run time on the
    message thread. While bound, every read (value, default, name, text,
    range, modulation) answers for the bound parameter, a host write reaches
    the bound parameter on the message thread, and changes and gestures of
    the bound parameter reach the host as this parameter's own.

    Reads take no lock: they go through one atomic pointer to an immutable
    binding record (parameter, its modulation interface and display name), so
    a host thread sees either the whole old or the whole new binding. A
    rebinding returns only once no reader still holds the old record, so the
    parameter it named may be deleted as soon as it has been unbound.
*/
class ForwardingParameter : public juce::RangedAudioParameter,
                            public ParamUtils::ModParameterMixin
{
public:
    ForwardingParameter (const juce::ParameterID& parameterID, const juce::String& defaultParameterName);
    ~ForwardingParameter() override;

    /**
        Binds to a parameter (null unbinds), shown under the given name (an
        empty name shows the bound parameter's own). Binding tells this
        parameter's listeners the bound parameter's current value; unbinding
        tells them nothing. Message thread only.
    */
    void setForwardedParameter (juce::RangedAudioParameter* param, const juce::String& displayName);

    /** The bound parameter, or null. Any thread, no lock. */
    [[nodiscard]] juce::RangedAudioParameter* getForwardedParameter() const noexcept;

    float getValue() const override;

    /**
        Passes a host value to the bound parameter: at once on the message
        thread, otherwise through an asynchronous update that applies the
        latest value. Never blocks: a value that arrives during a rebinding is
        dropped, and so is one equal (within float rounding) to the bound
        parameter's value, which stops host echoes.
    */
    void setValue (float newValue) override;

    float getDefaultValue() const override;
    juce::String getName (int maximumStringLength) const override;
    bool isDiscrete() const override { return false; }
    bool isBoolean() const override { return false; }
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override;

    bool supportsMonophonicModulation() override;
    void applyMonophonicModulation (double amount) override;
    bool supportsPolyphonicModulation() override;
    void applyPolyphonicModulation (int32_t noteId, int16_t portIndex, int16_t channel, int16_t key, double amount) override;

    /** Relays the bound parameter's changes and gestures to the host, and host values to it. */
    class ForwardingAttachment;

private:
    struct Binding
    {
        juce::RangedAudioParameter* internalParam = nullptr;
        ParamUtils::ModParameterMixin* internalModulatable = nullptr;
        juce::String customName;
    };

    class ReadScope;

    std::atomic<const Binding*> binding;
    std::unique_ptr<const Binding> currentBinding;
    mutable std::atomic<unsigned int> readPhase { 0 };
    mutable std::array<std::atomic<int>, 2> phaseReaders {};

    std::unique_ptr<ForwardingAttachment> attachment;
    juce::SpinLock lock;
    const juce::String defaultName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ForwardingParameter)
};
} // namespace ferrox
