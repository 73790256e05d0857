/*
 * Filters audio through a wah circuit model whose pot follows the frequency setting plus an input
 * level scaled by the depth. Each active block fills the level buffer, copies the input, removes
 * its lowest frequencies, runs the circuit and publishes both outputs. At low sample rates the
 * circuit step is wrapped in two-times up- and downsampling, while level and depth stay at the
 * base rate. prepare sizes these buffers and then lets the circuit settle on silence, which uses
 * the same runCircuit as the audio and so needs the smoothers, level buffer and pot to be ready
 * first.
 */
#include "CryBaby.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/core/ProjectLinks.h>
#include <thrum/processors/common/ControlSlider.h>
#include <thrum/processors/common/ParameterLookup.h>
#include <thrum/processors/common/PortBuffers.h>

namespace
{
using ferrox::processors::findParameter;

// The layout, the parameter lookups and the custom knobs all share these ids, so a parameter is
// renamed here and not at its uses.
const juce::String freqTag = "control_freq";
const juce::String depthTag = "depth";
const juce::String attackTag = "attack";
const juce::String releaseTag = "release";
const juce::String directControlTag = "direct_control";

constexpr float pedalLevelScale = 0.98f;

ParameterList createParameterLayout()
{
    using namespace ferrox::ParamUtils;
    ParameterList params;
    createOnOffParameter (params, true);
    createPercentParameter (params, { freqTag, 0 }, "Freq", 0.5f);
    // A negative depth makes a rising level pull the pedal down instead of pushing it up.
    createBipolarPercentParameter (params, { depthTag, 0 }, "Depth", 0.5f);
    // The skew puts the middle of the knob at 0.1 + 19.9 * 0.5^(1 / 0.295), about 2 ms. The same
    // skew on the release range gives about 20 ms.
    createTimeMsParameter (params, { attackTag, 0 }, "Attack", { 0.1f, 20.0f, 0.0f, 0.29509867f }, 1.0f);
    createTimeMsParameter (params, { releaseTag, 0 }, "Release", { 1.0f, 200.0f, 0.0f, 0.29509867f }, 25.0f);
    createBoolParameter (params, directControlTag, "Direct Control", false);
    return params;
}

// Gives the output one or two channels, the counts runCircuit handles. An input with no channels
// yields one silent channel, and channels beyond the second are dropped.
void copyInput (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output, int numSamples)
{
    const auto numChannels = juce::jlimit (1, 2, input.getNumChannels());
    output.setSize (numChannels, numSamples, false, false, true);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        if (ch < input.getNumChannels())
            output.copyFrom (ch, 0, input, ch, 0, numSamples);
        else
            output.clear (ch, 0, numSamples);
    }
}
} // namespace

CryBaby::CryBaby (juce::UndoManager* undoManager)
    : BaseProcessor ("Crying Child", createParameterLayout(), PortTypeList { PortType::Audio, PortType::Level },
                     PortTypeList { PortType::Audio, PortType::Level }, undoManager)
{
    auto& vts = getVTS();
    freqParam = findParameter<ferrox::FloatParameter> (vts, freqTag);
    attackParam = findParameter<ferrox::FloatParameter> (vts, attackTag);
    releaseParam = findParameter<ferrox::FloatParameter> (vts, releaseTag);
    directControlParam = findParameter<ferrox::BoolParameter> (vts, directControlTag);
    depthParam = findParameter<ferrox::PercentParameter> (vts, depthTag);

    pedalSmoother.setRampLengthSeconds (0.01);
    pedalSmoother.mapping = [] (float g) { return pedalPosition (g); };
    pedalSmoother.reset();

    depthSmoother.attachParameter (depthParam);
    depthSmoother.setRampLengthSeconds (0.025);

    uiOptions.backgroundColour = juce::Colour { 0xFFDEDEDE };
    uiOptions.powerColour = juce::Colour { 0xFFD40000 };
    uiOptions.description = "Wah effect based on the circuit of a classic two-transistor wah pedal.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
    uiOptions.infoLink = ferrox::projectWebPage;

    addPopupMenuParameter (directControlTag);
    disabledWhenConnected[levelPort] = juce::StringArray { attackTag, releaseTag };
}

CryBaby::~CryBaby() = default;

