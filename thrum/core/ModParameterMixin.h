#pragma once

#include <clap_juce_extensions/clap-juce-extensions.h>

namespace ferrox::ParamUtils
{
/**
    The modulation interface every framework parameter carries. By default a
    parameter refuses modulation: both support queries answer false and the
    apply operations do nothing. Continuous parameters override the
    monophonic pair; the forwarding parameter passes every call on.
*/
class ModParameterMixin : public clap_juce_extensions::clap_juce_parameter_capabilities
{
public:
    ~ModParameterMixin() override = default;

    bool supportsMonophonicModulation() override { return false; }
    void applyMonophonicModulation (double /*amount*/) override {}
    bool supportsPolyphonicModulation() override { return false; }
    void applyPolyphonicModulation (int32_t /*noteId*/, int16_t /*portIndex*/, int16_t /*channel*/, int16_t /*key*/, double /*amount*/) override {}
};
} // namespace ferrox::ParamUtils
