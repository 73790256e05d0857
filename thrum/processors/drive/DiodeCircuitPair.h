#pragma once

#include <type_traits>
#include <utility>
#include <xmmintrin.h>

#include <thrum/dsp/WDFRootLinearMap.h>

namespace ferrox::drive
{
namespace detail
{
    template <typename, typename = void>
    struct HasLinearStates : std::false_type
    {
    };

    template <typename Circuit>
    struct HasLinearStates<Circuit, std::void_t<decltype (Circuit::numLinearStates)>> : std::true_type
    {
    };

    template <typename, typename = void>
    struct HasDiodeTable : std::false_type
    {
    };

    template <typename Circuit>
    struct HasDiodeTable<Circuit, std::void_t<decltype (std::declval<Circuit&>().dpTable)>> : std::true_type
    {
    };

    /**
        One channel of a circuit at rest, run through its linear map: the states
        and the root's incident wave carried from sample to sample. The mono and
        the stereo loops share it, so each channel does the same arithmetic in both.

        The states sit in the lanes of SSE vectors; each column of the map is
        such vectors too, so the new states are multiply-adds of columns by
        broadcast values, and the output and the next incident wave two more
        lanes of the same kind.
    */
    template <typename Circuit>
    struct LinearMapChannel
    {
        static constexpr int numStates = Circuit::numLinearStates;
        static constexpr size_t numVectors = (size_t) (numStates + 3) / 4;
        static_assert (numStates >= 1 && numStates <= 8, "the states must fit two SSE vectors");
        using Map = wdft::RootLinearMap<numStates>;
        using Reflection = typename decltype (Circuit::dp)::Reflection;

        /** The lanes of all states, one column of the map over them, in SSE vectors (a plain array: __m128 may not be a template argument). */
        struct Lanes
        {
            __m128 v[numVectors];

            __m128& operator[] (size_t k) noexcept { return v[k]; }
            const __m128& operator[] (size_t k) const noexcept { return v[k]; }
        };

        static constexpr bool tabulated = HasDiodeTable<Circuit>::value;

        LinearMapChannel (Circuit& c, float firstInput) noexcept : circuit (c)
        {
            Map map;
            map.build (circuit);
            if constexpr (tabulated)
                circuit.dpTable.follow (circuit.dp);

            auto column = [&map] (size_t j) {
                alignas (16) float lanes[4 * numVectors] {};
                for (size_t i = 0; i < (size_t) numStates; ++i)
                    lanes[i] = map.next[i][j];
                Lanes v;
                for (size_t k = 0; k < numVectors; ++k)
                    v[k] = _mm_load_ps (lanes + 4 * k);
                return v;
            };
            auto extra = [&map] (size_t j) { return _mm_setr_ps (map.output[j], map.nextIncident[j], 0.0f, 0.0f); };

            for (size_t j = 0; j < (size_t) numStates; ++j)
            {
                nextFromState[j] = column (j);
                extraFromState[j] = extra (j);
            }
            nextFromInput = column ((size_t) Map::inputColumn);
            nextFromRoot = column ((size_t) Map::rootColumn);
            extraFromInput = extra ((size_t) Map::inputColumn);
            outputFromRoot = map.output[(size_t) Map::rootColumn];
            incidentFromRoot = map.nextIncident[(size_t) Map::rootColumn];
            incidentFromInput = map.incident[(size_t) Map::inputColumn];

            alignas (16) float lanes[4 * numVectors] {};
            circuit.readLinearStates (lanes);
            for (size_t k = 0; k < numVectors; ++k)
                states[k] = _mm_load_ps (lanes + 4 * k);

            a = incidentFromInput * firstInput;
            for (size_t i = 0; i < (size_t) numStates; ++i)
                a += map.incident[i] * lanes[i];
        }

        /** Hands the states back to the circuit, for its next block or a ramp's walk of the tree. */
        ~LinearMapChannel()
        {
            alignas (16) float lanes[4 * numVectors];
            for (size_t k = 0; k < numVectors; ++k)
                _mm_store_ps (lanes + 4 * k, states[k]);
            circuit.writeLinearStates (lanes);
            circuit.dp.wdf.a = rootWaves.first; // the root's waves read as after a walk of the tree
            circuit.dp.wdf.b = rootWaves.second;
        }

        /** What of the next states, the output and the next incident wave does not wait for this sample's solve. */
        inline void beforeSolve (float input, float nextInput) noexcept
        {
            const auto x = _mm_set1_ps (input);
            Lanes next;
            for (size_t k = 0; k < numVectors; ++k)
                next[k] = _mm_mul_ps (nextFromInput[k], x);
            auto ext = _mm_mul_ps (extraFromInput, x);
            for (size_t j = 0; j < (size_t) numStates; ++j)
            {
                const auto sj = broadcastState (j);
                for (size_t k = 0; k < numVectors; ++k)
                    next[k] = _mm_add_ps (next[k], _mm_mul_ps (nextFromState[j][k], sj));
                ext = _mm_add_ps (ext, _mm_mul_ps (extraFromState[j], sj));
            }
            statesBeforeRoot = next;
            outputBeforeRoot = _mm_cvtss_f32 (ext);
            partial = _mm_cvtss_f32 (_mm_shuffle_ps (ext, ext, _MM_SHUFFLE (1, 1, 1, 1))) + incidentFromInput * nextInput + incidentFromRoot * a;
        }

