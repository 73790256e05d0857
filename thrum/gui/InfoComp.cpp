/*
 * Builds the strip's texts from platform macros and the system's CPU and word-size queries,
 * without keeping any state.
 */
#include "InfoComp.h"

#include <thrum/core/ProjectLinks.h>

#ifndef FERROX_PLUGIN_VERSION
 // Used only when the build does not define the version itself.
 #define FERROX_PLUGIN_VERSION "0.0.0"
#endif

namespace ferrox
{
juce::String StandardInfoProvider::getPlatformString()
{
   #if JUCE_LINUX
    const juce::String system = "Linux";
   #elif JUCE_WINDOWS
    const juce::String system = "Win";
   #elif JUCE_MAC
    const juce::String system = "Mac";
   #else
    const juce::String system = "Unknown";
   #endif
    return system + (juce::SystemStats::isOperatingSystem64Bit() ? "64" : "32");
}

juce::String StandardInfoProvider::getProcessorString()
{
    const auto vendor = juce::SystemStats::getCpuVendor();
    // Matched as a substring, so "GenuineIntel" becomes "Intel" and "AuthenticAMD" becomes "AMD";
    // other non-empty vendor names are shown as reported.
    if (vendor.containsIgnoreCase ("intel"))
        return "Intel";
    if (vendor.containsIgnoreCase ("amd"))
        return "AMD";
    if (vendor.isNotEmpty())
        return vendor;
   #if JUCE_ARM
    return "ARM";
   #else
    return "x86";
   #endif
}

juce::String StandardInfoProvider::getVersionString()
{
    return FERROX_PLUGIN_VERSION;
}

juce::String StandardInfoProvider::getManufacturerURL()
{
    return projectWebPage;
}
} // namespace ferrox
