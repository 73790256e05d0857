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
        { "Bass Cleaner",
          {
              { "R4", 3300.0f, 100.0f, 100000.0f, resistance },
              { "C3", 1e-6f, 1e-12f, 0.001f, capacitance },
              { "C4", 4.7e-8f, 1e-12f, 1e-5f, capacitance },
          } },
        { "Bassman Tone",
          {
              { "R4", 56000.0f, 1000.0f, 2000000.0f, resistance },
              { "C1", 2.5e-10f, 1e-12f, 0.001f, capacitance },
              { "C2", 2e-8f, 1e-12f, 0.001f, capacitance },
              { "C3", 2e-8f, 1e-12f, 0.001f, capacitance },
          } },
        { "Baxandall EQ",
          {
              { "Ra", 10000.0f, 100.0f, 2000000.0f, resistance },
              { "Rb", 1000.0f, 100.0f, 2000000.0f, resistance },
              { "Rc", 10000.0f, 100.0f, 2000000.0f, resistance },
              { "Rd", 10000.0f, 100.0f, 2000000.0f, resistance },
              { "Re", 1000.0f, 100.0f, 2000000.0f, resistance },
              { "RL", 1000000.0f, 100.0f, 2000000.0f, resistance },
              { "Ca", 1e-6f, 1e-10f, 0.1f, capacitance },
              { "Cb", 2.2e-8f, 1e-12f, 0.1f, capacitance },
              { "Cc", 2.2e-7f, 1e-12f, 0.1f, capacitance },
              { "Cd", 6.4e-9f, 1e-12f, 0.1f, capacitance },
              { "Ce", 6.4e-8f, 1e-12f, 0.1f, capacitance },
          } },
        // The wah model's components are fixed: its processor has no netlist.
        { "Crying Child", {} },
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
        { "Muff Tone",
          {
              { "R5", 7700.0f, 100.0f, 2000000.0f, resistance },
              { "R_mids", 28600.0f, 100.0f, 2000000.0f, resistance },
              { "R8", 39000.0f, 100.0f, 2000000.0f, resistance },
              { "R_tone", 100000.0f, 100.0f, 2000000.0f, resistance },
              { "C8", 1e-8f, 2.5e-11f, 0.001f, capacitance },
              { "C9", 4e-9f, 2.5e-11f, 0.001f, capacitance },
          } },
        { "Phaser4",
          {
              { "R6", 24000.0f, 100.0f, 40000.0f, resistance },
              { "C1", 4.7e-8f, 1e-12f, 8e-8f, capacitance },
          } },
        { "Treble Booster",
          {
              { "R21", 1800.0f, 100.0f, 2000000.0f, resistance },
              { "R22", 100000.0f, 10000.0f, 2000000.0f, resistance },
              { "R23", 4700.0f, 100.0f, 2000000.0f, resistance },
              { "R24", 100000.0f, 100.0f, 2000000.0f, resistance },
              { "C14", 3.9e-9f, 5e-11f, 0.001f, capacitance },
          } },
        { "Vavezud",
          {
              { "R1", 10000.0f, 100.0f, 2000000.0f, resistance },
              { "R2", 1000000.0f, 1000.0f, 2000000.0f, resistance },
              { "R5", 1000.0f, 100.0f, 2000000.0f, resistance },
              { "R6", 10000.0f, 100.0f, 2000000.0f, resistance },
              { "R7", 1500.0f, 100.0f, 2000000.0f, resistance },
              { "R8", 1500.0f, 100.0f, 2000000.0f, resistance },
              { "R9", 1000.0f, 100.0f, 2000000.0f, resistance },
              { "R10", 2000.0f, 100.0f, 2000000.0f, resistance },
              { "R11", 15000.0f, 100.0f, 2000000.0f, resistance },
              { "R12", 422000.0f, 100.0f, 2000000.0f, resistance },
              { "R13", 1000.0f, 100.0f, 2000000.0f, resistance },
              { "R15", 22000.0f, 100.0f, 2000000.0f, resistance },
              { "R16", 47000.0f, 20000.0f, 2000000.0f, resistance },
              { "R18", 12000.0f, 100.0f, 2000000.0f, resistance },
              { "R19", 15000.0f, 1000.0f, 2000000.0f, resistance },
              { "R20", 392000.0f, 10000.0f, 1000000.0f, resistance },
              { "C1", 1e-7f, 1e-11f, 0.1f, capacitance },
              { "C3", 1e-7f, 1e-9f, 0.1f, capacitance },
              { "C4", 6.8e-8f, 1e-12f, 0.1f, capacitance },
              { "C5", 6.8e-8f, 1e-12f, 0.1f, capacitance },
              { "C6", 3.9e-7f, 1e-12f, 0.1f, capacitance },
              { "C7", 8.2e-8f, 1e-12f, 0.1f, capacitance },
              { "C8", 3.9e-10f, 1e-12f, 0.1f, capacitance },
              { "C9", 1e-6f, 1e-12f, 0.001f, capacitance },
              { "C10", 1e-6f, 1e-12f, 0.1f, capacitance },
              { "C11", 2.2e-9f, 1e-12f, 0.1f, capacitance },
              { "C12", 2.7e-8f, 1e-12f, 0.1f, capacitance },
              { "C13", 8.2e-10f, 1e-12f, 1e-7f, capacitance },
              { "C16", 1e-6f, 1e-12f, 0.1f, capacitance },
          } },
    };
    return tables;
}
} // namespace schematic
