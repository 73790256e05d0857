/*
 * Runs audio through swept all-pass stages with feedback and mixes the result with the dry signal.
 * Each block, processAudio advances the smoothers, obtains the modulation from a cable or from
 * runLfo, and turns it into a per-sample control that scales the stages' time constant.
 * processChannel then runs the pair of sections chosen by "fb_stage" for each channel, reading the
 * shared control and feedback buffers. The nested Stages holds the component values and filter
 * states; its prewarp constant has to be recomputed whenever R, C or the sample rate changes.
 * prepare has to run before the first block.
 */
#include "Phaser4.h"

#include <thrum/graph/ProcessorStore.h>

#include <BinaryData.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/core/ProjectLinks.h>
#include <thrum/processors/common/CircuitNetlist.h>

namespace
{
constexpr double smootherRampSeconds = 0.05;

// The control of a cable far below -1 would make the stage time constant
// zero or negative; the LFO's own range keeps it within 0.05..0.95.
constexpr float minimumControl = 0.01f;

ParameterList createParameterLayout()
{
    using namespace ferrox::ParamUtils;
    ParameterList params;
    createOnOffParameter (params, true);
    createFreqParameter (params, juce::ParameterID { "rate", 0 }, "Rate", 0.1f, 10.0f, 1.0f, 1.0f);
    createPercentParameter (params, juce::ParameterID { "depth", 0 }, "Depth", 1.0f);
    createBipolarPercentParameter (params, juce::ParameterID { "feedback", 0 }, "Feedback", 0.6f);
    createPercentParameter (params, juce::ParameterID { "mix", 0 }, "Mix", 0.5f);
    // The order of the choices is the index that processChannel switches on: entry 0 closes the
    // loop around stages 2 to 4, entry 2 around stage 4 alone.
    createChoiceParameter (params, "fb_stage", "FB Stage", juce::StringArray { "2nd Stage", "3rd Stage", "4th Stage" }, 0);
    createBoolParameter (params, "stereo", "Stereo", false);
    return params;
}

/** y / sqrt (1 + y^2 / 4): saturates at +-2. */
inline float saturate (float y) noexcept
{
    // Small signals pass almost unchanged and large ones bend: 0.1 gives about 0.0999, while 2
    // gives 2 / sqrt (2), about 1.41.
    return y / std::sqrt (1.0f + 0.25f * y * y);
}

/** One section over a block: designed per sample from the control, filtered, saturated. */
template <typename Section>
void runSection (Section& section, const float* input, float* output, const float* control, double kRC, const float* loopGain, int numSamples) noexcept
{
    for (int n = 0; n < numSamples; ++n)
    {
        // The coefficients are renewed for every sample because the control moves within the
        // block. A null loopGain means a group without feedback.
        section.design (kRC * control[n], loopGain != nullptr ? loopGain[n] : 0.0);
        // The section never sees the saturated value, so the bend lies outside its feedback loop.
        // Each input sample is read before the same index is written, which lets input and output
        // be the same buffer.
        output[n] = saturate ((float) section.process (input[n]));
    }
}

using Stages = Phaser4::Stages;

netlist::CircuitQuantityList makeNetlist (Stages& stages)
{
    using namespace ferrox::processors;
    // The starting values equal the defaults in Stages. Edits go through the setters, not straight
    // to R and C, so that K follows them.
    static constexpr std::array<NetlistEntry<Stages>, 2> entries { {
        { "R6", 24000.0f, 100.0f, 40000.0f, resistance, [] (Stages& s, float v) { s.setResistance (v); } },
        { "C1", 4.7e-8f, 1.0e-12f, 8.0e-8f, capacitance, [] (Stages& s, float v) { s.setCapacitance (v); } },
    } };
    return makeCircuitNetlist (stages, entries, BinaryData::phase90_schematic_svg, BinaryData::phase90_schematic_svgSize);
}
} // namespace

const ferrox::Version Phaser4::lastVersionWithoutMix = ferrox::Version::fromString ("1.2.0");

