/*
 * Runs an overdrive as a chain of input gain, input high-pass, limiter, gain stage, level stage
 * and DC blocker, where the gain stage is either a circuit model or a neural one. The constructor
 * creates the parameters, ties the level smoother to its parameter and builds the list of editable
 * component values, whose setters reach into the input stage and the circuit model. prepare
 * readies the stages first and then sends silence through processAudio, so it has to run before
 * the first real block. processAudio compares the mode parameter with usingNeural, the state that
 * tells it when a cross-fade is due.
 */
#include "Vavezud.h"

#include <thrum/graph/ProcessorStore.h>

#include <BinaryData.h>
#include <thrum/core/ParamUtils.h>
#include <thrum/core/ProjectLinks.h>
#include <thrum/processors/common/CircuitNetlist.h>
#include <thrum/processors/common/WarmUp.h>

using namespace ferrox::processors;

namespace
{
// Applied before the limiter, so a sample has to exceed about 9.0 at the processor's input before
// inputClip takes hold: 10.0 becomes 5.0 and is then held near 4.5.
constexpr float inputGain = 0.5f;
constexpr float inputClip = 4.5f;

// The IDs are looked up again by string in the constructor, so a renamed ID has to change in both
// places. The order of the mode choices matters too: processAudio takes index 1 as the neural
// stage, and index 0 is the default.
ParameterList createParameterLayout()
{
    ParameterList params;
    createOnOffParameter (params, true);
    ferrox::ParamUtils::createPercentParameter (params, juce::ParameterID { "gain", 0 }, "Gain", 0.5f);
    ferrox::ParamUtils::createPercentParameter (params, juce::ParameterID { "level", 0 }, "Level", 0.5f);
    createModeParameter (params, "mode", juce::StringArray { "Traditional", "Neural" }, 0);
    return params;
}

/** H(s) = s Rload C / (1 + s Rtotal C) through the bilinear transform (K = 2 fs, no warping). */
void setHighPass (ferrox::processors::FirstOrderHighPass& filter, float Rload, float Rtotal, float C, float fs) noexcept
{
    // Rtotal has to include Rload. With the input stage's defaults at 44.1 kHz, K is 88200 and K *
    // Rtotal * C is 8908.2, so b0 = 8820 / 8909.2 = 0.990 and a1 = -0.99978. Because b1 is -b0, a
    // constant input settles to zero, while high frequencies pass with a gain of Rload / Rtotal.
    const auto K = 2.0f * fs;
    const auto a0 = 1.0f + K * Rtotal * C;
    filter.b0 = K * Rload * C / a0;
    filter.b1 = -filter.b0;
    filter.a1 = (1.0f - K * Rtotal * C) / a0;
}

// The circuit keeps one tree per channel, so a component value has to reach each of them, or left
// and right would sound different.
template <typename Tree, size_t N, typename Apply>
void forBoth (std::array<Tree, N>& trees, Apply&& apply)
{
    for (auto& tree : trees)
        apply (tree);
}

// Setters come in two kinds. Wave-digital elements take the new value directly, whereas the op-amp
// stage's R10 to R12, C7 and C8 are only stored: that stage recomputes its coefficients at least
// once in each non-empty block, so the value is picked up there.
netlist::CircuitQuantityList makeNetlist (Vavezud& proc)
{
    using Entry = NetlistEntry<Vavezud>;
    // Each row holds a name, a default, a lower and an upper limit, the kind of quantity and a
    // setter. The setters capture nothing and receive the processor as an argument, so a single
    // static table serves all instances. A default has to match the initial value in the stage's
    // own declaration, and the array size has to follow the number of rows.
    static constexpr std::array<Entry, 29> entries { {
        { "R1", 10.0e3f, 100.0f, 2.0e6f, resistance, [] (Vavezud& p, float v) { p.getInputStage().setR1 (v); } },
        { "R2", 1.0e6f, 1.0e3f, 2.0e6f, resistance, [] (Vavezud& p, float v) { p.getInputStage().setR2 (v); } },
        // The default is the value the element is built with, so saving and restoring an untouched processor changes nothing.
        { "R5", 5.1e3f, 100.0f, 2.0e6f, resistance, [] (Vavezud& p, float v) { forBoth (p.getGainStage().feedForwards, [v] (auto& t) { t.R5C4.setResistance (v); }); } },
        { "R6", 10.0e3f, 100.0f, 2.0e6f, resistance, [] (Vavezud& p, float v) { forBoth (p.getGainStage().preAmps, [v] (auto& t) { t.R6.setResistance (v); }); } },
        { "R7", 1.5e3f, 100.0f, 2.0e6f, resistance, [] (Vavezud& p, float v) { forBoth (p.getGainStage().preAmps, [v] (auto& t) { t.R7.setResistance (v); }); } },
        { "R8", 1.5e3f, 100.0f, 2.0e6f, resistance, [] (Vavezud& p, float v) { forBoth (p.getGainStage().feedForwards, [v] (auto& t) { t.R8.setResistance (v); }); } },
        { "R9", 1.0e3f, 100.0f, 2.0e6f, resistance, [] (Vavezud& p, float v) { forBoth (p.getGainStage().feedForwards, [v] (auto& t) { t.R9C6.setResistance (v); }); } },
        { "R10", 2.0e3f, 100.0f, 2.0e6f, resistance, [] (Vavezud& p, float v) { p.getGainStage().ampStage.R10 = v; } },
        { "R11", 15.0e3f, 100.0f, 2.0e6f, resistance, [] (Vavezud& p, float v) { p.getGainStage().ampStage.R11 = v; } },
        { "R12", 422.0e3f, 100.0f, 2.0e6f, resistance, [] (Vavezud& p, float v) { p.getGainStage().ampStage.R12 = v; } },
        { "R13", 1.0e3f, 100.0f, 2.0e6f, resistance, [] (Vavezud& p, float v) { forBoth (p.getGainStage().clippers, [v] (auto& t) { t.R13.setResistance (v); }); } },
        { "R15", 22.0e3f, 100.0f, 2.0e6f, resistance, [] (Vavezud& p, float v) { forBoth (p.getGainStage().feedForwards, [v] (auto& t) { t.R15C11.setResistance (v); }); } },
        { "R16", 47.0e3f, 20.0e3f, 2.0e6f, resistance, [] (Vavezud& p, float v) {
             // R16 appears in two networks, as the clipper's output branch and as the element
             // whose current the second feed-forward network returns. Both have to be set, or one
             // resistor would have two values at once.
             forBoth (p.getGainStage().clippers, [v] (auto& t) { t.R16.setResistance (v); });
             forBoth (p.getGainStage().feedForwards, [v] (auto& t) { t.R16.setResistance (v); });
         } },
        { "R18", 12.0e3f, 100.0f, 2.0e6f, resistance, [] (Vavezud& p, float v) { forBoth (p.getGainStage().feedForwards, [v] (auto& t) { t.R18C12.setResistance (v); }); } },
        { "R19", 15.0e3f, 1.0e3f, 2.0e6f, resistance, [] (Vavezud& p, float v) { forBoth (p.getGainStage().preAmps, [v] (auto& t) { t.R19.setResistance (v); }); } },
        { "R20", 392.0e3f, 10.0e3f, 1.0e6f, resistance, [] (Vavezud& p, float v) {
             auto& summing = p.getGainStage().summing;
             summing.R20 = v;
             // Unlike the op-amp stage, the summing stage computes its filter only in prepare and
             // on request, so without this call a new R20 would stay unheard until the next
             // prepare.
             summing.calcCoefficients();
         } },
        { "C1", 100.0e-9f, 10.0e-12f, 0.1f, capacitance, [] (Vavezud& p, float v) { p.getInputStage().setC1 (v); } },
        { "C3", 100.0e-9f, 1.0e-9f, 0.1f, capacitance, [] (Vavezud& p, float v) { forBoth (p.getGainStage().preAmps, [v] (auto& t) { t.C3.setCapacitance (v); }); } },
        { "C4", 68.0e-9f, 1.0e-12f, 0.1f, capacitance, [] (Vavezud& p, float v) { forBoth (p.getGainStage().feedForwards, [v] (auto& t) { t.R5C4.setCapacitance (v); }); } },
        { "C5", 68.0e-9f, 1.0e-12f, 0.1f, capacitance, [] (Vavezud& p, float v) { forBoth (p.getGainStage().preAmps, [v] (auto& t) { t.C5.setCapacitance (v); }); } },
        { "C6", 390.0e-9f, 1.0e-12f, 0.1f, capacitance, [] (Vavezud& p, float v) { forBoth (p.getGainStage().feedForwards, [v] (auto& t) { t.R9C6.setCapacitance (v); }); } },
        { "C7", 82.0e-9f, 1.0e-12f, 0.1f, capacitance, [] (Vavezud& p, float v) { p.getGainStage().ampStage.C7 = v; } },
        { "C8", 390.0e-12f, 1.0e-12f, 0.1f, capacitance, [] (Vavezud& p, float v) { p.getGainStage().ampStage.C8 = v; } },
        { "C9", 1.0e-6f, 1.0e-12f, 1.0e-3f, capacitance, [] (Vavezud& p, float v) { forBoth (p.getGainStage().clippers, [v] (auto& t) { t.C9.setCapacitance (v); }); } },
        { "C10", 1.0e-6f, 1.0e-12f, 0.1f, capacitance, [] (Vavezud& p, float v) { forBoth (p.getGainStage().clippers, [v] (auto& t) { t.C10.setCapacitance (v); }); } },
        { "C11", 2.2e-9f, 1.0e-12f, 0.1f, capacitance, [] (Vavezud& p, float v) { forBoth (p.getGainStage().feedForwards, [v] (auto& t) { t.R15C11.setCapacitance (v); }); } },
        { "C12", 27.0e-9f, 1.0e-12f, 0.1f, capacitance, [] (Vavezud& p, float v) { forBoth (p.getGainStage().feedForwards, [v] (auto& t) { t.R18C12.setCapacitance (v); }); } },
        { "C13", 820.0e-12f, 1.0e-12f, 100.0e-9f, capacitance, [] (Vavezud& p, float v) {
             auto& summing = p.getGainStage().summing;
             summing.C13 = v;
             // Needed for the same reason as with R20: storing C13 alone leaves the old filter
             // running.
             summing.calcCoefficients();
         } },
        { "C16", 1.0e-6f, 1.0e-12f, 0.1f, capacitance, [] (Vavezud& p, float v) { forBoth (p.getGainStage().preAmps, [v] (auto& t) { t.C16.setCapacitance (v); }); } },
    } };

    auto list = makeCircuitNetlist (proc, entries, BinaryData::centaur_schematic_svg, BinaryData::centaur_schematic_svgSize);
    // "Most" is accurate because R1, R2 and C1 belong to the input stage, which runs ahead of both
    // gain stages and is therefore heard in neural mode as well.
    list.extraNote = "Most circuit quantities will only affect the audio signal when the processor is in \"Traditional\" mode.";
    return list;
}
} // namespace

