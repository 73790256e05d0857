#pragma once

#include <thrum/core/CircuitQuantity.h>
#include <thrum/processors/common/WarmUp.h>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace ferrox::drive
{
/**
    How long the drives' warm-ups run, in time constants of the slowest
    network they settle. A first-order network keeps e^-n of a disturbance
    after n time constants: twelve leave about -104 dB of it, so even a bias
    step of volts, amplified, ends far below hearing, and it does so in the
    same time at every processing rate.
*/
constexpr double settlingTimeConstants = 12.0;

/**
    The longest settle a warm-up runs, in seconds, whatever edited component
    values ask for (a capacitor can be set to farads): it bounds the cost of a
    prepare at the highest rates.
*/
constexpr double maxSettlingSeconds = 2.0;

/** The time a circuit whose slowest network has the given time constant takes to settle, in seconds. */
constexpr double settlingSeconds (double slowestTimeConstant) noexcept
{
    return std::clamp (settlingTimeConstants * slowestTimeConstant, 0.0, maxSettlingSeconds);
}

/**
    The same for a disturbance that reaches the output amplified (a DC step
    into a blocker followed by a large gain): one time constant more for every
    e-fold of that gain, so what is left at the output is as small as above.
*/
inline double settlingSeconds (double slowestTimeConstant, double disturbanceGain) noexcept
{
    const auto extra = std::log (std::max (1.0, disturbanceGain));
    return std::clamp ((settlingTimeConstants + extra) * slowestTimeConstant, 0.0, maxSettlingSeconds);
}

/** The samples at a processing rate that a circuit takes to settle (see settlingSeconds). */
inline int settlingSamples (double slowestTimeConstant, double sampleRate) noexcept
{
    return ferrox::processors::samplesForSettling (settlingSeconds (slowestTimeConstant), sampleRate);
}

/** Time constant of a first-order filter with its corner at the given frequency. */
constexpr double firstOrderTimeConstant (double cornerHz) noexcept
{
    return 1.0 / (juce::MathConstants<double>::twoPi * cornerHz);
}

/**
    Time constant of the envelope of a second-order Butterworth filter with
    its corner at the given frequency: its poles decay at wc / sqrt 2.
*/
constexpr double butterworthTimeConstant (double cornerHz) noexcept
{
    return juce::MathConstants<double>::sqrt2 / (juce::MathConstants<double>::twoPi * cornerHz);
}

/** Time constant of a DCBlocker held as a member: it filters at its parameter's default corner, 30 Hz. */
constexpr double memberDCBlockerTimeConstant() noexcept
{
    return butterworthTimeConstant (30.0);
}

/** The value a circuit's quantity of that name holds now, made safe as its setter makes it; 0 when the list has none. */
inline float quantityValue (const netlist::CircuitQuantityList& list, std::string_view name) noexcept
{
    for (const auto& quantity : list.quantities)
        if (quantity.name == name)
            return quantity.sanitiseStoredValue (quantity.value.load());
    return 0.0f;
}
} // namespace ferrox::drive
