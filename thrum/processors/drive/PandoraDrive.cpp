/*
 * Runs a stereo or mono signal through an opto-controlled clipping circuit and a low cut, as a
 * node with audio and level ports. In processAudio the input is copied into workBuffer and gained,
 * levelBuffer is filled from the optical cell or from a cable, the smoothers advance, and then the
 * circuits and the low cut rewrite workBuffer in place. That order matters, because the circuits
 * read both the level and the smoothed drive of the same block. The two member buffers are
 * themselves the outputs. At its end prepare runs processAudio on silence, with warmingUp set, so
 * the states have settled before real audio comes.
 */
#include "PandoraDrive.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/core/ProjectLinks.h>
#include <thrum/processors/common/CircuitNetlist.h>
#include <thrum/processors/common/OptoLNF.h>
#include <thrum/processors/common/ParameterLookup.h>
#include <thrum/processors/common/PortBuffers.h>
#include <thrum/processors/common/WarmUp.h>

#include "CircuitSettling.h"

#include <BinaryData.h>

#include <cmath>
#include <utility>

namespace
{
using ferrox::processors::findParameter;

const juce::String gainTag = "gain";
const juce::String speedTag = "speed";
const juce::String driveTag = "drive";
const juce::String lowCutTag = "low_cut";
const juce::String forbiddenTag = "forbidden";

// The ramp time of gain, drive and low cut, and also the shortest warm-up, so that a ramp can
// finish within it.
constexpr double smoothingSeconds = 0.05;

ParameterList createParameterLayout()
{
    using namespace ferrox::ParamUtils;
    ParameterList params;
    createOnOffParameter (params, true);
    // As in the range booster, a centre of -1000 dB keeps the knob linear in dB.
    createGainDBParameter (params, { gainTag, 0 }, "Gain", -20.0f, 20.0f, 0.0f, -1000.0f);
    createPercentParameter (params, { speedTag, 0 }, "Speed", 0.5f);
    createPercentParameter (params, { driveTag, 0 }, "Drive", 0.75f);
    createFreqParameter (params, { lowCutTag, 0 }, "Low Cut", 10.0f, 500.0f, 150.0f, 144.0f);
    createBoolParameter (params, forbiddenTag, "Forbidden Mode", false);
    return params;
}

/** Sizes a buffer that only grows, keeping nothing of its contents. */
void sizeBuffer (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples)
{
    // The last argument keeps the present allocation when it is large enough, so blocks no longer
    // than the size set in prepare do not allocate here. The samples are unspecified afterwards,
    // so a caller has to write them before they are read.
    buffer.setSize (numChannels, numSamples, false, false, true);
}

/** On from a stored value of 0.5 up. */
bool isForbidden (const ferrox::BoolParameter& param) noexcept
{
    return param.get();
}

using ferrox::drive::PandoraCircuit;
using ferrox::processors::NetlistEntry;

// Ties the circuit values to both channels' circuits. The first number of each entry equals the
// member's initial value in PandoraCircuit, so the list and a new circuit agree. The setters
// recompute the derived terms but leave the capacitor states, so an edit during playing does not
// discharge anything. A value set before prepare still counts, since prepare derives the terms
// again from the component values.
netlist::CircuitQuantityList makeNetlist (std::array<PandoraCircuit, 2>& circuits)
{
    using ferrox::processors::capacitance;
    using ferrox::processors::resistance;

    // R5 is read per sample; every other value enters the derived terms.
    static constexpr std::array<NetlistEntry<PandoraCircuit>, 10> entries { {
        { "R4", 43000.0f, 100.0f, 2000000.0f, resistance, [] (PandoraCircuit& c, float v) { c.R4 = v; c.updateDerivedTerms(); } },
        { "R5", 240.0f, 10.0f, 5000.0f, resistance, [] (PandoraCircuit& c, float v) { c.R5 = v; c.updateDerivedTerms(); } },
        { "R6", 47.0f, 10.0f, 100000.0f, resistance, [] (PandoraCircuit& c, float v) { c.R6 = v; c.updateDerivedTerms(); } },
        { "R7", 560.0f, 10.0f, 100000.0f, resistance, [] (PandoraCircuit& c, float v) { c.R7 = v; c.updateDerivedTerms(); } },
        { "R8", 1100.0f, 100.0f, 1000000.0f, resistance, [] (PandoraCircuit& c, float v) { c.R8 = v; c.updateDerivedTerms(); } },
        { "C5", 1e-9f, 1e-10f, 0.001f, capacitance, [] (PandoraCircuit& c, float v) { c.C5 = v; c.updateDerivedTerms(); } },
        { "C6", 1e-10f, 1e-12f, 0.001f, capacitance, [] (PandoraCircuit& c, float v) { c.C6 = v; c.updateDerivedTerms(); } },
        { "C8", 4.7e-6f, 1e-11f, 0.001f, capacitance, [] (PandoraCircuit& c, float v) { c.C8 = v; c.updateDerivedTerms(); } },
        { "C9", 2.2e-6f, 2e-7f, 0.001f, capacitance, [] (PandoraCircuit& c, float v) { c.C9 = v; c.updateDerivedTerms(); } },
        { "C10", 4.7e-6f, 1e-7f, 0.001f, capacitance, [] (PandoraCircuit& c, float v) { c.C10 = v; c.updateDerivedTerms(); } },
    } };
    return ferrox::processors::makeCircuitNetlist (circuits, entries, BinaryData::expandora_schematic_svg, BinaryData::expandora_schematic_svgSize);
}
} // namespace

