#include "PendingNetlists.h"

namespace schematic
{
namespace
{
constexpr auto resistance = netlist::CircuitQuantity::Type::Resistance;
constexpr auto capacitance = netlist::CircuitQuantity::Type::Capacitance;
} // namespace

const PendingNetlists& getPendingNetlists()
{
    static const PendingNetlists tables {
        { "Dedozid Ozore",
          {
              { "R4", 43000.0f, 100.0f, 2000000.0f, resistance },
              { "R5", 240.0f, 10.0f, 5000.0f, resistance },
              { "R6", 47.0f, 10.0f, 100000.0f, resistance },
              { "R7", 560.0f, 10.0f, 100000.0f, resistance },
              { "R8", 1100.0f, 100.0f, 1000000.0f, resistance },
              { "C5", 1e-9f, 1e-10f, 0.001f, capacitance },
              { "C6", 1e-10f, 1e-12f, 0.001f, capacitance },
              { "C8", 4.7e-6f, 1e-11f, 0.001f, capacitance },
              { "C9", 2.2e-6f, 2e-7f, 0.001f, capacitance },
              { "C10", 4.7e-6f, 1e-7f, 0.001f, capacitance },
          } },
    };
    return tables;
}
} // namespace schematic
