#pragma once

#include <thrum/processors/drive/DiodeCircuitPair.h>

#include <support/ProcessorBench.h>

#include <array>

namespace ferrox::test
{
/**
    Each circuit of a stereo pair run side by side (processPairSideBySide) against a copy run
    alone gives the same samples bit for bit, at rest and through a ramp of the controls.
    setUp (circuit, channel) prepares a circuit with its channel's controls; change (circuit)
    sets new controls before the fourth block.
*/
template <typename Circuit, typename SetUp, typename Change>
void expectPairSideBySideMatchesAlone (SetUp&& setUp, Change&& change)
{
    std::array<Circuit, 2> together, alone;
    for (auto* circuits : { &together, &alone })
        for (size_t ch = 0; ch < 2; ++ch)
            setUp ((*circuits)[ch], ch);

    auto left = sineBlock (1, 512, 0.6f), right = sineBlock (1, 512, 0.6f);
    right.applyGain (-3.0f);
    for (int block = 0; block < 8; ++block)
    {
        if (block == 3)
            for (auto* circuits : { &together, &alone })
                for (auto& circuit : *circuits)
                    change (circuit);

        auto l = left, r = right;
        ferrox::drive::processPairSideBySide (together[0], together[1], l.getWritePointer (0), r.getWritePointer (0), 512);
        auto lAlone = left, rAlone = right;
        alone[0].processBlock (lAlone.getWritePointer (0), 512);
        alone[1].processBlock (rAlone.getWritePointer (0), 512);

        for (int n = 0; n < 512; ++n)
        {
            ASSERT_EQ (l.getSample (0, n), lAlone.getSample (0, n)) << "block " << block << ", sample " << n;
            ASSERT_EQ (r.getSample (0, n), rAlone.getSample (0, n)) << "block " << block << ", sample " << n;
        }
    }
}
} // namespace ferrox::test
