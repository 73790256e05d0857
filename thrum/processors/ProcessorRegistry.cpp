#include "ProcessorRegistry.h"

#include <thrum/processors/drive/DriveProcessors.h>
#include <thrum/processors/modulation/ModulationProcessors.h>
#include <thrum/processors/other/OtherProcessors.h>
#include <thrum/processors/tone/ToneProcessors.h>
#include <thrum/processors/utility/UtilityProcessors.h>

const ProcessorRegistry& getProcessorRegistry()
{
    // Each category lists its types in a unit of its own; the map walks them
    // in the names' byte order. The input and output processors are members
    // of every graph and are not listed.
    static const ProcessorRegistry registry = []
    {
        ProcessorRegistry types;
        addUtilityProcessors (types);
        addDriveProcessors (types);
        addToneProcessors (types);
        addModulationProcessors (types);
        addOtherProcessors (types);
        return types;
    }();
    return registry;
}