// Maps 0..1 onto 0.1..0.99 along a square root, so the low end moves fastest: 0.25 already gives
// 0.545. Neither end reaches 0 or 1, which leaves both legs of the pot with some resistance. g
// must not be negative, and runCircuit clamps it before the smoother applies this mapping.
float CryBaby::pedalPosition (float g) noexcept
{
    return std::pow (g, 0.5f) * 0.89f + 0.1f;
}

bool CryBaby::getCustomComponents (juce::OwnedArray<juce::Component>& components, ferrox::HostContextProvider& hostContextProvider)
{
    /** A knob place whose real knob is greyed while direct control leaves the follower without effect. */
    class CustomSlider : public juce::Slider
    {
    public:
        CustomSlider (juce::AudioProcessorValueTreeState& vts, ferrox::HostContextProvider& provider, const juce::String& paramID)
            : param (*findParameter<ferrox::FloatParameter> (vts, paramID)),
              knob (param, provider)
        {
            knob.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (vts, paramID, knob);
            directControlAttachment = std::make_unique<juce::ParameterAttachment> (
                *vts.getParameter (directControlTag), [this] (float value) { knob.setEnabled (value < 0.5f); }, vts.undoManager);
            // The attachment otherwise calls back on changes alone, so without this the knob would
            // start enabled even when direct control is already on.
            directControlAttachment->sendInitialUpdate();

            addAndMakeVisible (knob);
            provider.registerParameterComponent (knob, param);

            // The board makes no knob for a parameter whose id followed by "__" names a custom component.
            setName (paramID + "__");
            setComponentID (paramID);
        }

        ~CustomSlider() override
        {
            // Both attachments refer to the knob, so they are released while it still exists.
            directControlAttachment.reset();
            knob.attachment.reset();
        }

        void resized() override
        {
            // Layout replaces the id-based name with the parameter's own, cut to 25 characters, so
            // the "__" name can be found only before the first resize.
            setName (param.getName (25));
            mirrorSliderLayout (*this, knob);
        }

        void colourChanged() override { mirrorSliderColours (*this, knob); }

    private:
        ferrox::FloatParameter& param;
        ModulatableSlider knob;
        std::unique_ptr<juce::ParameterAttachment> directControlAttachment;
    };

    // Depth belongs here with attack and release because direct control removes the whole level
    // term from the pedal position. The frequency knob stays in use, so it is left out.
    for (const auto& id : { attackTag, releaseTag, depthTag })
        components.add (std::make_unique<CustomSlider> (getVTS(), hostContextProvider, id));
    return true;
}

void CryBaby::prepare (double sampleRate, int samplesPerBlock)
{
    // Settling may use passes longer than a host block, so the smoothers and the level buffer are
    // sized for the longer of the two.
    const auto passLength = juce::jmax (samplesPerBlock, minSettlingPassLength);

    pedalSmoother.prepare (sampleRate, passLength);
    depthSmoother.prepare (sampleRate, passLength);

    // The bilinear transform of s / (s + wc) at 30 Hz; existing channel states carry on.
    const auto wc = 188.49556f;
    const auto K = 1.0f / std::tan (wc / (2.0f * (float) sampleRate));
    // The two feed-forward coefficients are equal and opposite, so a constant input cancels out.
    // At 48 kHz K is about 509, which gives hpB0 near 0.998 and hpA1 near -0.996.
    hpB0 = K / (K + 1.0f);
    hpB1 = -K / (K + 1.0f);
    hpA1 = (1.0f - K) / (1.0f + K);

    follower.prepare (sampleRate, samplesPerBlock);
    expFactor = -1000.0f / (float) sampleRate;

    audioOutBuffer.setSize (2, samplesPerBlock);
    audioOutBuffer.clear();
    levelBuffer.setSize (1, passLength);
    // The settling run reads this buffer as its level, so it has to hold silence over the full
    // pass length. It shrinks to the block size once settling is over.
    levelBuffer.clear();

    oversampling = sampleRate < oversamplingBelowRate;
    if (oversampling)
    {
        upsampler.prepare ({ sampleRate, (juce::uint32) samplesPerBlock, 2 }, 2);
        // The downsampler's input side runs at the doubled rate, so its sample rate and block size
        // are both doubled.
        downsampler.prepare ({ 2.0 * sampleRate, (juce::uint32) (2 * samplesPerBlock), 2 }, 2);
    }

    // The circuit must be prepared with the rate it will really run at, which is the doubled one
    // when oversampling.
    circuitRate = oversampling ? 2.0 * sampleRate : sampleRate;
    circuit.prepare (circuitRate);
    const auto p = (double) pedalSmoother.getCurrentValue();
    circuit.setPotResistances ((1.0 - p) * WahCircuitModel::potResistance, p * WahCircuitModel::potResistance);

    settleCircuit (passLength);
    levelBuffer.setSize (1, samplesPerBlock, false, false, true);
}

