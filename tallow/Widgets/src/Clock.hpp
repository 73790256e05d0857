#pragma once

#include "DistrhoUtils.hpp"

#include <cstdint>

START_NAMESPACE_DISTRHO

/**
    A monotonic time source in nanoseconds.

    Animations and double-click detection read the time through this, so that
    tests can drive them with a clock of their own instead of waiting.
*/
class Clock
{
public:
    virtual ~Clock() = default;

    /** Nanoseconds since an arbitrary fixed point; never goes backwards. */
    virtual int64_t nowNanoseconds() const noexcept = 0;

    /** The steady clock of the system, shared by everything not given another. */
    static const Clock& system() noexcept;
};

END_NAMESPACE_DISTRHO
