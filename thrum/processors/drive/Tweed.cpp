#include "Tweed.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/core/ProjectLinks.h>
#include <thrum/processors/common/WarmUp.h>

namespace
{
ParameterList createParameterLayout()
{
    using namespace ferrox::ParamUtils;
    ParameterList params;
    createOnOffParameter (params, true);
    // Saved projects know the bright channel's control as "bright_drive", shown as "Bias".
    createPercentParameter (params, juce::ParameterID { "normal_drive", 0 }, "Drive", 0.5f);
    createPercentParameter (params, juce::ParameterID { "bright_drive", 0 }, "Bias", 0.5f);
    createPercentParameter (params, juce::ParameterID { "tone", 0 }, "Tone", 1.0f);
    return params;
}
} // namespace

Tweed::Tweed (juce::UndoManager* undoManager)
    : BaseProcessor ("Tweed", createParameterLayout(), undoManager)
{
    const auto attach = [this] (ferrox::SmoothedBufferValue<float>& smoother, const char* id, float (*mapping) (float)) {
        auto* param = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter (id));
        jassert (param != nullptr);
        smoother.mapping = mapping;
        smoother.attachParameter (param);
    };
    attach (normal, "normal_drive", &normalControl);
    attach (bright, "bright_drive", &brightControl);
    attach (tone, "tone", &toneControl);

    uiOptions.backgroundColour = juce::Colour (0xff802e23);
    uiOptions.powerColour = juce::Colour (0xfff48239);
    uiOptions.description = "Virtual analog emulation of the pre-amp circuit from the Fender 5E3 Deluxe Amplifier.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
    uiOptions.infoLink = ferrox::projectWebPage;
}

void Tweed::prepare (double sampleRate, int samplesPerBlock)
{
    const auto fs = (float) sampleRate;
    // Both channels' stages of a kind are set up together and share their operating point: one settle serves them.
    firstStages[0].prepare (sampleRate);
    ferrox::wdft::prepareLike (firstStages[1], firstStages[0], sampleRate);
    secondStages[0].prepare (sampleRate);
    ferrox::wdft::prepareLike (secondStages[1], secondStages[0], sampleRate);
    thirdStages[0].prepare (sampleRate);
    ferrox::wdft::prepareLike (thirdStages[1], thirdStages[0], sampleRate);
    secondStageRest = ferrox::wdft::voltage (secondStages[0].load);

    for (auto& network : toneNetworks)
        network.prepare (fs);
    // The tone network's coupling capacitors start charged to the 250 V of the
    // idle channel and to the first stage's resting plate voltage: left to
    // charge during the warm-up, they would still be settling afterwards and
    // thump once the real pot values replace the warm-up's.
    for (size_t ch = 0; ch < toneNetworks.size(); ++ch)
        toneNetworks[ch].precharge ((float) ferrox::wdft::voltage (firstStages[ch].load));

    // The warm-up runs in passes of the block size (512 for a block size of 0, so
    // it ends); the smoothers are sized for those passes as well as the host's blocks.
    const auto passLength = ferrox::processors::warmUpPassLength (samplesPerBlock);
    for (auto* smoother : { &normal, &bright, &tone })
    {
        smoother->prepare (sampleRate, passLength);
        smoother->setRampLengthSeconds (0.05);
    }

    highPass.setCorner (highPassCorner, fs);

    const auto wasWarmingUp = std::exchange (warmingUp, true);
    ferrox::processors::warmUpOnSilenceInBlocks (warmUpScratch, samplesPerBlock, ferrox::processors::samplesForSettling (warmUpSeconds, sampleRate),
                                                 [this] (juce::AudioBuffer<float>& pass) { processAudio (pass); });
    warmingUp = wasWarmingUp;
}

void Tweed::processAudio (juce::AudioBuffer<float>& buffer)
{
    processBeforeHighPass (buffer);
    for (int ch = 0; ch < juce::jmin (2, buffer.getNumChannels()); ++ch)
    {
        highPass.process (buffer.getWritePointer (ch), buffer.getNumSamples(), ch);
        juce::FloatVectorOperations::multiply (buffer.getWritePointer (ch), outputTrim, buffer.getNumSamples());
    }
}

void Tweed::processBeforeHighPass (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());

    for (auto* smoother : { &normal, &bright, &tone })
        smoother->process (numSamples);

    buffer.applyGain (inputGain);

    const auto ramping = normal.isRamping() || bright.isRamping() || tone.isRamping();
    if (! ramping)
    {
        const auto normalValue = warmingUp ? 1.0f : normal.getCurrentValue();
        for (int ch = 0; ch < numChannels; ++ch)
            toneNetworks[(size_t) ch].setControls (normalValue, bright.getCurrentValue(), tone.getCurrentValue());
    }

    const auto* normalValues = normal.getBuffer();
    const auto* brightValues = bright.getBuffer();
    const auto* toneValues = tone.getBuffer();

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* x = buffer.getWritePointer (ch);
        auto& first = firstStages[(size_t) ch];
        auto& network = toneNetworks[(size_t) ch];
        auto& second = secondStages[(size_t) ch];
        auto& third = thirdStages[(size_t) ch];

        for (int n = 0; n < numSamples; ++n)
        {
            if (ramping)
                network.setControls (normalValues[n], brightValues[n], toneValues[n]);

            const auto y1 = (float) first.processSample ((double) x[n]);
            const auto y2 = network.process (y1);
            const auto y3 = second.processSample ((double) y2);
            const auto v = (float) (outputScale * third.processSample (y3 - secondStageRest));
            x[n] = v / std::sqrt (1.0f + v * v);
        }
    }
}

FERROX_PROCESSOR_FACTORY (Tweed);
