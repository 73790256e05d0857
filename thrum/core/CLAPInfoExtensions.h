#pragma once

#include <clap_juce_extensions/clap-juce-extensions.h>

namespace ferrox::CLAPExtensions
{
/**
    What a framework processor tells a CLAP wrapper about itself. For now this
    is the wrapper's "running under CLAP" flag, which the processor reads to
    name its wrapper and to decide on CLAP-only behaviour.
*/
struct CLAPInfoExtensions : clap_juce_extensions::clap_properties
{
    [[nodiscard]] bool isRunningUnderCLAP() const noexcept { return is_clap; }
};
} // namespace ferrox::CLAPExtensions
