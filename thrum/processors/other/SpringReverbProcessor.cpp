/*
 * Wraps the spring tank as a processor: the constructor declares the controls and caches pointers
 * to them, prepare builds the tank, and each audio block is copied, run through the tank in place,
 * scaled by the mix gain and summed with the copy. The control values are read once per block, so
 * only the mix gain moves sample by sample. Tank, dry copy and mix ramp are shared between prepare
 * and processAudio, so the two must not overlap.
 */
#include "SpringReverbProcessor.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/core/ProjectLinks.h>

#include <cmath>

namespace
{
ParameterList createParameterLayout()
{
    using namespace ferrox::ParamUtils;
    ParameterList params;
    createOnOffParameter (params, true);
    createPercentParameter (params, juce::ParameterID { "size", 0 }, "Size", 0.5f);
    createPercentParameter (params, juce::ParameterID { "decay", 0 }, "Decay", 0.5f);
    createPercentParameter (params, juce::ParameterID { "reflect", 0 }, "Refl.", 0.5f);
    createPercentParameter (params, juce::ParameterID { "spin", 0 }, "Spin", 0.5f);
    createPercentParameter (params, juce::ParameterID { "damping", 0 }, "Damp", 0.5f);
    // Chaos and shake start at zero, so a new instance neither jitters the return delay nor fires
    // a knock.
    createPercentParameter (params, juce::ParameterID { "chaos", 0 }, "Chaos", 0.0f);
    createPercentParameter (params, juce::ParameterID { "shake", 0 }, "Shake", 0.0f);
    createPercentParameter (params, juce::ParameterID { "mix", 0 }, "Mix", 0.5f);
    return params;
}
} // namespace

SpringReverbProcessor::SpringReverbProcessor (juce::UndoManager* undoManager)
    : BaseProcessor ("Spring Reverb", createParameterLayout(), undoManager)
{
    auto& tree = getVTS();
    // The ids must match those in createParameterLayout: a missing id or another parameter type
    // yields null, and processAudio dereferences these pointers without a check.
    const auto lookUp = [&tree] (const char* id)
    {
        auto* param = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter (id));
        jassert (param != nullptr);
        return param;
    };
    sizeParam = lookUp ("size");
    decayParam = lookUp ("decay");
    reflectParam = lookUp ("reflect");
    spinParam = lookUp ("spin");
    dampingParam = lookUp ("damping");
    chaosParam = lookUp ("chaos");
    shakeParam = lookUp ("shake");
    mixParam = lookUp ("mix");

    uiOptions.backgroundColour = juce::Colour { 0xFFD48900 };
    uiOptions.powerColour = juce::Colour { 0xFF17FFFF };
    uiOptions.description = "A reverb effect inspired by old spring reverb units.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
    uiOptions.infoLink = ferrox::projectWebPage;
}

SpringReverbProcessor::~SpringReverbProcessor() = default;

void SpringReverbProcessor::prepare (double sampleRate, int samplesPerBlock)
{
    // Frees the old tank before the new one is allocated, so the two never occupy memory together.
    core.reset();
    core = std::make_unique<SpringReverb> (sampleRate);
    core->prepareRebuffering ({ sampleRate, (juce::uint32) samplesPerBlock, 2 });
    // A knob already past the knock's threshold is not a rise: a host's re-preparation stays silent.
    core->startShakeAt (shakeParam->getCurrentValue());

    // Sized once for the largest block and two channels, so that copying a
    // shorter or mono block never reallocates on the audio thread.
    if (dryCopy.getNumChannels() != 2 || dryCopy.getNumSamples() != samplesPerBlock)
        dryCopy.setSize (2, samplesPerBlock);

    // The ramp lasts 0.1 s, for example 4800 steps at 48 kHz.
    mixRamp.reset ((int) std::floor (0.1 * sampleRate));
    mixRamp.setCurrentAndTargetValue (mixRamp.getTargetValue());
}

void SpringReverbProcessor::releaseMemory()
{
    core.reset();
}

void SpringReverbProcessor::processAudio (juce::AudioBuffer<float>& buffer)
{
    if (core == nullptr)
        return;

    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();

    // A changed channel count clears the rebuffering before the new layout is processed; the count
    // starts at 1, so a first stereo block also takes this path.
    if (numChannels != lastNumChannels)
    {
        core->clearRebuffering();
        lastNumChannels = numChannels;
    }

    core->setParams (sizeParam->getCurrentValue(),
                     decayParam->getCurrentValue(),
                     reflectParam->getCurrentValue(),
                     spinParam->getCurrentValue(),
                     dampingParam->getCurrentValue(),
                     chaosParam->getCurrentValue(),
                     shakeParam->getCurrentValue());

    // The last argument keeps the existing allocation when the block fits in it. The copy must
    // precede processBlock, which overwrites the buffer with the wet signal.
    dryCopy.setSize (numChannels, numSamples, false, false, true);
    for (int ch = 0; ch < numChannels; ++ch)
        dryCopy.copyFrom (ch, 0, buffer, ch, 0, numSamples);

    core->processBlock (ferrox::BlockView { buffer });

    mixRamp.setTargetValue (mixParam->getCurrentValue());
    if (mixRamp.isSmoothing())
    {
        for (int n = 0; n < numSamples; ++n)
        {
            // Drawn once per sample and shared by the channels; drawing it inside the channel loop
            // would shorten the ramp and give the channels different gains.
            const auto gain = mixRamp.getNextValue();
            for (int ch = 0; ch < numChannels; ++ch)
                buffer.getWritePointer (ch)[n] *= gain;
        }
    }
    else
    {
        buffer.applyGain (mixRamp.getTargetValue());
    }

    // The dry signal returns at full level whatever the mix: input 0.4 and wet 0.2 at mix 0.5 give
    // 0.4 + 0.1 = 0.5.
    const auto numDry = juce::jmin (numSamples, dryCopy.getNumSamples());
    for (int ch = 0; ch < numChannels; ++ch)
        buffer.addFrom (ch, 0, dryCopy, ch, 0, numDry);
}

FERROX_PROCESSOR_FACTORY (SpringReverbProcessor);
