/*
 * Offers two tone networks, of which the mode parameter selects one per block. There is one
 * instance of each network per channel, and both kinds are driven by the same three knob
 * smoothers. Each block advances the smoothers, reads the mode once and sends each channel through
 * the chosen network, for at most two channels.
 */
#include "TrumbleTone.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/processors/common/SmoothedControls.h>

namespace
{
ParameterList createParameterLayout()
{
    using namespace ferrox::ParamUtils;
    ParameterList params;
    createOnOffParameter (params, true);
    createPercentParameter (params, juce::ParameterID { "bass", 0 }, "Bass", 0.5f);
    createPercentParameter (params, juce::ParameterID { "mid", 0 }, "Mid", 0.5f);
    createPercentParameter (params, juce::ParameterID { "treble", 0 }, "Treble", 0.5f);
    // The order matters: processAudio takes index 0 as stage1 and any other index as stage4.
    createModeChoiceParameter (params, "mode", { "Stage 1", "Stage 4" }, 0);
    return params;
}
} // namespace

TrumbleTone::TrumbleTone (juce::UndoManager* undoManager)
    : BaseProcessor ("Trumble Tone", createParameterLayout(), undoManager)
{
    ferrox::processors::attachSmoothers (getVTS(), { { &treble, "treble" }, { &mid, "mid" }, { &bass, "bass" } }, 0.05);
    modeParam = dynamic_cast<ferrox::ChoiceParameter*> (getVTS().getParameter ("mode"));
    jassert (modeParam != nullptr);

    uiOptions.backgroundColour = juce::Colour (0xff0e4b95);
    uiOptions.powerColour = juce::Colour (0xfff48239);
    uiOptions.description = "Virtual analog emulation of the tone stages of a boutique overdrive tube amplifier.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
}

void TrumbleTone::prepare (double sampleRate, int samplesPerBlock)
{
    // Both sets are prepared whatever the mode, so it can change between blocks without another
    // prepare.
    for (auto& network : stage1)
        network.prepare ((float) sampleRate);
    for (auto& network : stage4)
        network.prepare ((float) sampleRate);

    for (auto* smoothed : { &treble, &mid, &bass })
    {
        smoothed->prepare (sampleRate, samplesPerBlock);
        smoothed->setRampLengthSeconds (0.05);
    }
}

// A template because the two network types are unrelated classes that share only the setControls
// and processSample calls. Its definition can stay in this file as its only callers are here.
template <typename Network>
void TrumbleTone::processChannel (Network& network, float* x, int numSamples, bool ramping) noexcept
{
    // The knob order here is treble, bass, mid, unlike the member order, and must match both the
    // lambda and setControls.
    ferrox::processors::processWithSmoothedControls (
        x, numSamples, ramping, [&network] (float t, float b, float m) { network.setControls (t, b, m); }, [&network] (float s) { return network.processSample (s); }, treble, bass, mid);
}

void TrumbleTone::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    treble.process (numSamples);
    bass.process (numSamples);
    mid.process (numSamples);
    // Read after all three smoothers have advanced, so it describes this block, and one moving
    // knob is enough to make it true.
    const auto ramping = treble.isRamping() || bass.isRamping() || mid.isRamping();
    const auto useStage1 = modeParam->getIndex() == 0;

    for (int ch = 0; ch < juce::jmin (2, buffer.getNumChannels()); ++ch)
    {
        auto* x = buffer.getWritePointer (ch);
        // Only the chosen network runs; the other one's state stands still until the mode returns
        // to it.
        if (useStage1)
            processChannel (stage1[(size_t) ch], x, numSamples, ramping);
        else
            processChannel (stage4[(size_t) ch], x, numSamples, ramping);
    }
}

FERROX_PROCESSOR_FACTORY (TrumbleTone);
