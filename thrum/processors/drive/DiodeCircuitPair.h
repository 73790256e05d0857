#pragma once

namespace ferrox::drive
{
/**
    Runs a block of both channels of a stereo diode-clipper circuit in place,
    circuit by circuit the same as each one's own processBlock. When neither
    circuit ramps a control, the two run side by side and their diode pairs
    are solved in one vector; a ramp updates the elements every sample, so
    then each channel runs alone.

    Circuit provides isSmoothing(), processBlock (samples, count),
    applyControlTargets(), gatherToRoot (x), scatterFromRoot() and its root
    diode pair `dp`.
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
    for (int n = 0; n < numSamples; ++n)
    {
        left.gatherToRoot (leftSamples[n]);
        right.gatherToRoot (rightSamples[n]);
        decltype (left.dp)::reflectedTogether (left.dp, right.dp);
        leftSamples[n] = left.scatterFromRoot();
        rightSamples[n] = right.scatterFromRoot();
    }
}
} // namespace ferrox::drive
