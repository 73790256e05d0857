#include "ProcessorRegistry.h"

#include <thrum/processors/drive/Flapjack.h>
#include <thrum/processors/drive/MouseDrive.h>
#include <thrum/processors/drive/TubeScreamerTone.h>

const ProcessorRegistry& getProcessorRegistry()
{
    // One line per processor type, for example
    //     { "Clean Gain", makeStoreEntry<CleanGain> (ProcessorCategory::Utility, 1, 1) },
    // The input and output processors are members of every graph and are not listed.
    static const ProcessorRegistry registry {
        { "Flapjack", makeStoreEntry<Flapjack> (ProcessorCategory::Drive, 1, 1) },
        { "Mouse Drive", makeStoreEntry<MouseDrive> (ProcessorCategory::Drive, 1, 1) },
        { "TS-Tone", makeStoreEntry<TubeScreamerTone> (ProcessorCategory::Tone, 1, 1) },
    };
    return registry;
}
