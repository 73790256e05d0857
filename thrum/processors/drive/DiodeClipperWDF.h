#pragma once

#include "DiodeCircuitWDF.h"

namespace ferrox::drive
{
/**
    The diode clipper's circuit: the RC low-pass loaded by an antiparallel
    diode pair, so both half-waves clip. The pair solves both polarities with
    the fourth-order Wright omega approximation, two lanes in one vector.
*/
class DiodeClipperWDF : public DiodeCircuitWDF<wdft::DiodePairT, ::OmegaProvider>
{
};
} // namespace ferrox::drive
