#pragma once

namespace ferrox::drive
{
/** Saturation current in amperes of the "diode" choice: "GZ34", "1N34", "1N4148"; anything else 1 nA. */
inline float diodeSaturationCurrent (int index) noexcept
{
    switch (index)
    {
        case 0: return 2.52e-9f;
        case 1: return 2.0e-10f;
        case 2: return 2.64e-9f;
        default: return 1.0e-9f;
    }
}
} // namespace ferrox::drive