// The order of the port lists has to match audioPort (0) and levelPort (1), which index the
// buffers and connections below.
Pandora_Drive::Pandora_Drive (juce::UndoManager* undoManager)
    : BaseProcessor ("Dedozid Ozore", createParameterLayout(), PortTypeList { PortType::Audio, PortType::Level },
                     PortTypeList { PortType::Audio, PortType::Level }, undoManager)
{
    auto& tree = getVTS();
    gainParam = findParameter<ferrox::FloatParameter> (tree, gainTag);
    speedParam = findParameter<ferrox::FloatParameter> (tree, speedTag);

    driveSmoother.setRampLengthSeconds (smoothingSeconds);
    // The smoother delivers ohms rather than knob position: the default 0.75 becomes 3000 ohms,
    // which runCircuits passes on as it is.
    driveSmoother.mapping = [] (float x) { return drivePotOhms * x; };
    driveSmoother.attachParameter (findParameter<ferrox::FloatParameter> (tree, driveTag));
    lowCutSmoother.setRampLengthSeconds (smoothingSeconds);
    lowCutSmoother.attachParameter (findParameter<ferrox::FloatParameter> (tree, lowCutTag));
    forbiddenParam = findParameter<ferrox::BoolParameter> (tree, forbiddenTag);

    // The atomic holds a linear gain, while the parameter is in decibels. It is written before the
    // smoother is prepared or reset, so the smoother starts from the gain then in force.
    gainStage.smoothing.attachParameter (&gainSnapValue);
    gainStage.smoothing.setRampLengthSeconds (smoothingSeconds);

    // A Level cable takes the cell's place, and with it the speed control's.
    disabledWhenConnected[levelPort] = juce::StringArray { speedTag };
    addPopupMenuParameter (forbiddenTag);

    uiOptions.backgroundColour = juce::Colour { 0xFF000000 };
    uiOptions.powerColour = juce::Colour { 0xFFFFD700 };
    uiOptions.image = OptoLNF::createBackgroundImage();
    uiOptions.description = "An opto-coupled clipping distortion inspired by the Bixonic Expandora.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
    uiOptions.infoLink = ferrox::projectWebPage;

    netlist = std::make_unique<netlist::CircuitQuantityList> (makeNetlist (circuits));
}

Pandora_Drive::~Pandora_Drive() = default;

juce::LookAndFeel* Pandora_Drive::getCustomLookAndFeel() const
{
    return OptoLNF::getShared();
}

