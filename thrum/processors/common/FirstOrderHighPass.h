#pragma once

#include <thrum/dsp/FirstOrderFilters.h>

namespace ferrox::processors
{
/**
    First-order high-pass at the output of the drive models (it removes what
    is left of the circuits' bias), one state per channel.
*/
using FirstOrderHighPass = ferrox::FirstOrderHighPass<2>;
} // namespace ferrox::processors
