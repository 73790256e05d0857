/*
 * Builds one oversampler per mode and factor pair and lets the audio thread switch between them by
 * index. addParameters creates the choices, the constructor looks them up by the same prefix and
 * suffixes, prepareToPlay fills the list mode by mode, and selectOversampler turns the parameters
 * into an index into it. The list itself belongs to the preparing and audio threads; other threads
 * read atomics that prepareToPlay and selectOversampler store. prepareToPlay must not overlap a
 * block, since it destroys the oversamplers that currentOversampler hands out.
 */
#include "VariableOversampling.h"

namespace ferrox
{
namespace
{
constexpr int parameterVersionHint = 100;

template <typename ParamType>
ParamType* findParameter (juce::AudioProcessorValueTreeState& vts, const juce::String& prefix, const char* suffix)
{
    // Null when the parameter is missing or of another type, which is how the constructor learns
    // that the render options were left out.
    return dynamic_cast<ParamType*> (vts.getParameter (prefix + suffix));
}

/** The oversampling order of a factor label, 0 for anything unknown. */
int orderForFactorLabel (const juce::String& label)
{
    // Going by label keeps the order right when only some factors are offered: with 2x and 8x,
    // index 1 reads "8x" and gives order 3.
    for (int order = 0; order <= 4; ++order)
        if (label == VariableOversampling<float>::getFactorLabel (static_cast<OversamplingFactor> (order)))
            return order;
    return 0;
}
} // namespace

template <typename SampleType>
juce::String VariableOversampling<SampleType>::getFactorLabel (OversamplingFactor factor)
{
    switch (factor)
    {
        case OversamplingFactor::x1: return "1x";
        case OversamplingFactor::x2: return "2x";
        case OversamplingFactor::x4: return "4x";
        case OversamplingFactor::x8: return "8x";
        case OversamplingFactor::x16: return "16x";
    }
    return {};
}

template <typename SampleType>
juce::String VariableOversampling<SampleType>::getModeLabel (OversamplingMode mode)
{
    switch (mode)
    {
        case OversamplingMode::MinPhase: return "Min. Phase";
        case OversamplingMode::LinearPhase: return "Linear Phase";
    }
    return {};
}

template <typename SampleType>
void VariableOversampling<SampleType>::addParameters (ParameterList& params,
                                                      const juce::String& prefix,
                                                      OversamplingFactor defaultFactor,
                                                      OversamplingMode defaultMode,
                                                      bool includeRenderOptions,
                                                      std::initializer_list<OversamplingFactor> offeredFactors)
{
    juce::StringArray factorChoices;
    // Stays 0, the first offered factor, when defaultFactor is not on offer; with 2x, 4x and 8x
    // offered, a default of x4 gives 1.
    int defaultFactorIndex = 0;
    for (auto factor : offeredFactors)
    {
        if (factor == defaultFactor)
            defaultFactorIndex = factorChoices.size();
        factorChoices.add (getFactorLabel (factor));
    }

    // The labels must stand in the order of the enumeration, because the default mode's value
    // serves as the index.
    const juce::StringArray modeChoices { getModeLabel (OversamplingMode::MinPhase), getModeLabel (OversamplingMode::LinearPhase) };
    const auto defaultModeIndex = static_cast<int> (defaultMode);

    const auto addChoice = [&params, &prefix] (const char* suffix, const char* name, const juce::StringArray& choices, int defaultIndex)
    {
        params.push_back (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { prefix + suffix, parameterVersionHint },
                                                                        name, choices, defaultIndex));
    };

    addChoice (factorSuffix, "Oversampling Factor", factorChoices, defaultFactorIndex);
    addChoice (modeSuffix, "Oversampling Mode", modeChoices, defaultModeIndex);

    if (includeRenderOptions)
    {
        addChoice (renderFactorSuffix, "Oversampling Factor (render)", factorChoices, defaultFactorIndex);
        addChoice (renderModeSuffix, "Oversampling Mode (render)", modeChoices, defaultModeIndex);
        // On by default, so the render choices have no effect until it is switched off.
        params.push_back (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { prefix + renderLikeRealtimeSuffix, parameterVersionHint },
                                                                      "Oversampling (render like real-time)", true));
    }
}

template <typename SampleType>
VariableOversampling<SampleType>::VariableOversampling (juce::AudioProcessorValueTreeState& vts, const juce::String& prefix, bool integerLatency)
    : factorParam (findParameter<juce::AudioParameterChoice> (vts, prefix, factorSuffix)),
      modeParam (findParameter<juce::AudioParameterChoice> (vts, prefix, modeSuffix)),
      renderFactorParam (findParameter<juce::AudioParameterChoice> (vts, prefix, renderFactorSuffix)),
      renderModeParam (findParameter<juce::AudioParameterChoice> (vts, prefix, renderModeSuffix)),
      renderLikeRealtimeParam (findParameter<juce::AudioParameterBool> (vts, prefix, renderLikeRealtimeSuffix)),
      processor (vts.processor),
      useIntegerLatency (integerLatency)
{
    jassert (factorParam != nullptr && modeParam != nullptr);
    jassert (renderFactorParam == nullptr || (renderModeParam != nullptr && renderLikeRealtimeParam != nullptr));
    // computeIndex uses this count for the render factor as well, so both factor lists must have
    // the same length, as addParameters makes them.
    numFactorChoices = factorParam->choices.size();
}

