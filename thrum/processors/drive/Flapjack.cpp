/*
 * Runs up to two channels, each through its own circuit model, then applies a common level gain
 * and a high-pass. The constructor ties the controls to smoothers; prepare readies those and the
 * circuits, then runs processAudio on silence, so everything processAudio uses has to be set up
 * before that last call. In processAudio the smoothers advance once per block, ahead of the
 * channel loop, so both channels follow the same ramps.
 */
#include "Flapjack.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>

#include <thrum/processors/common/WarmUp.h>

namespace
{
ParameterList createParameterLayout()
{
    using namespace ferrox::ParamUtils;
    ParameterList params;
    createOnOffParameter (params, true);
    createPercentParameter (params, juce::ParameterID { "drive", 0 }, "Drive", 0.75f);
    createPercentParameter (params, juce::ParameterID { "presence", 0 }, "Presence", 0.5f);
    // The range stays above zero because setParameters divides by this frequency: 20 Hz gives
    // about 169 nF, 750 Hz about 4.5 nF.
    createFreqParameter (params, juce::ParameterID { "lowcut", 0 }, "Low Cut", 20.0f, 750.0f, 100.0f, 100.0f);
    createPercentParameter (params, juce::ParameterID { "level", 0 }, "Level", 0.5f);
    // The names follow the order of FlapjackMode's values, since the index is passed straight to
    // the circuit as its mode.
    createModeChoiceParameter (params, "mode", { "Fizzy", "Bluesberry", "Peachy" }, 1);
    return params;
}

/** Parameter-update interval while a control ramps: the 10 x 10 matrix is recomputed per chunk, not per sample. */
constexpr int rampChunk = 16;

/** The silent run after prepare: long enough for the gain capacitor behind the drive resistor at the default drive. */
constexpr double warmUpSeconds = 0.25;
} // namespace

Flapjack::Flapjack (juce::UndoManager* undoManager)
    : BaseProcessor ("Flapjack", createParameterLayout(), undoManager)
{
    auto floatParam = [this] (const char* id) { return dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter (id)); };
    modeParam = dynamic_cast<ferrox::ChoiceParameter*> (getVTS().getParameter ("mode"));
    levelParam = floatParam ("level");
    jassert (modeParam != nullptr && levelParam != nullptr);

    // The smoother carries the tapered value: drive 0.75 outside "Peachy" becomes (1 - 0.75)^2 =
    // 0.0625, which setParameters turns into 47000 * 0.0625 + 220 = 3157.5 ohms in the gain leg.
    // The mapping reads the mode, so modeParam has to be assigned first.
    driveSmooth.mapping = [this] (float drive) { return ferrox::drive::FlapjackWDF::driveTaper (drive, getModeIndex()); };
    driveSmooth.attachParameter (floatParam ("drive"));
    presenceSmooth.attachParameter (floatParam ("presence"));
    lowCutSmooth.attachParameter (floatParam ("lowcut"));
    for (auto* smoother : { &driveSmooth, &presenceSmooth })
        smoother->setRampLengthSeconds (0.025);
    lowCutSmooth.setRampLengthSeconds (0.025);

    uiOptions.backgroundColour = juce::Colour (0xffdedede);
    uiOptions.powerColour = juce::Colour (0xffd40000);
    uiOptions.description = "Overdrive effect based on the \"Hot Cake\" overdrive pedal.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };

    netlist = std::make_unique<netlist::CircuitQuantityList> (ferrox::drive::FlapjackWDF::makeNetlist (circuits));
}

void Flapjack::prepare (double sampleRate, int samplesPerBlock)
{
    // The warm-up runs processAudio in blocks of its own size, so the smoothers are prepared for
    // whichever is larger, that or the host's block.
    const auto maxBlockSize = juce::jmax (samplesPerBlock, ferrox::processors::warmUpBlockSize);
    driveSmooth.prepare (sampleRate, maxBlockSize);
    presenceSmooth.prepare (sampleRate, maxBlockSize);
    lowCutSmooth.prepare (sampleRate, maxBlockSize);

    for (auto& circuit : circuits)
        circuit.prepare (sampleRate);

    highPass.setCorner (20.0f, (float) sampleRate);

    outputGain.smoothing.prepare (sampleRate, maxBlockSize);
    outputGain.smoothing.process (outputGain.gain, 1);
    outputGain.smoothing.setRampLengthSeconds (0.05);

    // Has to come last: its passes go through the smoothers, circuits, gain and high-pass prepared
    // above, and the first one also applies the current controls to the circuits.
    ferrox::processors::warmUpOnSilence (warmUpBuffer, ferrox::processors::samplesForSettling (warmUpSeconds, sampleRate), [this] (juce::AudioBuffer<float>& pass) { processAudio (pass); });
}

void Flapjack::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());

    driveSmooth.process (numSamples);
    presenceSmooth.process (numSamples);
    lowCutSmooth.process (numSamples);
    const auto mode = getModeIndex();

    // One flag covers all three controls because they feed the same matrix; a single moving
    // control is enough to need the chunked path.
    const auto ramping = driveSmooth.isRamping() || presenceSmooth.isRamping() || lowCutSmooth.isRamping();
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& circuit = circuits[(size_t) ch];
        auto* x = buffer.getWritePointer (ch);
        if (! ramping)
        {
            circuit.setParameters (driveSmooth.getCurrentValue(), presenceSmooth.getCurrentValue(), lowCutSmooth.getCurrentValue());
            for (int n = 0; n < numSamples; ++n)
                x[n] = circuit.process (x[n], mode);
            continue;
        }

        for (int start = 0; start < numSamples; start += rampChunk)
        {
            // The values at the chunk's first sample hold for the whole chunk. A block of 100
            // samples updates at 0, 16, ... 96, and the last chunk runs only 4 samples.
            circuit.setParameters (driveSmooth.getBuffer()[start], presenceSmooth.getBuffer()[start], lowCutSmooth.getBuffer()[start]);
            for (int n = start; n < juce::jmin (numSamples, start + rampChunk); ++n)
                x[n] = circuit.process (x[n], mode);
        }
    }

    // -12 dB at full level, polarity inverted.
    const auto level = levelParam->getCurrentValue();
    // Squaring tapers the control: level 0.5 gives -0.0628, about -24 dB, and level 0 gives
    // silence.
    outputGain.gain = -0.25118864f * level * level;
    outputGain.process (ferrox::BlockView (buffer));

    for (int ch = 0; ch < numChannels; ++ch)
        highPass.process (buffer.getWritePointer (ch), numSamples, ch);
}

FERROX_PROCESSOR_FACTORY (Flapjack);
