/*
 * Degrades the signal in place and blends it with a clean copy. processAudio saves the dry signal,
 * reduces the bit depth, lowers the sample rate if the target is under the host's, removes DC and
 * then sums the wet and dry paths. Filter, resampler and gain states run on from block to block,
 * so prepare must come first to reset them and to size the buffers. A context shared by all
 * instances is reference-counted, while the rate reduction works on scratch memory owned by each
 * processor.
 */
#include "Krusher.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/BoolParameter.h>
#include <thrum/core/ChoiceParameter.h>
#include <thrum/core/ParamUtils.h>
#include <thrum/core/ProjectLinks.h>

#include <cmath>

namespace
{
constexpr double gainRampSeconds = 0.05;
constexpr float dcBlockerHz = 20.0f;
// Places the cutoff just under half the reduced rate: a target of 8000 Hz gives 3840 Hz, below the
// 4000 Hz limit.
constexpr float antiAliasCutoffRatio = 0.48f;

ParameterList createParameterLayout()
{
    using namespace ferrox::ParamUtils;
    ParameterList params;
    createOnOffParameter (params, true);
    // The skew puts 8 kHz at the middle of the knob.
    params.push_back (std::make_unique<ferrox::FloatParameter> (juce::ParameterID { "sample_rate", 0 }, "Downsample",
                                                                juce::NormalisableRange<float> { 1000.0f, 48000.0f, 0.0f, 0.36400250f }, 48000.0f,
                                                                &formatFrequency, &parseFrequencyText));
    params.push_back (std::make_unique<ferrox::BoolParameter> (juce::ParameterID { "antialias", 0 }, "Anti-Alias", false));
    params.push_back (std::make_unique<ferrox::FloatParameter> (juce::ParameterID { "bit_depth", 0 }, "Bits",
                                                                juce::NormalisableRange<float> { 1.0f, 12.0f, 1.0f }, 12.0f,
                                                                &formatTwoDecimals, &parseFloatText));
    // The parameter's value is the index into this list, and processAudio casts it to BR_Filter,
    // so the order of the names must match that enum.
    params.push_back (std::make_unique<ferrox::ChoiceParameter> (juce::ParameterID { "bit_reduction_filter", 0 }, "Smooth",
                                                                 juce::StringArray { "Zero-Order", "First-Order", "Second-Order", "Third-Order" }, 1));
    createPercentParameter (params, { "mix", 0 }, "Mix", 1.0f);
    return params;
}
} // namespace

KrusherContextWrapper::KrusherContextWrapper()
    : context (krusher_runtime_init (0, nullptr))
{
    numMade.fetch_add (1);
}

KrusherContextWrapper::~KrusherContextWrapper()
{
    krusher_runtime_fini (context);
    numReleased.fetch_add (1);
}

// Only a weak reference is kept here, so the processors alone decide how long the context lives.
// Once the last one has let go, lock() returns null and the next Krusher makes a new context.
std::shared_ptr<KrusherContextWrapper> Krusher::takeSharedContext()
{
    static juce::SpinLock lock;
    static std::weak_ptr<KrusherContextWrapper> shared;

    // Held over both the lookup and the creation, so two Krushers constructed at the same time
    // cannot each make a context.
    const juce::SpinLock::ScopedLockType scopedLock (lock);
    if (auto existing = shared.lock())
        return existing;
    auto made = std::make_shared<KrusherContextWrapper>();
    shared = made;
    return made;
}

Krusher::Krusher (juce::UndoManager* undoManager)
    : BaseProcessor ("Krusher", createParameterLayout(), undoManager),
      contextWrapper (takeSharedContext())
{
    auto& tree = getVTS();
    const auto lookUp = [&tree] (const char* id) { return dynamic_cast<ferrox::FloatParameter*> (tree.getParameter (id)); };
    sampleRateParam = lookUp ("sample_rate");
    bitDepthParam = lookUp ("bit_depth");
    mixParam = lookUp ("mix");
    antialiasParam = tree.getRawParameterValue ("antialias");
    filterParam = tree.getRawParameterValue ("bit_reduction_filter");
    jassert (sampleRateParam != nullptr && bitDepthParam != nullptr && mixParam != nullptr && antialiasParam != nullptr && filterParam != nullptr);

    krusher_init_lofi_resample (&resampleState);

    // The smoothers read these targets when they are prepared. prepare therefore stores the
    // targets first, and the gains start at the current mix instead of ramping to it.
    wetGain.smoothing.attachParameter (&wetTarget);
    dryGain.smoothing.attachParameter (&dryTarget);

    addPopupMenuParameter ("antialias");

    uiOptions.backgroundColour = juce::Colour { 0xFFFFB6C1 };
    uiOptions.powerColour = juce::Colour { 0xFFD40000 };
    uiOptions.description = "A lo-fi effect that reduces the sample rate and bit depth of the signal.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
    uiOptions.infoLink = ferrox::projectWebPage;
}

Krusher::~Krusher() = default;