        /** The root's reflection of this sample's incident wave: from the circuit's diode table where it has one. */
        inline Reflection solve() noexcept
        {
            if constexpr (tabulated)
                return circuit.dpTable.reflection (circuit.dp, a);
            else
                return circuit.dp.reflection (a);
        }

        /**
            The root reflected a - r.scale x r.difference: the output and the new states,
            and the next incident wave, which takes one multiply-add after the solve.
        */
        inline float afterSolve (const Reflection& r) noexcept
        {
            const auto b = a - r.scale * r.difference;
            rootWaves = { a, b };
            a = partial - (incidentFromRoot * r.scale) * r.difference;
            const auto bb = _mm_set1_ps (b);
            for (size_t k = 0; k < numVectors; ++k)
                states[k] = _mm_add_ps (statesBeforeRoot[k], _mm_mul_ps (nextFromRoot[k], bb));
            return outputBeforeRoot + outputFromRoot * b;
        }

        inline __m128 broadcastState (size_t j) const noexcept
        {
            const auto v = states[j / 4];
            switch (j % 4)
            {
                case 0: return _mm_shuffle_ps (v, v, _MM_SHUFFLE (0, 0, 0, 0));
                case 1: return _mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1));
                case 2: return _mm_shuffle_ps (v, v, _MM_SHUFFLE (2, 2, 2, 2));
                default: return _mm_shuffle_ps (v, v, _MM_SHUFFLE (3, 3, 3, 3));
            }
        }

        Circuit& circuit;
        Lanes nextFromState[(size_t) numStates];
        Lanes nextFromInput, nextFromRoot;
        __m128 extraFromState[(size_t) numStates]; // lanes: the output, the next incident wave
        __m128 extraFromInput;
        float outputFromRoot, incidentFromRoot, incidentFromInput;

        Lanes states, statesBeforeRoot;
        float a = 0.0f, partial = 0.0f, outputBeforeRoot = 0.0f;
        std::pair<float, float> rootWaves {}; // the last sample's incident and reflected waves
    };
} // namespace detail

/**
    Runs a block of a diode-clipper circuit whose controls are at rest (applied
    for the block) in place through its linear map: the same circuit, without
    walking its tree every sample. The circuit keeps its states for the
    per-sample path of a ramp.
*/
template <typename Circuit>
void processAtRestThroughLinearMap (Circuit& circuit, float* samples, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    detail::LinearMapChannel<Circuit> channel (circuit, samples[0]);
    for (int n = 0; n < numSamples; ++n)
    {
        channel.beforeSolve (samples[n], samples[n + 1 < numSamples ? n + 1 : n]);
        samples[n] = channel.afterSolve (channel.solve());
    }
}

/**
    Runs a block of both channels of a stereo diode-clipper circuit in place,
    circuit by circuit the same as each one's own processBlock. When neither
    circuit ramps a control, the two run side by side and their diode pairs
    are solved in one vector; a ramp updates the elements every sample, so
    then each channel runs alone.

    Circuit provides isSmoothing(), processBlock (samples, count),
    applyControlTargets(), gatherToRoot (x), scatterFromRoot() and its root
    diode pair `dp`. A circuit that also provides its linear states (see
    RootLinearMap) runs at rest through its linear map, as its processBlock does;
    one with a DiodePairTable `dpTable` solves its pair from the table at rest.
*/
template <typename Circuit>
void processPairSideBySide (Circuit& left, Circuit& right, float* leftSamples, float* rightSamples, int numSamples) noexcept
{
    if (left.isSmoothing() || right.isSmoothing())
    {
        left.processBlock (leftSamples, numSamples);
        right.processBlock (rightSamples, numSamples);
        return;
    }

    left.applyControlTargets();
    right.applyControlTargets();

    if constexpr (detail::HasLinearStates<Circuit>::value)
    {
        if (numSamples <= 0)
            return;

        detail::LinearMapChannel<Circuit> l (left, leftSamples[0]), r (right, rightSamples[0]);
        for (int n = 0; n < numSamples; ++n)
        {
            const auto next = n + 1 < numSamples ? n + 1 : n;
            l.beforeSolve (leftSamples[n], leftSamples[next]);
            r.beforeSolve (rightSamples[n], rightSamples[next]);
            const auto rl = l.solve();
            const auto rr = r.solve();
            leftSamples[n] = l.afterSolve (rl);
            rightSamples[n] = r.afterSolve (rr);
        }
    }
    else if constexpr (detail::HasDiodeTable<Circuit>::value)
    {
        left.dpTable.follow (left.dp);
        right.dpTable.follow (right.dp);
        for (int n = 0; n < numSamples; ++n)
        {
            left.gatherToRoot (leftSamples[n]);
            right.gatherToRoot (rightSamples[n]);
            left.dpTable.reflect (left.dp);
            right.dpTable.reflect (right.dp);
            leftSamples[n] = left.scatterFromRoot();
            rightSamples[n] = right.scatterFromRoot();
        }
    }
    else
    {
        for (int n = 0; n < numSamples; ++n)
        {
            left.gatherToRoot (leftSamples[n]);
            right.gatherToRoot (rightSamples[n]);
            decltype (left.dp)::reflectedTogether (left.dp, right.dp);
            leftSamples[n] = left.scatterFromRoot();
            rightSamples[n] = right.scatterFromRoot();
        }
    }
}
} // namespace ferrox::drive