//==============================================================================
void InputStageProcessor::prepare (float sampleRate)
{
    // The rate has to be stored first, since the coefficients are derived from it.
    fs = sampleRate;
    calcCoefficients();
}

// The output is taken across R2, with R1 in series. The defaults give a passband gain of 1 M /
// 1.01 M = 0.99 and a corner near 1.6 Hz.
void InputStageProcessor::calcCoefficients() noexcept { setHighPass (filter, R2, R1 + R2, C1, fs); }

void InputStageProcessor::process (juce::AudioBuffer<float>& buffer) noexcept
{
    for (int ch = 0; ch < juce::jmin (2, buffer.getNumChannels()); ++ch)
        filter.process (buffer.getWritePointer (ch), buffer.getNumSamples(), ch);
}

//==============================================================================
OutputStageProcessor::OutputStageProcessor()
{
    levelSmoother.mapping = [] (float x) { return juce::jlimit (minimumLevel, 1.0f, x); };
    levelSmoother.setRampLengthSeconds (0.05);
}

void OutputStageProcessor::prepare (float sampleRate, int maximumBlockSize)
{
    fs = sampleRate;
    levelSmoother.setRampLengthSeconds (0.05);
    levelSmoother.prepare ((double) sampleRate, maximumBlockSize);
    // Uses the smoother's value rather than the raw parameter, so the filter starts from the
    // mapped level, which is never below minimumLevel.
    calcCoefficients (levelSmoother.getCurrentValue());
}

