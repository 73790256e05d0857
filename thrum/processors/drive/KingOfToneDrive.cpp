/*
 * Runs a two-stage overdrive model on up to two channels: an input high-pass and a drive filter,
 * then a boost filter or diode circuit, a clipper in two of the three modes, a mode gain and a DC
 * blocker. Playback, the settling run in prepare and the slices after a mode change share
 * processModel, so playback continues from the state that the silence left behind. Circuit edits
 * arrive through callbacks that change the component values or the circuit elements directly.
 * prepare must run before the first block, since it designs the filters and hands over the scratch
 * buffer that later slices reuse.
 */
#include "KingOfToneDrive.h"

#include <thrum/graph/ProcessorStore.h>

#include <BinaryData.h>
#include <thrum/core/ParamUtils.h>

#include <thrum/processors/common/CircuitNetlist.h>

using namespace ferrox::processors;

namespace
{
using namespace ferrox::drive;

// The constructor looks up "drive" and "mode" by these IDs, and processChannel gives meaning to
// the position of each mode name, so names, branches and modeGains must stay in the same order.
ParameterList createParameterLayout()
{
    ParameterList params;
    createOnOffParameter (params, true);
    ferrox::ParamUtils::createPercentParameter (params, juce::ParameterID { "drive", 0 }, "Drive", 0.5f);
    params.push_back (makeModeParameter (juce::StringArray { "Boost", "Overdrive", "Both" }, 1));
    return params;
}
} // namespace

KingOfToneDrive::KingOfToneDrive (juce::UndoManager* undoManager)
    : BaseProcessor ("Tone King", createParameterLayout(), undoManager)
{
    // The cast gives null if the parameter is absent or of another type; the assertion catches
    // that in debug builds, before the audio code dereferences either pointer.
    driveParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("drive"));
    modeParam = getVTS().getRawParameterValue ("mode");
    jassert (driveParam != nullptr && modeParam != nullptr);

    uiOptions.backgroundColour = juce::Colour (0xFFAA659B);
    uiOptions.powerColour = juce::Colour (0xFFEBD05B);
    uiOptions.description = "Virtual analog emulation of the drive stages from the Analogman \"King of Tone\" pedal.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };

    netlist = std::make_unique<netlist::CircuitQuantityList> (makeNetlist());
}

