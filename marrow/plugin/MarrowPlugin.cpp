// The module's creation function, which JUCE's VST3 wrapper calls for every
// new instance.
#include <marrow/MarrowAudioProcessor.h>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new MarrowAudioProcessor();
}
