/*
 * Turns incoming audio into a one-channel level signal by running it through an optical-cell
 * model. For each connected block the channels are averaged into one member buffer, the cell
 * overwrites that average with its level, and the buffer's address is published in the output
 * slot. Input and level then feed the scrolling display, which the editor borrows. Without a cable
 * or in bypass the output is silent and the cell does not run, so it later resumes from its old
 * state.
 */
#include "OptoDetector.h"
#include <thrum/graph/ProcessorStore.h>
#include "DetectorDisplayFeed.h"
#include "OptoDetectorEditor.h"

#include <thrum/core/ParamUtils.h>
#include <thrum/core/ProjectLinks.h>
#include <thrum/processors/common/OptoLNF.h>
#include <thrum/processors/common/PortBuffers.h>

namespace
{
constexpr int audioPort = 0;
constexpr int levelPort = 0;

// The constructor and the editor's parameterIds table look these ids up again, so a renamed id has
// to change in all three places.
ParameterList createParameterLayout()
{
    using namespace ferrox::ParamUtils;
    ParameterList params;
    createOnOffParameter (params, true);
    createTimeMsParameter (params, { "attack", 0 }, "Attack", { 1.0f, 100.0f, 0.0f, getCentreSkew (1.0f, 100.0f, 10.0f) }, 10.0f);
    createTimeMsParameter (params, { "release", 0 }, "Release", { 10.0f, 1000.0f, 0.0f, getCentreSkew (10.0f, 1000.0f, 100.0f) }, 150.0f);
    createBipolarPercentParameter (params, { "skew", 0 }, "Skew", 0.5f);
    return params;
}
} // namespace

Opto_Detector::Opto_Detector (juce::UndoManager* undoManager)
    : BaseProcessor ("Opto Detector", createParameterLayout(), PortTypeList { PortType::Audio },
                     PortTypeList { PortType::Level }, undoManager)
{
    auto& tree = getVTS();
    // processAudio dereferences these pointers in every connected block, so each id must name a
    // FloatParameter.
    attackParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("attack"));
    releaseParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("release"));
    skewParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("skew"));
    jassert (attackParam != nullptr && releaseParam != nullptr && skewParam != nullptr);

    uiOptions.backgroundColour = juce::Colour { 0xFF000000 };
    uiOptions.powerColour = juce::Colour { 0xFFDB7093 };
    uiOptions.image = OptoLNF::createBackgroundImage();
    uiOptions.description = "An envelope follower with vactrol-like dynamics";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
    uiOptions.infoLink = ferrox::projectWebPage;
}

Opto_Detector::~Opto_Detector() = default;

juce::LookAndFeel* Opto_Detector::getCustomLookAndFeel() const
{
    return OptoLNF::getShared();
}

bool Opto_Detector::getCustomComponents (juce::OwnedArray<juce::Component>& components, ferrox::HostContextProvider& hostContextProvider)
{
    components.add (std::make_unique<LevelDetectiveEditor> (*this, hostContextProvider));
    return false;
}

void Opto_Detector::prepare (double sampleRate, int samplesPerBlock)
{
    // processAudio sets this buffer to the length of the block it gets, so the size can differ
    // here even when samplesPerBlock has not changed.
    if (levelBuffer.getNumChannels() != 1 || levelBuffer.getNumSamples() != samplesPerBlock)
        levelBuffer.setSize (1, samplesPerBlock);
    levelBuffer.clear();

    cell.prepare (sampleRate);

    // Guarded for any block size (at least one point), and only the rings'
    // used length changes: the editor may be painting them now.
    display.prepare (sampleRate, samplesPerBlock);
}

void Opto_Detector::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    // The last argument keeps the existing allocation when the block fits: after a prepare with
    // 512 samples, a block of 480 changes only the reported length.
    levelBuffer.setSize (1, numSamples, false, false, true);
    // Published before the cable check, so the early return also leaves a silent buffer of the
    // right length in the slot.
    outputBufferSlot (levelPort) = &levelBuffer;

    // Without a cable the cell and the display stay where they are.
    if (! isInputConnected (audioPort))
    {
        ferrox::processors::makeSilent (levelBuffer, numSamples);
        return;
    }

    // The cell follows the mean of the channels; the display shows channel 0.
    ferrox::processors::averageChannels (buffer, levelBuffer, numSamples);

    cell.setDetectorTimes (attackParam->getCurrentValue(), releaseParam->getCurrentValue(), skewParam->getCurrentValue());
    // Works in place: the buffer holds the mean on entry and the cell's level on return, so the
    // traces can be pushed only after this call.
    cell.processBlock (levelBuffer.getWritePointer (0), numSamples);

    ferrox::processors::pushDetectorTraces (display, buffer, levelBuffer, numSamples);
}

void Opto_Detector::processAudioBypassed (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    levelBuffer.setSize (1, numSamples, false, false, true);
    outputBufferSlot (levelPort) = &levelBuffer;

    ferrox::processors::makeSilent (levelBuffer, numSamples);
    if (! isInputConnected (audioPort))
        return;

    // Silent while bypassed; the display shows the input over a zero level.
    ferrox::processors::pushDetectorTraces (display, buffer, levelBuffer, numSamples);
}

FERROX_PROCESSOR_FACTORY (Opto_Detector);
