/*
 * Translates JUCE's wrapper type into display text, testing for CLAP before the table lookup.
 */
#include "PluginBase.h"

namespace ferrox
{
juce::String getWrapperTypeName (juce::AudioProcessor::WrapperType wrapperType, bool isCLAP)
{
    if (wrapperType == juce::AudioProcessor::wrapperType_Undefined && isCLAP)
        return "CLAP";

    // Entries must stay in the order of JUCE's WrapperType enum, which starts with Undefined at 0.
    static constexpr const char* names[] = { "Undefined", "VST", "VST3", "AU", "AUv3", "AAX", "Standalone", "Unity", "LV2" };
    const auto index = static_cast<int> (wrapperType);
    // Guards the array against enum values beyond the table.
    if (index < 0 || index >= (int) std::size (names))
        return {};
    return names[index];
}
} // namespace ferrox