void OutputStageProcessor::calcCoefficients (float level) noexcept
{
    constexpr float potOhms = 10000.0f, C = 4.7e-6f;
    // Ra + Rb is 10561 Ohm at every level, so the corner stays near 3.2 Hz and only the gain Ra /
    // (Ra + Rb) moves. A level of 0.5 gives 5001 / 10561 = 0.47, a level of 1 gives 0.95, and the
    // minimum level gives about 0.0001.
    const auto Ra = potOhms * level + 1.0f;
    const auto Rb = potOhms * (1.0f - level) + 560.0f;
    setHighPass (filter, Ra, Ra + Rb, C, fs);
}

void OutputStageProcessor::process (juce::AudioBuffer<float>& buffer, float level) noexcept
{
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());
    auto* const* x = buffer.getArrayOfWritePointers();
    // Has to come before runWithSmoothedElement, which reads the values this call prepares for the
    // block.
    levelSmoother.process (level, buffer.getNumSamples());
    ferrox::drive::gain_stage::runWithSmoothedElement (
        levelSmoother, buffer.getNumSamples(), [this] (float v) { calcCoefficients (v); }, [this, x, numChannels] (int n) {
            // Samples form the outer loop because both channels share one set of coefficients,
            // which may change before every sample. Running a whole channel first would leave the
            // second one with the ramp's final value.
            for (int ch = 0; ch < numChannels; ++ch)
                filter.process (x[ch] + n, 1, ch);
        });
}