//==============================================================================
void Phaser4::Stages::prepare (float sampleRate) noexcept
{
    fs = sampleRate;
    // Needs the new fs, so it comes after the assignment above.
    updatePrewarp();
    // Every pair is cleared, not just the selected one, because "fb_stage" can switch to any of
    // them later.
    for (auto& ch : channels)
    {
        ch.first0.reset();
        ch.second0.reset();
        ch.first1.reset();
        ch.second1.reset();
        ch.first2.reset();
        ch.second2.reset();
    }
}

void Phaser4::Stages::setResistance (float newR) noexcept
{
    R = newR;
    updatePrewarp();
}

void Phaser4::Stages::setCapacitance (float newC) noexcept
{
    C = newC;
    updatePrewarp();
}

void Phaser4::Stages::updatePrewarp() noexcept
{
    // Exact at the unmodulated corner 1 / RC.
    K = ferrox::modulation::prewarpConstant (1.0f / (R * C), fs);
}

//==============================================================================
Phaser4::Phaser4 (juce::UndoManager* undoManager)
    : BaseProcessor ("Phaser4",
                     createParameterLayout(),
                     PortTypeList { PortType::Audio, PortType::Modulation },
                     PortTypeList { PortType::Audio, PortType::Modulation },
                     undoManager)
{
    auto& tree = getVTS();
    rateParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("rate"));
    fbStageParam = dynamic_cast<ferrox::ChoiceParameter*> (tree.getParameter ("fb_stage"));
    stereoParam = dynamic_cast<ferrox::BoolParameter*> (tree.getParameter ("stereo"));
    mixParam = tree.getParameter ("mix");
    jassert (rateParam != nullptr && fbStageParam != nullptr && stereoParam != nullptr && mixParam != nullptr);

    // Sets the mapping before the parameter is attached, so the smoother has its scaling in place
    // from the start of the connection.
    const auto attach = [&tree] (ferrox::SmoothedBufferValue<float>& smoother, const char* id, std::function<float (float)> mapping) {
        smoother.mapping = std::move (mapping);
        smoother.setRampLengthSeconds (smootherRampSeconds);
        smoother.attachParameter (dynamic_cast<ferrox::FloatParameter*> (tree.getParameter (id)));
    };
    // At full depth a modulation of -1..1 moves the control by 0.45 around 0.5, that is from 0.05
    // to 0.95.
    attach (depth, "depth", [] (float v) { return 0.45f * v; });
    // Keeps the loop gain below 1 in magnitude. All-pass stages have unit gain at every frequency,
    // so a loop gain of 1 would leave the feedback without decay. The default of 0.6 gives 0.57.
    attach (feedback, "feedback", [] (float v) { return 0.95f * v; });
    // Dry and wet follow the same parameter with the same ramp, so their gains add up to 1 while
    // moving too: a mix of 0.25 gives 0.75 dry and 0.25 wet.
    attach (dry, "mix", [] (float v) { return 1.0f - v; });
    attach (wet, "mix", [] (float v) { return v; });

    // The sweep dwells longer near the top of the control range.
    const auto exponent = 1.0f / std::sqrt (2.0f);
    // The ends stay fixed at -1 and 1 and the middle is lifted: 0 maps to 2 * 0.5^0.707 - 1, about
    // 0.23.
    shapingTable.initialise ([exponent] (float x) { return 2.0f * std::pow ((x + 1.0f) * 0.5f, exponent) - 1.0f; }, -1.0f, 1.0f, 2048);

    addPopupMenuParameter ("stereo");
    // A cable takes the place of the internal LFO, which is the sole user of "rate".
    disabledWhenConnected[ferrox::modulation::ModulationPorts::modulationPort] = juce::StringArray { "rate" };

    // Cyan brightened by 0.1.
    uiOptions.backgroundColour = juce::Colour { 0xFFFC7533 };
    uiOptions.powerColour = juce::Colour { 0xFF17FFFF };
    uiOptions.description = "A phaser effect based on a classic 4-stage phaser pedal.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
    uiOptions.infoLink = ferrox::projectWebPage;

    netlist = std::make_unique<netlist::CircuitQuantityList> (makeNetlist (stages));
}