bool Pandora_Drive::getCustomComponents (juce::OwnedArray<juce::Component>& components, ferrox::HostContextProvider& hostContextProvider)
{
    /** The drive knob, greyed while "Forbidden Mode" takes the drive pot out of the circuit. */
    class Drive_Control : public OptoSlider
    {
    public:
        Drive_Control (juce::AudioProcessorValueTreeState& vts, ferrox::HostContextProvider& provider)
            : OptoSlider (*findParameter<ferrox::FloatParameter> (vts, driveTag), provider),
              forbidden (*findParameter<ferrox::BoolParameter> (vts, forbiddenTag))
        {
            attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (vts, driveTag, *this);
            // The callback comes only on later changes of the parameter; visibilityChanged sets
            // the state the knob starts with.
            forbiddenAttachment = std::make_unique<juce::ParameterAttachment> (
                forbidden, [this] (float value) { setEnabled (value == 0.0f); }, vts.undoManager);

            provider.registerParameterComponent (*this, *findParameter<ferrox::FloatParameter> (vts, driveTag));

            // The board makes no knob for a parameter whose id followed by "__" names a custom component.
            setName (driveTag + "__");
        }

        // Both attachments call into this slider, so they are dropped while it is still whole,
        // before its base classes are destroyed.
        ~Drive_Control() override
        {
            forbiddenAttachment.reset();
            attachment.reset();
        }

        // Replaces the matching name given in the constructor with the visible label, and brings
        // the enabled state up to date.
        void visibilityChanged() override
        {
            // The board paints the name as the label.
            setName ("Drive");
            setEnabled (! isForbidden (forbidden));
        }

    private:
        ferrox::BoolParameter& forbidden;
        std::unique_ptr<juce::ParameterAttachment> forbiddenAttachment;
    };

    components.add (std::make_unique<Drive_Control> (getVTS(), hostContextProvider));
    return false;
}

float Pandora_Drive::shapeLevel (float u) noexcept
{
    // The cubic term steepens the rise and the square root then bends it to stay under 1: u = 0.1
    // gives about 0.10, and u = 1 gives 1.183 / 1.549, about 0.76.
    const auto y = (0.18342824f * u * u + 1.0f) * u;
    return y / std::sqrt (y * y + 1.0f);
}

// Sets only the target, which the gain stage ramps to while processing. The knob's -20 to 20 dB
// give gains of 0.1 to 10, well above the -100 dB floor where the conversion returns 0.
void Pandora_Drive::setGainTarget()
{
    gainStage.gain = juce::Decibels::decibelsToGain (gainParam->getCurrentValue(), -100.0f);
}

// Jumps to the knob's gain without a ramp. It is used where no gained audio is heard, so that
// returning audio starts at the present setting instead of sliding from an old one. The atomic has
// to be written before the reset, which takes its value from there.
void Pandora_Drive::snapGain()
{
    setGainTarget();
    gainSnapValue.store (gainStage.gain, std::memory_order_relaxed);
    gainStage.smoothing.reset();
}

void Pandora_Drive::setCellSpeed()
{
    cell.setDriveSpeed (speedParam->getCurrentValue());
}

// Called once per block on every path, bypassed or without input too, so the ramps keep time with
// the audio. It fills the buffers that runCircuits and runLowCut read, so it has to come before
// them.
void Pandora_Drive::advanceSmoothers (int numSamples)
{
    driveSmoother.process (numSamples);
    lowCutSmoother.process (numSamples);
}