// Sizes the dry copy and the scratch for samplesPerBlock, with at least one sample.
void Krusher::reserve (int samplesPerBlock)
{
    reservedSamples = juce::jmax (samplesPerBlock, 1);
    dryBuffer.setMaxSize (maxChannels, reservedSamples);
    scratch.assign ((size_t) (maxChannels * reservedSamples), 0.0f);
    // Rebuilt after each assign, because the vector may have moved its storage and the context
    // holds a raw pointer into it.
    scratchContext = Krusher_Context { scratch.data(), scratch.size(), 0 };
}

void Krusher::prepare (double sampleRate, int samplesPerBlock)
{
    fs = (float) sampleRate;

    for (auto* filter : { &antiAliasIn, &antiAliasOut })
    {
        filter->setNumChannels (maxChannels);
        filter->reset();
    }

    krusher_init_lofi_resample (&resampleState);
    filterStates.fill ({});

    dcBlocker.state.fill (0.0f);
    dcBlocker.setCorner (dcBlockerHz, fs);

    const auto mix = mixParam->getCurrentValue();
    // The square roots keep the summed power constant: a mix of 0.25 gives a wet gain of 0.5 and a
    // dry gain of about 0.866, whose squares add up to 1.
    wetTarget.store (std::sqrt (mix), std::memory_order_relaxed);
    dryTarget.store (std::sqrt (1.0f - mix), std::memory_order_relaxed);
    for (auto* gain : { &wetGain, &dryGain })
    {
        gain->smoothing.setRampLengthSeconds (gainRampSeconds);
        gain->smoothing.prepare (sampleRate, samplesPerBlock); // jumps to its target
    }
    wetGain.gain = wetTarget.load (std::memory_order_relaxed);
    dryGain.gain = dryTarget.load (std::memory_order_relaxed);

    reserve (samplesPerBlock);
}

void Krusher::processAudio (juce::AudioBuffer<float>& buffer)
{
    jassert (buffer.getNumChannels() <= maxChannels);
    // The filter states, scratch and pointer array are sized for maxChannels, so the count is
    // clamped for builds in which the assertion is compiled out.
    const auto numChannels = juce::jmin (buffer.getNumChannels(), maxChannels);
    const auto numSamples = buffer.getNumSamples();
    if (numChannels == 0 || numSamples == 0)
        return;
    if (numSamples > reservedSamples)
        reserve (numSamples); // the graph never sends more than prepared

    // The copy has to be taken before the bit reduction, which overwrites the buffer.
    dryBuffer.setCurrentSize (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::copy (dryBuffer.getWritePointer (ch), buffer.getReadPointer (ch), numSamples);

    float* channels[maxChannels] {};
    for (int ch = 0; ch < numChannels; ++ch)
        channels[ch] = buffer.getWritePointer (ch);
    // The choice is stored as a float, so it is rounded to the nearest index before the cast.
    // filterStates holds one entry per channel and keeps its contents between blocks.
    krusher_bit_reduce_process_block (channels, numChannels, numSamples, (BR_Filter) std::lround (filterParam->load (std::memory_order_relaxed)),
                                      (int) bitDepthParam->getCurrentValue(), filterStates.data());

    const auto targetRate = sampleRateParam->getCurrentValue();
    // A target at or above the host rate leaves nothing to reduce. With a 44.1 kHz host, the
    // default of 48 kHz skips this whole stage, including the anti-alias filters.
    if (targetRate < fs)
    {
        antiAliasIn.setCutoff (antiAliasCutoffRatio * targetRate, fs);
        antiAliasOut.setCutoff (antiAliasCutoffRatio * targetRate, fs);
        const auto antialias = antialiasParam->load (std::memory_order_relaxed) >= 0.5f;

        // Removes content above half the target rate, which would otherwise fold back into the
        // audible range when samples are dropped.
        if (antialias)
            for (int ch = 0; ch < numChannels; ++ch)
                antiAliasIn.processBlock (channels[ch], numSamples, ch);

        // The number of host samples per reduced sample, above 1 in this branch: 48000 / 8000
        // gives 6.
        const auto ratio = (double) (fs / targetRate);
        krusher_process_lofi_downsample (&scratchContext, &resampleState, channels, numChannels, numSamples, ratio);

        // The second filter smooths the steps left by holding samples, which carry images above
        // half the target rate.
        if (antialias)
            for (int ch = 0; ch < numChannels; ++ch)
                antiAliasOut.processBlock (channels[ch], numSamples, ch);
    }

    // Runs on the wet signal only; the dry copy keeps its low end untouched.
    for (int ch = 0; ch < numChannels; ++ch)
        dcBlocker.process (channels[ch], numSamples, ch);

    const auto mix = mixParam->getCurrentValue();
    wetGain.gain = std::sqrt (mix);
    dryGain.gain = std::sqrt (1.0f - mix);
    // Each path is scaled in its own buffer before the sum, so the dry copy is used up here and
    // must be taken afresh for the next block.
    wetGain.process (ferrox::BlockView { buffer.getArrayOfWritePointers(), numChannels, numSamples });
    dryGain.process (ferrox::BlockView { dryBuffer.getArrayOfWritePointers(), numChannels, numSamples });
    for (int ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::add (channels[ch], dryBuffer.getReadPointer (ch), numSamples);
}

FERROX_PROCESSOR_FACTORY (Krusher);