void Phaser4::fromXML (const juce::XmlElement* xml, const ferrox::Version& version, bool loadPosition)
{
    // The base class loads first; otherwise its own restore could overwrite the mix set below.
    BaseProcessor::fromXML (xml, version, loadPosition);

    // Inclusive: 1.2.0 itself still ran fully wet.
    if (version <= lastVersionWithoutMix)
        mixParam->setValueNotifyingHost (1.0f);
}

std::optional<BaseProcessor::PlainValues> Phaser4::storedFormForVersion (const ferrox::Version& version, PlainValues intended) const
{
    // A mix of 0.5 aimed at 1.2.0 yields nullopt, while the same value for a later version passes
    // unchanged. A set of values without "mix" is accepted, since it contradicts nothing.
    if (const auto mix = intended.find ("mix"); version <= lastVersionWithoutMix && mix != intended.end() && mix->second != 1.0f)
        return std::nullopt;
    return intended;
}

void Phaser4::prepare (double sampleRate, int samplesPerBlock)
{
    for (auto* smoother : { &depth, &feedback })
    {
        smoother->setRampLengthSeconds (smootherRampSeconds);
        smoother->prepare (sampleRate, samplesPerBlock);
    }

    lfoSampleRate = (float) sampleRate;
    phase = (-1.0f - phaseIncrement) + phaseIncrement;
    if (phase >= 1.0f)
        phase -= 2.0f;
    // Derived from the phase just set, so the first difference in runLfo is zero instead of a
    // stale step multiplied by the large slopeScale.
    lastParabola = phase * std::abs (phase) - phase;

    control.resize ((size_t) samplesPerBlock, 0.0f);
    stages.prepare ((float) sampleRate);

    dry.prepare (sampleRate, samplesPerBlock);
    wet.prepare (sampleRate, samplesPerBlock);

    ports.prepare (samplesPerBlock);
}

void Phaser4::runLfo (float* destination, int numSamples) noexcept
{
    lastRate = rateParam->getCurrentValue();
    // One cycle spans 2 in phase, from -1 to 1. At 1 Hz and 48 kHz the step is 1 / 24000 and
    // slopeScale is its inverse, 24000.
    phaseIncrement = 2.0f * lastRate / lfoSampleRate;
    slopeScale = lastRate > 0.0f ? lfoSampleRate / (2.0f * lastRate) : 0.0f;

    for (int n = 0; n < numSamples; ++n)
    {
        // The parabola's slope is 2 |phase| - 1, so the scaled difference between neighbouring
        // samples is a triangle: about 1 near phase -1 and 1, and about -1 near 0.
        const auto parabola = phase * std::abs (phase) - phase;
        destination[n] = (parabola - lastParabola) * slopeScale;
        lastParabola = parabola;

        phase += phaseIncrement;
        // Subtracting the full span keeps the fraction past the end, so the wrap does not disturb
        // the frequency.
        if (phase >= 1.0f)
            phase -= 2.0f;
    }

    // Shapes in place, after the loop, so lastParabola keeps tracking the unshaped curve.
    shapingTable.process (destination, destination, numSamples);
}

