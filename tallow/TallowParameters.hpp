#pragma once

#include "DistrhoUtils.hpp"

START_NAMESPACE_DISTRHO

/** Parameter indices, shared by the plug-in and its editor. */
enum Parameters : uint32_t
{
    paramPreGain = 0,
    paramWet,
    paramPostGain,
    paramRemoveDC,
    paramOversample,
    paramBipolarMode,
    paramHorizontalWarpType,
    paramHorizontalWarpAmount,
    paramVerticalWarpType,
    paramVerticalWarpAmount,
    paramOut,
    paramCount
};

/** The curve state's key and its default, the identity line. */
constexpr const char* graphStateKey = "graph";
constexpr const char* defaultGraphState = "0x0p+0,0x0p+0,0x0p+0,0;0x1p+0,0x1p+0,0x0p+0,0;";

END_NAMESPACE_DISTRHO