void CryBaby::settleCircuit (int passLength)
{
    // Both channels hear the same silence under the same pot, so one channel
    // settles for both and hands its state on.
    settlingBuffer.setSize (1, passLength);
    settled = ferrox::wah::settleOnSilence (maxSettlingPasses, settledPeak, [this, passLength]
                                            {
                                                // runCircuit works in place and leaves its output
                                                // here, so each pass has to clear the buffer again
                                                // to feed silence. The circuit state carries over
                                                // from pass to pass, and the returned peak shows how
                                                // far it still is from rest.
                                                settlingBuffer.clear();
                                                // A factor of 1 makes the control values advance one
                                                // per circuit sample, even if audio will later run
                                                // oversampled.
                                                runCircuit (settlingBuffer.getArrayOfWritePointers(), 1, passLength, 1);
                                                return settlingBuffer.getMagnitude (0, 0, passLength);
                                            });

    // A circuit that never settles starts from its start values rather than from wherever it ran off to.
    if (settled)
        circuit.copyChannelState (0, 1);
    else
        circuit.reset();
}

// The level comes from the cable if there is one, otherwise from the follower, otherwise it is
// silence. A cable's level is not clipped here, since runCircuit limits the pedal value it leads
// to. With runFollower false, as in bypass, the follower keeps its state.
void CryBaby::fillLevel (int numSamples, bool runFollower)
{
    levelBuffer.setSize (1, numSamples, false, false, true);

    if (isInputConnected (levelPort))
    {
        ferrox::processors::averageChannels (getInputBuffer (levelPort), levelBuffer, numSamples);
        return;
    }

    if (! runFollower || ! isInputConnected (audioPort))
    {
        levelBuffer.clear();
        return;
    }

    follower.setParameters (attackParam->getCurrentValue(), releaseParam->getCurrentValue());
    auto* level = levelBuffer.getWritePointer (0);
    follower.processBlock (ferrox::BlockView { getInputBuffer (audioPort), numSamples }, level);

    // A non-finite input would hold the follower at NaN for good.
    if (! std::isfinite (level[numSamples - 1]))
        follower.reset();
}

// numSamples counts circuit samples, and factor is how many of them make one base-rate sample.
// With factor 2, a chunk starting at circuit sample 64 reads depth[32] and level[32]. The level
// buffer must therefore hold at least numSamples / factor values.
void CryBaby::runCircuit (float* const* channels, int numChannels, int numSamples, int factor) noexcept
{
    depthSmoother.process (numSamples / factor);
    const auto* depth = depthSmoother.getBuffer();
    const auto* level = levelBuffer.getReadPointer (0);
    const auto directControl = directControlParam->get();
    const auto freq = freqParam->getCurrentValue();

    // The pot is held constant within a chunk and updated between chunks. potUpdateInterval has to
    // be a multiple of factor, or the integer division of the length would make the pedal glide
    // lag behind the audio.
    for (int start = 0; start < numSamples; start += potUpdateInterval)
    {
        const auto length = juce::jmin (potUpdateInterval, numSamples - start);
        const auto k = start / factor;

        auto g = freq;
        // With freq 0.5, depth 0.5 and a level of 0.4 this gives 0.5 + 0.5 * 0.98 * 0.4 = 0.696.
        if (! directControl)
            g += depth[k] * pedalLevelScale * level[k];
        g = g > 0.0f ? juce::jmin (g, 1.0f) : 0.0f; // a NaN level gives 0 too

        pedalSmoother.process (g, length / factor);
        const auto p = (double) pedalSmoother.getCurrentValue();
        // The two legs add up to the full pot resistance. A steady g of 0.5 maps to p of about
        // 0.729, so the legs are about 27 % and 73 % of it.
        circuit.setPotResistances ((1.0 - p) * WahCircuitModel::potResistance, p * WahCircuitModel::potResistance);

        if (numChannels == 2)
        {
            circuit.processBlockPair (channels[0] + start, channels[1] + start, length);
        }
        else
        {
            circuit.processBlock (0, channels[0] + start, length);
        }
    }
}

