/*
 * Hands the low-pass design to ferrox_common, capping the order first so four sections suffice.
 */
#include <tallow/Utils/src/ButterworthDesign.hpp>

START_NAMESPACE_DISTRHO

void ButterworthLowpass::setup (int order, double sampleRateHz, double cutoffHz) noexcept
{
    order = order > maxOrder ? maxOrder : order;
    numSections = ferrox_common::designButterworthLowpass (order, sampleRateHz, cutoffHz, sections);
}

END_NAMESPACE_DISTRHO
