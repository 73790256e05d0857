#pragma once

#include <thrum/core/ParamUtils.h>

#include <atomic>

namespace ferrox::drive
{
/** Id of the right-click "High Quality" option of the drives with a Newton solver. */
inline constexpr const char* highQualityParameterID = "high_q";

/**
    Appends the plain on/off parameter "high_q" ("High Quality", version hint
    0). The processor registers it with addPopupMenuParameter once its base
    is built, keeps its live raw value and reads it once per block through
    isHighQualityOn.
*/
void createHighQualityParameter (ParameterList& params, bool defaultValue);

/**
    The rule the users of the option share: the expensive solver runs only
    when the raw value is exactly 1.0, so a value that a host or a corrupted
    state leaves in between keeps the cheap one.
*/
[[nodiscard]] inline bool isHighQualityOn (const std::atomic<float>& rawValue) noexcept { return rawValue.load (std::memory_order_relaxed) == 1.0f; }
} // namespace ferrox::drive
