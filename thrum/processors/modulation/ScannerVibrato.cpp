/*
 * Makes vibrato by sliding a crossfade back and forth along the nine taps of a line. processAudio
 * advances the depth ramp and fills the modulation, and processWet turns them into a position from
 * 0 to 1, looks up a gain per tap and sample, runs each channel's line into its tap buffer and
 * sums the taps by gain. That sum is scaled and blended with the input. The position and gain
 * buffers serve both channels and in stereo are rewritten between them, so channel 0 has to be
 * finished first.
 */
#include "ScannerVibrato.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/core/ProjectLinks.h>

namespace
{
constexpr double depthRampSeconds = 0.05;
// The gain curves have corners every sixteenth of the range, and this size gives about 64 points
// to each sixteenth.
constexpr size_t tableSize = 1024;

ParameterList createParameterLayout()
{
    using namespace ferrox::ParamUtils;
    ParameterList params;
    createOnOffParameter (params, true);
    createFreqParameter (params, juce::ParameterID { "rate", 0 }, "Rate", 0.5f, 10.0f, 6.0f, 6.0f);
    createPercentParameter (params, juce::ParameterID { "depth", 0 }, "Depth", 0.5f);
    createPercentParameter (params, juce::ParameterID { "mix", 0 }, "Mix", 0.5f);
    createModeChoiceParameter (params, "mode", juce::StringArray { "V1", "V2", "V3", "C1", "C2", "C3" }, 0);
    createBoolParameter (params, "stereo", "Stereo", false);
    return params;
}

// The centres of each tap's triangles, in sixteenths: a sweep from 0 to 1
// visits taps 1, 0, 1, 2, ..., 8, 7, ..., 2, 1.
const std::array<std::vector<int>, ScannerVibratoWDF::numTaps> tapCentres { {
    { 1 },
    { 0, 2, 16 },
    { 3, 15 },
    { 4, 14 },
    { 5, 13 },
    { 6, 12 },
    { 7, 11 },
    { 8, 10 },
    { 9 },
} };
} // namespace

ScannerVibrato::ScannerVibrato (juce::UndoManager* undoManager)
    : BaseProcessor ("Scanner Vibrato",
                     createParameterLayout(),
                     PortTypeList { PortType::Audio, PortType::Modulation },
                     PortTypeList { PortType::Audio, PortType::Modulation },
                     undoManager)
{
    auto& tree = getVTS();
    rateParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("rate"));
    depthParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("depth"));
    mixParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("mix"));
    modeParam = dynamic_cast<ferrox::ChoiceParameter*> (tree.getParameter ("mode"));
    stereoParam = dynamic_cast<ferrox::BoolParameter*> (tree.getParameter ("stereo"));
    jassert (rateParam != nullptr && depthParam != nullptr && mixParam != nullptr && modeParam != nullptr && stereoParam != nullptr);

    addPopupMenuParameter ("stereo");

    depthSmoother.attachParameter (depthParam);
    depthSmoother.setRampLengthSeconds (depthRampSeconds);
    // Halved so that the position 0.5 + depth * modulation stays in 0..1 for modulation in -1..+1.
    // The default depth of 0.5 sweeps 0.25..0.75, from tap 3 up to tap 8 and back down to tap 5.
    depthSmoother.mapping = [] (float x) { return 0.5f * x; };

    // The triangles are evaluated here once, so the audio code only reads tables.
    for (int j = 0; j < numTaps; ++j)
        tapGainTables[(size_t) j].initialise ([j] (float phi) { return tapGain (j, phi); }, 0.0f, 1.0f, tableSize);

    uiOptions.backgroundColour = juce::Colour { 0xFF95756D };
    uiOptions.powerColour = juce::Colour { 0xFFE5E3DC };
    uiOptions.description = "Virtual analog emulation of the scanner vibrato and chorus of a classic electric organ.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
    uiOptions.infoLink = ferrox::projectWebPage;

    disabledWhenConnected[ferrox::modulation::ModulationPorts::modulationPort] = juce::StringArray { "rate" };
}

// Each triangle falls from 1 at its centre to 0 one sixteenth away. The centres 0 to 16 each
// belong to exactly one tap, so the gains of all taps add up to 1 at any position in 0..1. At phi
// = 8.5 / 16, taps 7 and 8 get 0.5 each; at 0.5, tap 7 alone gets 1.
float ScannerVibrato::tapGain (int tap, float phi) noexcept
{
    auto gain = 0.0f;
    for (auto centre : tapCentres[(size_t) tap])
        gain += juce::jmax (0.0f, 1.0f - 16.0f * std::abs (phi - (float) centre / 16.0f));
    return gain;
}

float ScannerVibrato::tabulatedTapGain (int tap, float phi) const noexcept
{
    // Reads the same table as computeTapGains, so it shows the gain in use, where tapGain gives
    // the exact curve.
    return tapGainTables[(size_t) tap].processSample (phi);
}

void ScannerVibrato::prepare (double sampleRate, int samplesPerBlock)
{
    depthSmoother.prepare (sampleRate, samplesPerBlock);
    lfo.prepare (sampleRate);

    // One mixer serves both channels, so the dry block pushed in processWet has to have as many
    // channels as the output.
    mixer.prepare ({ sampleRate, (juce::uint32) samplesPerBlock, 2 });
    mixer.setMixingRule (juce::dsp::DryWetMixingRule::sin3dB);
    mixer.setWetLatency (0.0f);

    ports.prepare (samplesPerBlock);
    phaseBuffer.setSize (1, samplesPerBlock);
    // One row of gains per tap, shared by the channels, while each channel has tap signals of its
    // own.
    tapGainBuffer.setSize (numTaps, samplesPerBlock);
    for (auto& taps : tapBuffers)
        taps.setSize (numTaps, samplesPerBlock);

    for (auto& line : lines)
        line.prepare ((float) sampleRate);
}