// Sets up every stage and ends with the warm-up, which runs processAudio and so needs the buffers,
// smoothers, cell, circuits and filter ready. The low cut's smoother is prepared before its value
// is read for the corner and for the warm-up time.
void Pandora_Drive::prepare (double rate, int samplesPerBlock)
{
    sampleRate = (float) rate;

    // Every pass of the warm-up runs at least one sample, even for a block size of 0.
    const auto passLength = ferrox::processors::warmUpPassLength (samplesPerBlock);
    // Host blocks and warm-up passes both go through processAudio, so buffers and smoothers are
    // sized for the longer of the two.
    const auto maxBlockSize = juce::jmax (samplesPerBlock, passLength);

    setGainTarget();
    gainSnapValue.store (gainStage.gain, std::memory_order_relaxed);
    gainStage.smoothing.setRampLengthSeconds (smoothingSeconds);
    gainStage.smoothing.prepare (rate, maxBlockSize);

    sizeBuffer (workBuffer, 2, maxBlockSize);
    sizeBuffer (levelBuffer, 1, maxBlockSize);

    cell.samplePeriod = 1.0f / sampleRate;
    cell.state = 0.0f;
    cell.attackTime = 0.005f;
    cell.releaseTime = 0.25f;
    cell.levelSkew = 1.0f;

    driveSmoother.setRampLengthSeconds (smoothingSeconds);
    driveSmoother.prepare (rate, maxBlockSize);

    for (auto& circuit : circuits)
    {
        circuit.prepare (sampleRate);
        // Has to follow the circuit's prepare, which zeroes the states and computes the terms used
        // here: at 48 kHz g8 is 96000 * 4.7e-6 = 0.4512, so s2 starts at 0.4512 * 4.5, about 2.03.
        circuit.presetBiasPoint();
    }

    lowCutSmoother.setRampLengthSeconds (smoothingSeconds);
    lowCutSmoother.prepare (rate, maxBlockSize);
    lowCut.reset();
    lowCut.setCorner (lowCutSmoother.getCurrentValue(), sampleRate);

    // Silence settles what the bias point leaves before real audio arrives, the same time at every rate.
    const auto wasWarmingUp = std::exchange (warmingUp, true);
    ferrox::processors::warmUpOnSilenceInBlocks (warmUpBuffer, samplesPerBlock, ferrox::processors::samplesForSettling (getWarmUpSeconds(), rate),
                                                 [this] (juce::AudioBuffer<float>& pass) { processAudio (pass); });
    warmingUp = wasWarmingUp;
}

// A first-order time constant is 1 / (2 pi f), about 16 ms at 10 Hz and 0.3 ms at 500 Hz, so a low
// corner needs the longer silence. The value comes from the smoother, which must have been
// prepared already.
double Pandora_Drive::getWarmUpSeconds() const noexcept
{
    using namespace ferrox::drive;
    return std::max (settlingSeconds (firstOrderTimeConstant (lowCutSmoother.getCurrentValue())), smoothingSeconds);
}

// Clipping is for the circuits, whose cell formula expects a level in [0, 1]: a level of 2 would
// give 2.4 megohms, far above the 600 kohms of a dark cell. In bypass no circuit reads the level,
// and the cable's signal passes unclipped.
void Pandora_Drive::fillLevelFromCable (int numSamples, bool clip)
{
    ferrox::processors::averageChannels (getInputBuffer (levelPort), levelBuffer, numSamples);
    if (clip)
        juce::FloatVectorOperations::clip (levelBuffer.getWritePointer (0), levelBuffer.getReadPointer (0), 0.0f, 1.0f, numSamples);
}

// Needs workBuffer already gained, or silent when there is no input; in silence the cell goes on
// following, so its level still moves with time.
void Pandora_Drive::fillLevelFromCell (int numSamples)
{
    // A quarter of the channel mean of the gained input.
    ferrox::processors::sumToMonoWithGain (workBuffer, levelBuffer, 0.5f / (float) workBuffer.getNumChannels());
    auto* level = levelBuffer.getWritePointer (0);
    // The second half of the quarter: channels at 0.8 and 0.4 sum to 1.2, times 0.25 is 0.3, and
    // halved is 0.15, a quarter of their mean 0.6.
    juce::FloatVectorOperations::multiply (level, 0.5f, numSamples);

    // The loop works on a local copy of the state; it is stored back afterwards so the next block
    // carries on from there.
    auto cellState = cell.state;
    for (int n = 0; n < numSamples; ++n)
        level[n] = shapeLevel (ferrox::opto::VactrolModel::process (cell, level[n], cellState));
    cell.state = cellState;
}

void Pandora_Drive::runCircuits (int numSamples)
{
    // Read once, so a switch takes effect at a block boundary and both channels change together.
    const auto forbidden = isForbidden (*forbiddenParam);
    const auto* level = levelBuffer.getReadPointer (0);
    const auto* driveOhms = driveSmoother.getBuffer();

    // Each channel has its own circuit because the capacitor states are its history, while level
    // and drive are shared.
    for (int ch = 0; ch < juce::jmin (2, workBuffer.getNumChannels()); ++ch)
    {
        auto& circuit = circuits[(size_t) ch];
        auto* x = workBuffer.getWritePointer (ch);
        // A sample of 1 enters as 2 V on the 4.5 V bias, so the input meets the 9 V rail at a
        // sample value of 2.25. The output is halved to match.
        for (int n = 0; n < numSamples; ++n)
            x[n] = 0.5f * circuit.processSample (2.0f * x[n], level[n], driveOhms[n], forbidden);
    }
}