// Builds the list of editable parts, each with a callback holding this processor's address. The
// class cannot be copied, so a callback cannot end up acting on a copy's original.
netlist::CircuitQuantityList KingOfToneDrive::makeNetlist()
{
    using Setter = void (*) (KingOfToneDrive&, float);
    struct Entry
    {
        const char* name;
        float defaultValue, minValue, maxValue;
        netlist::CircuitQuantity::Type type;
        // A plain function pointer: the lambdas capture nothing and receive the processor as an
        // argument, which lets one static table serve every instance.
        Setter apply;
    };

    // How far a setter reaches depends on where its part is used. R6, R7, R8, C4, C5 and C6 are
    // only stored, because processChannel redesigns the drive filter from the components in every
    // block. R4 and C3 must redesign the input filter at once. R9, R10 and C7 sit in both the
    // boost filter and the overdrive circuit, so both are updated or the modes would disagree. R11
    // and R12 exist only as circuit elements. The defaults repeat the initial values of the
    // components and circuits, and must change with them.
    static const std::array<Entry, 13> entries { {
        { "R4", 1000000.0f, 1000.0f, 2000000.0f, resistance, [] (KingOfToneDrive& p, float v) { p.components.R4 = v; for (auto& s : p.inputSections) designInputSection (s, p.components, p.fs); } },
        { "R6", 10000.0f, 100.0f, 2000000.0f, resistance, [] (KingOfToneDrive& p, float v) { p.components.R6 = v; } },
        { "R7", 33000.0f, 100.0f, 2000000.0f, resistance, [] (KingOfToneDrive& p, float v) { p.components.R7 = v; } },
        { "R8", 27000.0f, 100.0f, 2000000.0f, resistance, [] (KingOfToneDrive& p, float v) { p.components.R8 = v; } },
        { "R9", 10000.0f, 100.0f, 25000.0f, resistance, [] (KingOfToneDrive& p, float v) {
             p.components.R9 = v;
             for (auto& s : p.boostSections) designBoostSection (s, p.components, p.fs);
             for (auto& c : p.overdrives) c.Vin.setResistance (v); } },
        { "R10", 220000.0f, 100.0f, 2000000.0f, resistance, [] (KingOfToneDrive& p, float v) {
             p.components.R10 = v;
             for (auto& s : p.boostSections) designBoostSection (s, p.components, p.fs);
             for (auto& c : p.overdrives) c.R10.setResistance (v); } },
        { "R11", 6800.0f, 100.0f, 2000000.0f, resistance, [] (KingOfToneDrive& p, float v) { for (auto& c : p.overdrives) c.R11.setResistance (v); } },
        { "R12", 1000.0f, 100.0f, 2000000.0f, resistance, [] (KingOfToneDrive& p, float v) { for (auto& c : p.clippers) c.Vs.setResistance (v); } },
        { "C3", 1e-8f, 1e-8f, 0.001f, capacitance, [] (KingOfToneDrive& p, float v) { p.components.C3 = v; for (auto& s : p.inputSections) designInputSection (s, p.components, p.fs); } },
        { "C4", 1e-10f, 1e-12f, 0.001f, capacitance, [] (KingOfToneDrive& p, float v) { p.components.C4 = v; } },
        { "C5", 1e-8f, 1e-12f, 0.001f, capacitance, [] (KingOfToneDrive& p, float v) { p.components.C5 = v; } },
        { "C6", 1e-8f, 1e-12f, 0.001f, capacitance, [] (KingOfToneDrive& p, float v) { p.components.C6 = v; } },
        { "C7", 1e-7f, 1e-9f, 0.001f, capacitance, [] (KingOfToneDrive& p, float v) {
             p.components.C7 = v;
             for (auto& s : p.boostSections) designBoostSection (s, p.components, p.fs);
             for (auto& c : p.overdrives) c.Vin.setCapacitance (v); } },
    } };

    netlist::CircuitQuantityList list;
    list.schematicSVG = BinaryData::king_of_tone_schematic_svg;
    list.schematicSVGSize = BinaryData::king_of_tone_schematic_svgSize;
    list.quantities.reserve (entries.size());
    for (const auto& entry : entries)
    {
        list.quantities.emplace_back (entry.defaultValue, entry.minValue, entry.maxValue, entry.type, entry.name,
                                      [this, apply = entry.apply] (const netlist::CircuitQuantity& quantity) {
                                          // Made safe first, whichever path stored the value (editor or saved state).
                                          apply (*this, quantity.sanitiseStoredValue (quantity.value.load()));
                                      });
    }
    return list;
}

// Resets and redesigns the linear sections at the new rate from the current component values, so
// earlier circuit edits survive. The smoothers start at the current drive, so playback does not
// open with a ramp.
void KingOfToneDrive::prepare (double sampleRate, int samplesPerBlock)
{
    fs = (float) sampleRate;
    const auto drive = driveParam->getCurrentValue();
    for (size_t k = 0; k < 2; ++k)
    {
        inputSections[k].reset();
        designInputSection (inputSections[k], components, fs);
        driveSections[k].reset();
        designDriveSection (driveSections[k], components, drive, fs);
        // The ramp is counted in samples, 25 ms long: 1200 at 48 kHz.
        driveSmooth[k].reset ((int) (0.025 * sampleRate));
        driveSmooth[k].setCurrentAndTargetValue (drive);
        overdrives[k].prepare (fs);
        boostSections[k].reset();
        designBoostSection (boostSections[k], components, fs);
    }

    // Sized for the larger of the host's block and a warm-up pass, since both go through it.
    dcBlocker.prepare (sampleRate, juce::jmax (samplesPerBlock, warmUpBlockSize));
    // Must be read before the warm-up, because processModel takes its mode from lastMode. It also
    // keeps the first callback from seeing a mode change that never happened.
    lastMode = (int) modeParam->load();

    // Outside the audio callback the whole settling time runs at once, in fixed-size passes.
    spreadWarmUp.cancel();
    // Last, because it runs the complete model prepared above.
    warmUpOnSilence (warmUpBuffer, samplesForSettling (settlingSeconds, sampleRate), [this] (juce::AudioBuffer<float>& pass) { processModel (pass); });
}