void ScannerVibrato::computeTapGains (const float* phase, int numSamples) noexcept
{
    for (int j = 0; j < numTaps; ++j)
        tapGainTables[(size_t) j].process (phase, tapGainBuffer.getWritePointer (j), numSamples);
}

void ScannerVibrato::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    // Advances even without an audio input, so the depth is up to date when audio returns.
    depthSmoother.process (numSamples);

    ports.fillModulation (*this, numSamples, [this] (float* destination, int n) {
        lfo.setFrequency (rateParam->getCurrentValue());
        for (int i = 0; i < n; ++i)
            destination[i] = lfo.processSample();
    });

    if (ferrox::modulation::ModulationPorts::hasAudioInput (*this))
        processWet (numSamples);
    else
        ports.silentAudioOutput (numSamples);

    outputBufferSlot (0) = &ports.getAudioOutput();
    outputBufferSlot (1) = &ports.getModulation();
}

void ScannerVibrato::processWet (int numSamples)
{
    // Scanner position phi = D m + 0.5 per sample.
    ports.sizeForBlock (phaseBuffer, 1, numSamples);
    auto* phase = phaseBuffer.getWritePointer (0);
    auto& modulation = ports.getModulation();
    // With no modulation the position rests at 0.5, which selects tap 7 alone.
    if (modulation.hasBeenCleared())
        juce::FloatVectorOperations::clear (phase, numSamples);
    else
        juce::FloatVectorOperations::multiply (phase, modulation.getReadPointer (0), depthSmoother.getBuffer(), numSamples);
    juce::FloatVectorOperations::add (phase, 0.5f, numSamples);

    ports.sizeForBlock (tapGainBuffer, numTaps, numSamples);
    computeTapGains (phase, numSamples);

    auto& input = getInputBuffer (ferrox::modulation::ModulationPorts::audioPort);
    const auto numInputChannels = input.getNumChannels();
    const auto stereo = stereoParam->get();
    // A mono input gives one channel, or two with stereo on. The number of lines caps wider
    // inputs.
    const auto numOutputChannels = juce::jmin ((int) lines.size(), stereo ? 2 : numInputChannels);

    auto& output = ports.getAudioOutput();
    ports.sizeForBlock (output, numOutputChannels, numSamples);

    mixer.setWetMixProportion (juce::jlimit (0.0f, 1.0f, mixParam->getCurrentValue()));
    // The dry signal needs two channels here but the input has one, so the output buffer serves as
    // scratch space for two copies. The mixer stores them before the buffer is cleared.
    if (stereo && numInputChannels == 1)
    {
        for (int ch = 0; ch < numOutputChannels; ++ch)
            output.copyFrom (ch, 0, input, 0, 0, numSamples);
        mixer.pushDrySamples (juce::dsp::AudioBlock<float> (output));
    }
    else
    {
        // Takes only the channels and samples this block puts out, since the input may have more
        // channels than the output.
        mixer.pushDrySamples (juce::dsp::AudioBlock<float> (input).getSubsetChannelBlock (0, (size_t) numOutputChannels).getSubBlock (0, (size_t) numSamples));
    }
    // The taps are added onto the output below, so it has to start at zero, and only after the dry
    // copies have been taken from it.
    output.clear();

    const auto mode = juce::roundToInt (modeParam->getIndex());

    for (int k = 0; k < numOutputChannels; ++k)
    {
        auto& taps = tapBuffers[(size_t) k];
        ports.sizeForBlock (taps, numTaps, numSamples);
        // Fills all tap signals of this channel for the whole block. The modulo sends a mono input
        // to both lines.
        lines[(size_t) k].process (input.getReadPointer (k % numInputChannels), mode, taps.getArrayOfWritePointers(), numSamples);

        // Without stereo, a second channel reuses the gains of the first. With it, position 0.25
        // becomes 0.75, so the right side reads tap 5 while the left reads tap 3.
        if (stereo && k == 1)
        {
            // The mirrored scanner: 1 - phi.
            juce::FloatVectorOperations::negate (phase, phase, numSamples);
            // phase can be overwritten in place because channel 0 is already mixed and the next
            // block computes it afresh.
            juce::FloatVectorOperations::add (phase, 1.0f, numSamples);
            computeTapGains (phase, numSamples);
        }

        auto* out = output.getWritePointer (k);
        for (int j = numTaps - 1; j >= 0; --j)
            juce::FloatVectorOperations::addWithMultiply (out, taps.getReadPointer (j), tapGainBuffer.getReadPointer (j), numSamples);
    }

    // Applied before mixing, so it scales the wet signal only and leaves the dry level alone.
    output.applyGain (wetGain);
    mixer.mixWetSamples (juce::dsp::AudioBlock<float> (output));
}

void ScannerVibrato::processAudioBypassed (juce::AudioBuffer<float>& buffer)
{
    // The lines and the depth ramp are not run while bypassed and keep their states. Both slots
    // are still set, so the outputs stay connected to this object's buffers.
    ports.processBypassed (*this, buffer.getNumSamples());
    outputBufferSlot (0) = &ports.getAudioOutput();
    outputBufferSlot (1) = &ports.getModulation();
}

FERROX_PROCESSOR_FACTORY (ScannerVibrato);