void Pandora_Drive::runLowCut (int numSamples)
{
    const auto numChannels = juce::jmin (2, workBuffer.getNumChannels());
    auto* const* channels = workBuffer.getArrayOfWritePointers();

    if (lowCutSmoother.isRamping())
    {
        // The corner moves every sample while it ramps: a tangent per sample, only then.
        const auto* corners = lowCutSmoother.getBuffer();
        // Samples are the outer loop because both channels share one corner, set once per sample,
        // and differ only in their filter state.
        for (int n = 0; n < numSamples; ++n)
        {
            lowCut.setCorner (corners[n], sampleRate);
            for (int ch = 0; ch < numChannels; ++ch)
                channels[ch][n] = lowCut.processSample (channels[ch][n], (size_t) ch);
        }
        return;
    }

    lowCut.setCorner (lowCutSmoother.getCurrentValue(), sampleRate);
    for (int ch = 0; ch < numChannels; ++ch)
        lowCut.process (channels[ch], numSamples, ch);
}

void Pandora_Drive::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();

    // The warm-up runs on its own silence and reads no cable: the input buffers are not sized yet.
    const auto audioIn = warmingUp || isInputConnected (audioPort);
    const auto levelIn = ! warmingUp && isInputConnected (levelPort);

    if (audioIn)
    {
        const auto& source = warmingUp ? buffer : getInputBuffer (audioPort);
        // The width of workBuffer set here decides how many channels the later stages run and the
        // output carries; a mono input stays mono.
        const auto numChannels = juce::jlimit (1, 2, source.getNumChannels());
        sizeBuffer (workBuffer, numChannels, numSamples);
        for (int ch = 0; ch < numChannels; ++ch)
            workBuffer.copyFrom (ch, 0, source, ch, 0, numSamples);

        setGainTarget();
        gainStage.process (ferrox::BlockView { workBuffer });
    }
    else
    {
        snapGain();
        ferrox::processors::makeSilent (workBuffer, numSamples);
    }

    sizeBuffer (levelBuffer, 1, numSamples);
    setCellSpeed();
    if (levelIn)
    {
        fillLevelFromCable (numSamples, true);
        // While a cable is in charge the cell rests at 0, so it starts afresh when the cable is
        // pulled out.
        cell.state = 0.0f;
    }
    else
    {
        fillLevelFromCell (numSamples);
    }

    advanceSmoothers (numSamples);

    // Without input the circuits and the low cut are not run and keep their states; the audio
    // output is the silent workBuffer, while the level is still published.
    if (audioIn)
    {
        runCircuits (numSamples);
        runLowCut (numSamples);
    }

    publishOutputs();
}

// Passes the input on without gain, circuit or low cut, and a cable's level as it comes, or 0
// without one. The controls are still followed and the cell is emptied, so processing resumes at
// the present settings; the circuits and the low cut keep the states they had.
void Pandora_Drive::processAudioBypassed (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();

    snapGain();
    setCellSpeed();
    cell.state = 0.0f;
    advanceSmoothers (numSamples);

    sizeBuffer (levelBuffer, 1, numSamples);
    if (isInputConnected (levelPort))
        fillLevelFromCable (numSamples, false);
    else
        levelBuffer.clear();

    if (isInputConnected (audioPort))
    {
        const auto& input = getInputBuffer (audioPort);
        const auto numChannels = juce::jlimit (1, 2, input.getNumChannels());
        sizeBuffer (workBuffer, numChannels, numSamples);
        for (int ch = 0; ch < numChannels; ++ch)
            workBuffer.copyFrom (ch, 0, input, ch, 0, numSamples);
    }
    else
    {
        ferrox::processors::makeSilent (workBuffer, numSamples);
    }

    publishOutputs();
}

// The slots take the addresses of the members, not copies, so this comes last, once both buffers
// have their final size and contents.
void Pandora_Drive::publishOutputs()
{
    outputBufferSlot (audioPort) = &workBuffer;
    outputBufferSlot (levelPort) = &levelBuffer;
}

FERROX_PROCESSOR_FACTORY (Pandora_Drive);
