#pragma once

#include <thrum/core/FloatCompare.h>

namespace ferrox::processors
{
/**
    Gives a juce::SmoothedValue a new target unless it only differs from the
    present target by float rounding, so that a parameter re-read every block
    never restarts a ramp for a rounding echo.
*/
template <typename Smoother, typename T>
void setSmootherTarget (Smoother& smoother, T target) noexcept
{
    if (! ferrox::isApproximatelyEqual (target, smoother.getTargetValue()))
        smoother.setTargetValue (target);
}
} // namespace ferrox::processors