void Phaser4::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    if ((size_t) numSamples > control.size())
        control.resize ((size_t) numSamples); // only for a block longer than prepared, which the graph never sends

    // Done ahead of the input check below, so the ramps keep running while no audio is connected.
    for (auto* smoother : { &depth, &feedback, &dry, &wet })
        smoother->process (numSamples);

    ports.fillModulation (*this, numSamples, [this] (float* destination, int n) { runLfo (destination, n); });

    // cv = 0.5 + d m
    auto* cv = control.data();
    juce::FloatVectorOperations::multiply (cv, depth.getBuffer(), ports.getModulation().getReadPointer (0), numSamples);
    juce::FloatVectorOperations::add (cv, 0.5f, numSamples);
    juce::FloatVectorOperations::max (cv, cv, minimumControl, numSamples);

    // Assigned before the early return, so the modulation output works without an audio input. It
    // carries the signal before depth is applied.
    outputBufferSlot (1) = &ports.getModulation();

    if (! ferrox::modulation::ModulationPorts::hasAudioInput (*this))
    {
        outputBufferSlot (0) = &ports.silentAudioOutput (numSamples);
        return;
    }

    const auto& input = getInputBuffer (ferrox::modulation::ModulationPorts::audioPort);
    const auto numInputChannels = input.getNumChannels();
    const auto stereo = stereoParam->get();
    // Stereo mode makes two channels even from a mono input; both then read input channel 0 and
    // differ in their sweep alone.
    const auto numOutputChannels = stereo ? 2 : juce::jmin (2, numInputChannels);

    auto& output = ports.getAudioOutput();
    ports.sizeForBlock (output, numOutputChannels, numSamples);
    const auto fbStage = juce::jlimit (0, 2, fbStageParam->getIndex());

    for (int ch = 0; ch < numOutputChannels; ++ch)
    {
        if (stereo && ch == 1)
        {
            // The right side sweeps against the left.
            juce::FloatVectorOperations::negate (cv, cv, numSamples);
            // Together with the negation this gives 1 - cv, turning 0.95 into 0.05. Overwriting
            // the shared control is possible because the left channel is already finished.
            juce::FloatVectorOperations::add (cv, 1.0f, numSamples);
            // The floor is needed again after the mirroring: a cable that drives the left control
            // to 1.7 would give -0.7 here.
            juce::FloatVectorOperations::max (cv, cv, minimumControl, numSamples);
        }

        const auto* x = input.getReadPointer (ch % numInputChannels);
        auto* y = output.getWritePointer (ch);
        processChannel (ch, x, y, numSamples, fbStage);

        juce::FloatVectorOperations::multiply (y, wet.getBuffer(), numSamples);
        // Reads the input after processChannel has written the output, so x and y have to be
        // separate buffers.
        juce::FloatVectorOperations::addWithMultiply (y, x, dry.getBuffer(), numSamples);
    }

    outputBufferSlot (0) = &output;
}

void Phaser4::processChannel (int channel, const float* input, float* output, int numSamples, int fbStage) noexcept
{
    auto& sections = stages.channels[(size_t) channel];
    // The control scales this time constant, so a smaller control means a higher corner. With the
    // default parts RC is 1.128 ms, about 141 Hz; a control of 0.5 puts the corner near 282 Hz.
    const auto kRC = (double) stages.K * stages.R * stages.C;
    const auto* cv = control.data();
    const auto* g = feedback.getBuffer();

    // One pair runs per block and the others hold their state. In each case the second group alone
    // receives the feedback gain, and the two groups together always make four stages.
    switch (fbStage)
    {
        case 0:
            runSection (sections.first0, input, output, cv, kRC, nullptr, numSamples);
            runSection (sections.second0, output, output, cv, kRC, g, numSamples);
            break;
        case 1:
            runSection (sections.first1, input, output, cv, kRC, nullptr, numSamples);
            runSection (sections.second1, output, output, cv, kRC, g, numSamples);
            break;
        default:
            runSection (sections.first2, input, output, cv, kRC, nullptr, numSamples);
            runSection (sections.second2, output, output, cv, kRC, g, numSamples);
            break;
    }
}

void Phaser4::processAudioBypassed (juce::AudioBuffer<float>& buffer)
{
    // The LFO phase, smoothers and filter states are not advanced here, so processing resumes from
    // where they stood.
    ports.processBypassed (*this, buffer.getNumSamples());
    outputBufferSlot (0) = &ports.getAudioOutput();
    outputBufferSlot (1) = &ports.getModulation();
}

FERROX_PROCESSOR_FACTORY (Phaser4);
