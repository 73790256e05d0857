/*
 * Asks JUCE which SIMD features the processor has, caching the AVX answer in a function-local
 * static, and logs the choice of an AVX build.
 */
#include "CpuFeatures.h"

#include <juce_core/juce_core.h>

namespace ferrox::neural
{
CpuFeatures CpuFeatures::ofThisProcessor() noexcept
{
    return { juce::SystemStats::hasAVX(), juce::SystemStats::hasFMA3() };
}

bool CpuFeatures::thisProcessorHasAvx() noexcept
{
    static const bool hasAvx = juce::SystemStats::hasAVX();
    return hasAvx;
}

void logAvxBuildChosen()
{
    juce::Logger::writeToLog ("Using RNN model with AVX SIMD instructions!");
}
} // namespace ferrox::neural