void CryBaby::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    // This runs before the check for audio, so a cable's level still reaches the level output when
    // no audio is connected.
    fillLevel (numSamples, true);

    if (! isInputConnected (audioPort))
    {
        ferrox::processors::makeSilent (audioOutBuffer, numSamples);
        publishOutputs();
        return;
    }

    copyInput (getInputBuffer (audioPort), audioOutBuffer, numSamples);
    const auto numChannels = audioOutBuffer.getNumChannels();

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* x = audioOutBuffer.getWritePointer (ch);
        auto& s = hpState[(size_t) ch];
        // The state before the block is kept so that the repair below can start over from the same
        // point.
        const auto start = s;
        float sum = 0.0f;
        for (int n = 0; n < numSamples; ++n)
        {
            const auto y = hpB0 * x[n] + s;
            s = hpB1 * x[n] - hpA1 * y;
            x[n] = y;
            // A finite y adds zero, while an infinite or NaN one turns the sum into NaN, which
            // compares unequal to 0. This spares a test per sample, but it needs strict
            // floating-point rules: a fast-math build may fold the product to zero and lose the
            // check.
            sum += y * 0.0f; // NaN as soon as one output is not finite
        }

        // Nothing non-finite may reach the resamplers' filters, which would
        // keep it for good: such a block runs again, each such sample zeroed
        // and the filter started again there.
        if (! std::isfinite (s) || sum != 0.0f)
        {
            // The first run has overwritten x in place, so the repair reads the samples from the
            // input buffer again. A channel that copyInput added as silence has no source there
            // and is fed zeros.
            const auto& input = getInputBuffer (audioPort);
            const auto* in = ch < input.getNumChannels() ? input.getReadPointer (ch) : nullptr;
            s = start;
            for (int n = 0; n < numSamples; ++n)
            {
                const auto xn = in != nullptr ? in[n] : 0.0f;
                const auto y = hpB0 * xn + s;
                s = hpB1 * xn - hpA1 * y;
                x[n] = y;
                if (! std::isfinite (y) || ! std::isfinite (s))
                {
                    x[n] = 0.0f;
                    s = 0.0f;
                }
            }
        }
    }

    if (oversampling)
    {
        const auto up = upsampler.process (ferrox::BlockView { audioOutBuffer, numSamples });
        // With one channel the second pointer stays null, and runCircuit does not touch it unless
        // numChannels is 2.
        float* upChannels[2] = { up.getWritePointer (0), numChannels > 1 ? up.getWritePointer (1) : nullptr };
        runCircuit (upChannels, numChannels, 2 * numSamples, 2);
        const float* upRead[2] = { upChannels[0], upChannels[1] };
        downsampler.process (upRead, audioOutBuffer.getArrayOfWritePointers(), numChannels, 2 * numSamples);
    }
    else
    {
        runCircuit (audioOutBuffer.getArrayOfWritePointers(), numChannels, numSamples, 1);
    }

    publishOutputs();
}

// The high-pass, the resamplers and the circuit are skipped and keep their states, so processing
// resumes from the last active block.
void CryBaby::processAudioBypassed (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    fillLevel (numSamples, false);

    if (isInputConnected (audioPort))
        copyInput (getInputBuffer (audioPort), audioOutBuffer, numSamples);
    else
        ferrox::processors::makeSilent (audioOutBuffer, numSamples);

    publishOutputs();
}

// Each path through both process methods ends here, after the buffers have been filled, so neither
// slot is left unset.
void CryBaby::publishOutputs()
{
    outputBufferSlot (audioPort) = &audioOutBuffer;
    outputBufferSlot (levelPort) = &levelBuffer;
}

FERROX_PROCESSOR_FACTORY (CryBaby);