template <typename SampleType>
VariableOversampling<SampleType>::~VariableOversampling()
{
    while (! oversamplers.empty())
        oversamplers.pop_back();
    rebuilt.clear();
}

template <typename SampleType>
void VariableOversampling<SampleType>::prepareToPlay (double newSampleRate, int samplesPerBlock)
{
    // Readers on other threads see no choices from here until the new latencies are stored.
    publishedChoices.store (0);
    while (! oversamplers.empty())
        oversamplers.pop_back();

    using Filter = typename juce::dsp::Oversampling<SampleType>::FilterType;
    for (const auto& modeLabel : modeParam->choices)
    {
        const auto filterType = modeLabel == getModeLabel (OversamplingMode::LinearPhase) ? Filter::filterHalfBandFIREquiripple
                                                                                           : Filter::filterHalfBandPolyphaseIIR;
        for (const auto& factorLabel : factorParam->choices)
        {
            // Two channels, at maximum quality. Order 0 gets an oversampler too, at factor 1, so
            // the list has no gaps and the index arithmetic holds.
            auto oversampler = std::make_unique<juce::dsp::Oversampling<SampleType>> (2,
                                                                                      (size_t) orderForFactorLabel (factorLabel),
                                                                                      filterType,
                                                                                      true,
                                                                                      useIntegerLatency);
            oversamplers.push_back (std::move (oversampler));
        }
    }

    // A negative size would become huge as a size_t, hence the lower bound of 0.
    for (auto& oversampler : oversamplers)
        oversampler->initProcessing ((size_t) juce::jmax (samplesPerBlock, 0));
    sampleRate.store ((float) newSampleRate);

    // Needs the finished list, since computeIndex clamps to its size. This is the real-time choice
    // even for a render, so the first selectOversampler() returns true if the render choice
    // differs.
    previousIndex = computeIndex (*factorParam, *modeParam);
    currentIndex.store (previousIndex, std::memory_order_relaxed);
    latencySamples.store (latencyOf (previousIndex));

    jassert (oversamplers.size() <= (size_t) maxChoices);
    const auto numPublished = juce::jmin ((int) oversamplers.size(), maxChoices);
    for (int index = 0; index < numPublished; ++index)
        publishedLatencies[(size_t) index].store (latencyOf (index));
    // Stored after the latencies, so a reader that sees this count also finds them filled in.
    publishedChoices.store (numPublished);
    rebuilt();
}

template <typename SampleType>
int VariableOversampling<SampleType>::computeIndex (const juce::AudioParameterChoice& factor, const juce::AudioParameterChoice& mode) const noexcept
{
    // With five factors, linear phase (1) and 4x (2) give 1 * 5 + 2 = 7. An empty list gives 0,
    // which currentOversampler turns into null.
    const auto index = mode.getIndex() * numFactorChoices + factor.getIndex();
    return juce::jlimit (0, juce::jmax (0, (int) oversamplers.size() - 1), index);
}

template <typename SampleType>
bool VariableOversampling<SampleType>::selectOversampler() noexcept
{
    auto index = computeIndex (*factorParam, *modeParam);

    // The null check on the factor covers the other two render parameters, which the constructor
    // requires along with it.
    if (processor.isNonRealtime() && renderFactorParam != nullptr && ! renderLikeRealtimeParam->get())
        index = computeIndex (*renderFactorParam, *renderModeParam);

    currentIndex.store (index, std::memory_order_relaxed);
    if (index == previousIndex)
        return false;

    previousIndex = index;
    // Updated before returning true, so the owner can report the new latency at once.
    latencySamples.store (latencyOf (index));
    return true;
}

template <typename SampleType>
juce::dsp::Oversampling<SampleType>* VariableOversampling<SampleType>::currentOversampler() const noexcept
{
    const auto index = currentIndex.load (std::memory_order_relaxed);
    if (index < 0 || index >= (int) oversamplers.size())
        return nullptr;
    return oversamplers[(size_t) index].get();
}

template <typename SampleType>
int VariableOversampling<SampleType>::currentFactor() const noexcept
{
    if (auto* oversampler = currentOversampler())
        return (int) oversampler->getOversamplingFactor();
    return 1;
}

template <typename SampleType>
int VariableOversampling<SampleType>::currentLatencySamples() const noexcept
{
    return latencySamples.load();
}

template <typename SampleType>
int VariableOversampling<SampleType>::latencyOfChoice (int index) const noexcept
{
    // The published count is at most maxChoices, so this check also keeps the index inside the
    // array.
    if (index < 0 || index >= publishedChoices.load())
        return 0;
    return publishedLatencies[(size_t) index].load();
}

template <typename SampleType>
int VariableOversampling<SampleType>::latencyOf (int index) const noexcept
{
    if (index < 0 || index >= (int) oversamplers.size())
        return 0;
    // The cast drops a fraction: 3.6 samples count as 3.
    return (int) oversamplers[(size_t) index]->getLatencyInSamples();
}

template class VariableOversampling<float>;
} // namespace ferrox