void KingOfToneDrive::processAudio (juce::AudioBuffer<float>& buffer)
{
    // Both channels' circuits settle in every warm-up, and a channel that is
    // not played keeps its state, so a change of channel count needs none.
    const auto mode = (int) modeParam->load();
    // Another change during a warm-up starts the settling again for the newest mode.
    if (mode != lastMode)
    {
        lastMode = mode;
        spreadWarmUp.start (samplesForSettling (settlingSeconds, fs));
    }

    if (spreadWarmUp.isPending())
    {
        // A share in proportion to the callback: the mute lasts the same host time at every rate.
        const auto stillPending = spreadWarmUp.runSliceFor (buffer.getNumSamples(), [this] (int numSamples) {
            // processModel works in place, so the buffer still holds the previous pass's output
            // and must be silenced again. The pass is a view of its two channels without storage
            // of its own, and both channels settle even when the host plays mono.
            warmUpBuffer.clear();
            juce::AudioBuffer<float> pass (warmUpBuffer.getArrayOfWritePointers(), 2, numSamples);
            processModel (pass);
        });
        // While settling remains, the callback is muted. The slice that completes it falls
        // through, so this same buffer is already played through the settled model.
        if (stillPending)
        {
            buffer.clear();
            return;
        }
    }

    processModel (buffer);
}

// Processes in place with lastMode, not the live parameter, so one pass cannot mix two modes. The
// clamp keeps the index inside the three modeGains. Channels beyond the second get the input gain
// but skip the circuit model.
void KingOfToneDrive::processModel (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    const auto mode = juce::jlimit (0, 2, lastMode);

    buffer.applyGain (0.2f);
    for (int ch = 0; ch < juce::jmin (2, buffer.getNumChannels()); ++ch)
        processChannel (buffer.getWritePointer (ch), numSamples, ch, mode);

    dcBlocker.processAudio (buffer);
}

void KingOfToneDrive::processChannel (float* x, int numSamples, int channel, int mode)
{
    const auto k = (size_t) channel;
    inputSections[k].process (x, numSamples);

    auto& smoother = driveSmooth[k];
    auto& driveSection = driveSections[k];
    // Each channel owns a smoother and advances it itself; a shared one would give the second
    // channel a later part of the ramp.
    smoother.setTargetValue (driveParam->getCurrentValue());
    if (! smoother.isSmoothing())
    {
        // With the drive at rest one design per block is enough, and it also picks up edited
        // drive-stage components. At drive 0.5 the resistance is 10000 + 100000 * 0.5^1.5, about
        // 45.4 kOhm.
        designDriveSection (driveSection, components, smoother.getCurrentValue(), fs);
        driveSection.process (x, numSamples);
    }
    else
    {
        for (int n = 0; n < numSamples; ++n)
        {
            // While the drive moves, the coefficients follow it sample by sample. The redesign
            // leaves the filter state alone, so the signal continues through the change.
            designDriveSection (driveSection, components, smoother.getNextValue(), fs);
            x[n] = driveSection.processSample (x[n]);
        }
    }

    if (mode == 0)
    {
        // The boost output is scaled by about -30 dB and lifted to the 4.5 V bias that the
        // overdrive circuit also uses, so the limiter below sees either source around the same
        // centre. A boost output of 20 becomes about 5.13.
        boostSections[k].process (x, numSamples);
        for (int n = 0; n < numSamples; ++n)
            x[n] = 0.031622775f * x[n] + 4.5f;
    }
    else
    {
        overdrives[k].processBlock (x, numSamples);
    }

    // "Overdrive" skips the limiter and clipper; "Boost" and "Both" share them.
    if (mode != 1)
    {
        // Allows 1.5 V either side of the bias. In "Boost" that is reached at about 47.4 before
        // scaling: 60 would give 6.4 and is held at 6.
        for (int n = 0; n < numSamples; ++n)
            x[n] = juce::jlimit (3.0f, 6.0f, x[n]);
        clippers[k].processBlock (x, numSamples);
    }

    // The gains are about 45, -12 and 27 dB. The bias is scaled along with the signal, and the DC
    // blocker after this removes it.
    juce::FloatVectorOperations::multiply (x, modeGains[(size_t) mode], numSamples);
}

FERROX_PROCESSOR_FACTORY (KingOfToneDrive);
