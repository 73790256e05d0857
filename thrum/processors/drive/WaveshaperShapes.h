#pragma once

#include <juce_core/juce_core.h>

#include <xsimd/xsimd.hpp>

#include <array>

namespace ferrox::drive
{
/**
    Four single-precision lanes: one SSE register, baseline on x86-64, so no
    run-time dispatch is needed. The Waveshaper uses lanes 0 and 1 for the two
    channels; lanes never mix.
*/
using ShapeBatch = xsimd::batch<float, xsimd::sse2>;

/**
    The memory of the stateful shapes: DC-blocker histories and the previous
    input and antiderivative of the anti-aliased ones. Which registers a shape
    uses is its own business; a change of shape clears them all.
*/
struct ShapeState
{
    ShapeBatch r0 = ShapeBatch (0.0f);
    ShapeBatch r1 = ShapeBatch (0.0f);
    ShapeBatch r2 = ShapeBatch (0.0f);
    ShapeBatch r3 = ShapeBatch (0.0f);

    void clear() noexcept { *this = ShapeState {}; }
};

/** One curve: (state, input x, drive gain g) -> output, four independent lanes. */
using ShapeFunction = ShapeBatch (*) (ShapeState& state, ShapeBatch x, ShapeBatch g);

constexpr int numShapes = 42;

/**
    The display names of the curves in index order. The index is what the
    "shape" choice stores, so this order is part of every saved state.
*/
extern const juce::StringArray shapeNames;

/**
    The curves, index for index with shapeNames. Lookup tables and folder curves
    are built on the first call of a shape that needs them (anywhere in the
    process, behind a one-time initialisation) and only read afterwards.
*/
extern const std::array<ShapeFunction, numShapes> shapeFunctions;
} // namespace ferrox::drive
