#pragma once

#include <array>
#include <tuple>
#include <utility>

#include "WDFBase.h"

/**
    Starting a triode stage at its operating point at any processing rate.

    The operating point does not depend on the rate a circuit is computed at:
    at rest no current flows into a capacitor, so its incident wave, its
    reflected wave and its state all equal its voltage, whatever its port
    resistance. Reaching that point does depend on the rate: the coupling and
    bypass networks settle in a time, so a settle on silence costs a sample
    count that grows with the rate, and one given in samples falls short at
    high rates. So a stage settles at one fixed rate for a fixed number of
    samples, and its capacitors' voltages are carried to the processing rate.

    Stage provides:
        setUp (T sampleRate): its set-up at a rate (capacitors prepared, supply,
            tube laws, precharges), without a settle;
        processSample (T input);
        capacitors(): a std::tuple of references to every capacitor of its
            networks and of its tube;
        prepareCapacitors (T sampleRate) for its networks' capacitors, and
        triode (a CommonCathodeTriodeWDF), whose prepare covers the tube's.
*/
namespace ferrox::wdft
{
/** The voltages of a stage's capacitors, in the order of its capacitors(). */
template <typename Stage>
using StageCharges = std::array<double, std::tuple_size_v<decltype (std::declval<Stage&>().capacitors())>>;

template <typename Stage>
StageCharges<Stage> chargesOf (Stage& stage) noexcept
{
    return std::apply ([] (auto&... capacitor) { return StageCharges<Stage> { (double) voltage (capacitor)... }; }, stage.capacitors());
}

/** Starts every capacitor of a stage at rest at its charge. */
template <typename Stage>
void presetCharges (Stage& stage, const StageCharges<Stage>& charges) noexcept
{
    std::apply (
        [&charges] (auto&... capacitor) {
            size_t k = 0;
            (capacitor.presetState (static_cast<std::decay_t<decltype (capacitor.wdf.a)>> (charges[k++])), ...);
        },
        stage.capacitors());
}

/**
    Silent samples a start at given charges runs with the capacitors held at
    them: the rest of the tree's waves (the tube ports' last solves, which
    start the next) then sit at the operating
    point too, instead of kicking the slow networks off it.
*/
constexpr int heldStartSamples = 4;

/**
    Discretises every capacitor of a stage, already set up, for the rate and
    starts the stage at rest at the charges. Allocates nothing.
*/
template <typename Stage, typename T>
void startAtCharges (Stage& stage, T sampleRate, const StageCharges<Stage>& charges)
{
    stage.prepareCapacitors (sampleRate);
    stage.triode.prepare (sampleRate);
    for (int n = 0; n < heldStartSamples; ++n)
    {
        presetCharges (stage, charges);
        stage.processSample ((T) 0);
    }
    presetCharges (stage, charges);
}

/**
    Sets a stage up and starts it at its operating point at the rate: set up
    at settlingRate, settled there on silence for settlingSamples, then moved
    to the rate with its charges. The cost does not depend on the rate.
*/
template <typename Stage, typename T>
void prepareAtOperatingPoint (Stage& stage, T sampleRate, T settlingRate, int settlingSamples)
{
    stage.setUp (settlingRate);
    for (int n = 0; n < settlingSamples; ++n)
        stage.processSample ((T) 0);
    startAtCharges (stage, sampleRate, chargesOf (stage));
}

/**
    Sets a stage up at the rate and starts it at the operating point another
    stage of its kind found: for the stages of a processor that are set up
    together (one per channel, say), which share an operating point, so that
    one settle serves them all.
*/
template <typename Stage, typename T>
void prepareLike (Stage& stage, Stage& prepared, T sampleRate)
{
    stage.setUp (sampleRate);
    startAtCharges (stage, sampleRate, chargesOf (prepared));
}
} // namespace ferrox::wdft