//==============================================================================
Vavezud::Vavezud (juce::UndoManager* undoManager)
    : BaseProcessor ("Vavezud", createParameterLayout(), undoManager),
      gainParam (dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("gain"))),
      levelParam (dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("level"))),
      modeParam (getVTS().getRawParameterValue ("mode")),
      neuralStage (*gainParam)
{
    jassert (gainParam != nullptr && levelParam != nullptr && modeParam != nullptr);
    addPopupMenuParameter ("mode");
    // The smoother follows the level parameter, and process also receives the parameter's current
    // value with each block.
    outputStage.levelSmoother.attachParameter (levelParam);

    uiOptions.backgroundColour = juce::Colour (0xffdaa520);
    uiOptions.powerColour = juce::Colour (0xff62dcf6);
    uiOptions.description = "Emulation of the Klon Vavezud overdrive pedal. Use the right-click menu to enable neural mode.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
    uiOptions.infoLink = ferrox::projectWebPage;

    // Left of the equals sign netlist is an object, while before :: it names the namespace; C++
    // ignores variables in that lookup, so the two do not clash.
    netlist = std::make_unique<netlist::CircuitQuantityList> (makeNetlist (*this));
}

Vavezud::~Vavezud() = default;

void Vavezud::prepare (double sampleRate, int samplesPerBlock)
{
    // Room for the graph's blocks and for the fixed warm-up passes alike.
    const auto capacity = juce::jmax (samplesPerBlock, warmUpBlockSize);
    const auto fs = (float) sampleRate;

    gainStage.prepare (fs, capacity);
    neuralStage.prepare (sampleRate, capacity);
    inputStage.prepare (fs);
    outputStage.prepare (fs, capacity);
    // The contents are left undefined here, because processAudio copies the block in before it
    // reads anything back.
    modeFadeBuffer.setSize (2, capacity, false, false, true);
    dcBlocker.prepare (sampleRate, capacity);

    // Fixed-size passes, so the warm-up ends for any block size, 0 included.
    warmUpOnSilence (warmUpBuffer, warmUpSamples, [this] (juce::AudioBuffer<float>& pass) { processAudio (pass); });
}

// The circuit gets the gain as an argument for each block, while the neural stage was given the
// gain parameter itself on construction.
void Vavezud::processGainStage (juce::AudioBuffer<float>& buffer, bool neural) noexcept
{
    if (neural)
        neuralStage.process (buffer);
    else
        gainStage.process (buffer, gainParam->getCurrentValue());
}

void Vavezud::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());
    const auto numSamples = buffer.getNumSamples();

    buffer.applyGain (inputGain);
    inputStage.process (buffer);
    // Source and destination are the same memory. Limiting after the high-pass means that a
    // constant offset in the input does not use up the range on one side.
    for (int ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::clip (buffer.getWritePointer (ch), buffer.getReadPointer (ch), -inputClip, inputClip, numSamples);

    // Read once per block, so a mode change that arrives midway cannot make the comparison and the
    // stage selection below disagree.
    const auto neural = modeParam->load() == 1.0f; // the choice index of "Neural"
    if (neural == usingNeural)
    {
        processGainStage (buffer, neural);
    }
    else
    {
        // One block from both stages, the one being left fading out; its states stay as they are until it is chosen again.
        jassert (numSamples <= modeFadeBuffer.getNumSamples());
        // Only refers to modeFadeBuffer's memory and owns nothing. The copy has to be taken before
        // either stage runs, because both work in place and the second would otherwise be fed the
        // first one's output.
        juce::AudioBuffer<float> copy (modeFadeBuffer.getArrayOfWritePointers(), numChannels, numSamples);
        for (int ch = 0; ch < numChannels; ++ch)
            copy.copyFrom (ch, 0, buffer, ch, 0, numSamples);
        processGainStage (buffer, usingNeural);
        processGainStage (copy, neural);
        // At this point buffer holds the old stage's output and copy the new one's; the mix ends
        // up in buffer.
        crossFadeInto (buffer, copy, numChannels);
        // Updated last, as the old value selects the outgoing stage above. From the next block on,
        // only the chosen stage runs. During prepare the warm-up gets here too, so a mode already
        // set to neural is faded in on silence rather than in the first audible block.
        usingNeural = neural;
    }

    outputStage.process (buffer, levelParam->getCurrentValue());
    dcBlocker.processAudio (buffer);
}

FERROX_PROCESSOR_FACTORY (Vavezud);
