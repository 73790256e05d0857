#include "PendingNetlists.h"

namespace schematic
{
const PendingNetlists& getPendingNetlists()
{
    // Every drawn circuit's processor is built: its netlist comes from the processor.
    static const PendingNetlists tables;
    return tables;
}
} // namespace schematic
