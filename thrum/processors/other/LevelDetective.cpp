/*
 * Turns an audio input into a level signal for other processors and feeds both to a display. In
 * each block the output slot is pointed at levelBuffer first, then the buffer is filled by the
 * envelope follower or with silence. The bypassed path publishes the same buffer but never runs
 * the follower. prepare has to come first, since it sets up the buffer, the follower and the
 * display.
 */
#include "LevelDetective.h"
#include <thrum/graph/ProcessorStore.h>
#include "DetectorDisplayFeed.h"
#include "LevelDetectiveEditor.h"

#include <thrum/core/ParamUtils.h>
#include <thrum/core/ProjectLinks.h>
#include <thrum/processors/common/PortBuffers.h>

namespace
{
// Inputs and outputs are numbered separately, so both ports have index 0.
constexpr int audioPort = 0;
constexpr int levelPort = 0;

ParameterList createParameterLayout()
{
    using namespace ferrox::ParamUtils;
    ParameterList params;
    createOnOffParameter (params, true);
    // The skews put 10 ms at the middle of the attack knob and 100 ms at the middle of the release
    // knob.
    createTimeMsParameter (params, { "attack", 0 }, "Attack", { 1.0f, 100.0f, 0.0f, getCentreSkew (1.0f, 100.0f, 10.0f) }, 10.0f);
    createTimeMsParameter (params, { "release", 0 }, "Release", { 10.0f, 1000.0f, 0.0f, getCentreSkew (10.0f, 1000.0f, 100.0f) }, 400.0f);
    return params;
}
} // namespace

LevelDetective::LevelDetective (juce::UndoManager* undoManager)
    : BaseProcessor ("Level Detective", createParameterLayout(), PortTypeList { PortType::Audio },
                     PortTypeList { PortType::Level }, undoManager)
{
    auto& tree = getVTS();
    attackParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("attack"));
    releaseParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("release"));
    jassert (attackParam != nullptr && releaseParam != nullptr);

    // Teal darkened by 0.1, gold darkened by 0.1.
    uiOptions.backgroundColour = juce::Colour { 0xFF007474 };
    uiOptions.powerColour = juce::Colour { 0xFFE7C300 };
    uiOptions.description = "A simple envelope follower";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
    uiOptions.infoLink = ferrox::projectWebPage;
}

LevelDetective::~LevelDetective() = default;

bool LevelDetective::getCustomComponents (juce::OwnedArray<juce::Component>& components, ferrox::HostContextProvider& hostContextProvider)
{
    components.add (std::make_unique<LevelDetectiveEditor> (*this, hostContextProvider));
    return false;
}

void LevelDetective::prepare (double sampleRate, int samplesPerBlock)
{
    // Allocated at full block size here, so that the setSize calls during processing can reuse the
    // memory for blocks up to that length.
    levelBuffer.setSize (1, samplesPerBlock);
    levelBuffer.clear();
    levelDetector.prepare (sampleRate, samplesPerBlock);

    // Only the rings' used length changes: the editor may be painting them now.
    display.prepare (sampleRate, samplesPerBlock);
}

void LevelDetective::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    levelBuffer.setSize (1, numSamples, false, false, true);
    // Set before the early return, so the output has a valid buffer even with no input connected.
    // The slot holds only a pointer; the processor keeps ownership of the buffer.
    outputBufferSlot (levelPort) = &levelBuffer;

    if (! isInputConnected (audioPort))
    {
        ferrox::processors::makeSilent (levelBuffer, numSamples);
        return;
    }


    // Read once per block, so attack and release stay constant within it.
    levelDetector.setParameters (attackParam->getCurrentValue(), releaseParam->getCurrentValue());
    // The follower takes all channels of the input and writes a single level channel.
    levelDetector.processBlock (ferrox::BlockView { buffer }, levelBuffer.getWritePointer (0));
    levelBuffer.setNotClear();

    // Comes last because the display needs the finished level next to the audio it was derived
    // from.
    ferrox::processors::pushDetectorTraces (display, buffer, levelBuffer, numSamples);
}

void LevelDetective::processAudioBypassed (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    levelBuffer.setSize (1, numSamples, false, false, true);
    outputBufferSlot (levelPort) = &levelBuffer;

    // Silent while bypassed; the display shows the input over a zero level.
    ferrox::processors::makeSilent (levelBuffer, numSamples);
    // As in processAudio, nothing is sent to the display without an input.
    if (! isInputConnected (audioPort))
        return;

    ferrox::processors::pushDetectorTraces (display, buffer, levelBuffer, numSamples);
}

FERROX_PROCESSOR_FACTORY (LevelDetective);
