#include "ProcessorRegistry.h"

const ProcessorRegistry& getProcessorRegistry()
{
    // One line per processor type, for example
    //     { "Clean Gain", makeStoreEntry<CleanGain> (ProcessorCategory::Utility, 1, 1) },
    // The input and output processors are members of every graph and are not listed.
    static const ProcessorRegistry registry {};
    return registry;
}
