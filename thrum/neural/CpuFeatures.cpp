#include "CpuFeatures.h"

#include <juce_core/juce_core.h>

namespace ferrox::neural
{
CpuFeatures CpuFeatures::ofThisProcessor() noexcept
{
    return { juce::SystemStats::hasAVX(), juce::SystemStats::hasFMA3() };
}

void logAvxBuildChosen()
{
    juce::Logger::writeToLog ("Using RNN model with AVX SIMD instructions!");
}
} // namespace ferrox::neural
