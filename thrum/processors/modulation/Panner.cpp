/*
 * Pans a mono or stereo input to two channels, with an LFO or a cable moving the pan position.
 * Each block prepares the depth-scaled modulation first, because panChannel() reads it and the
 * flag that says whether it is worth following. A stereo input is panned one channel at a time
 * into separate buffers that are then summed. The audio routine also records whether the input is
 * stereo in an atomic flag, which the two custom knob slots read to choose or enable their knobs.
 */
#include "Panner.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/core/ProjectLinks.h>
#include <thrum/core/gui/ModulatableSlider.h>

namespace
{
constexpr double panRampSeconds = 0.05;
constexpr double depthRampSeconds = 0.02;
// A peak at or below this counts as no modulation, and panChannel() then handles the block in one
// step instead of sample by sample.
constexpr float activityThreshold = 0.001f;

ParameterList createParameterLayout()
{
    using namespace ferrox::ParamUtils;
    ParameterList params;
    createOnOffParameter (params, true);
    createBipolarPercentParameter (params, juce::ParameterID { "main_pan", 0 }, "Pan", 0.0f);
    createBipolarPercentParameter (params, juce::ParameterID { "left_pan", 0 }, "Left Pan", -1.0f);
    createBipolarPercentParameter (params, juce::ParameterID { "right_pan", 0 }, "Right Pan", 1.0f);
    createPercentParameter (params, juce::ParameterID { "stereo_width", 0 }, "Width", 1.0f);
    createPercentParameter (params, juce::ParameterID { "mod_depth", 0 }, "Depth", 0.0f);
    createFreqParameter (params, juce::ParameterID { "mod_rate", 0 }, "Rate", 0.5f, 10.0f, 2.0f, 1.0f);
    createChoiceParameter (params, "pan_mode", "Pan Mode", juce::StringArray { "Linear", "Constant Gain", "Constant Power" }, 1);
    createChoiceParameter (params, "stereo_mode", "Stereo Mode", juce::StringArray { "Stereo", "Dual" }, 0);
    return params;
}

// The indices follow the order of the "pan_mode" choices; "Constant Gain", index 1, takes the
// default branch together with any unexpected index.
juce::dsp::PannerRule ruleForIndex (int index) noexcept
{
    switch (index)
    {
        case 0:
            return juce::dsp::PannerRule::linear;
        case 2:
            return juce::dsp::PannerRule::sin3dB;
        default:
            return juce::dsp::PannerRule::sin6dB;
    }
}

// Must stay the position of "Dual" in the "stereo_mode" choices.
constexpr int dualModeIndex = 1;

/**
    A knob slot that holds two knobs and shows one: the knob panel lays it
    out like any knob and leaves out the two parameters its name lists.
*/
class PanSlider : public juce::Slider
{
public:
    // Creates and attaches both knobs but leaves them hidden. Which one to show depends on a
    // virtual method that a derived class supplies, so that choice cannot be made in this
    // constructor and waits for visibilityChanged().
    PanSlider (juce::AudioProcessorValueTreeState& vts,
               ferrox::HostContextProvider& hostContextProvider,
               const std::atomic<bool>& stereoInputFlag,
               const juce::String& firstId,
               const juce::String& secondId)
        : stereoInput (stereoInputFlag),
          stereoModeParam (*vts.getParameter ("stereo_mode"))
    {
        for (const auto& [index, id] : { std::pair { 0, firstId }, std::pair { 1, secondId } })
        {
            auto* param = dynamic_cast<ferrox::FloatParameter*> (vts.getParameter (id));
            jassert (param != nullptr);
            params[(size_t) index] = param;
            knobs[(size_t) index] = std::make_unique<ModulatableSlider> (*param, hostContextProvider);
            knobs[(size_t) index]->attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (vts, id, *knobs[(size_t) index]);
        }

        // Reports later changes of the mode only; no initial update is requested here.
        modeAttachment = std::make_unique<juce::ParameterAttachment> (
            stereoModeParam, [this] (float newMode) { applyVisibility (newMode); }, vts.undoManager);

        for (size_t i = 0; i < knobs.size(); ++i)
        {
            addChildComponent (*knobs[i]);
            hostContextProvider.registerParameterComponent (*knobs[i], *params[i]);
        }

        // The ids stay in the name only until the first applyVisibility(), which replaces them
        // with the shown parameter's display name.
        setName (firstId + "__" + secondId + "__");
    }

    // The callback reaches the knobs and the parameters, so the attachment goes before them.
    ~PanSlider() override
    {
        modeAttachment.reset();
    }

    /** The knob shown: 0 or 1. */
    [[nodiscard]] int getShownKnob() const noexcept { return knobs[1]->isVisible() ? 1 : 0; }

    // Sets the first state and refreshes it whenever the slot is shown or hidden. The parameter
    // holds a normalised value, so it is converted to the choice index that the attachment's
    // callback also passes.
    void visibilityChanged() override
    {
        juce::Slider::visibilityChanged();
        applyVisibility (stereoModeParam.convertFrom0to1 (stereoModeParam.getValue()));
    }

    // Both knobs get the full area and this slider's own style, so switching between them needs no
    // new layout.
    void resized() override
    {
        for (auto& knob : knobs)
        {
            knob->setSliderStyle (getSliderStyle());
            knob->setTextBoxStyle (getTextBoxPosition(), false, getTextBoxWidth(), getTextBoxHeight());
            knob->setBounds (0, 0, getWidth(), getHeight());
        }
    }

    void colourChanged() override
    {
        for (auto& knob : knobs)
            knob->setColour (juce::Slider::textBoxOutlineColourId, findColour (juce::Slider::textBoxOutlineColourId));
    }

protected:
    // Picks the second knob when true. It is asked anew on each applyVisibility(), so an override
    // may depend on state that changes.
    virtual bool showsSecond (bool dualMode) const noexcept = 0;

    // Refers to the processor's flag, which the audio routine writes, so the processor has to
    // outlive this component.
    const std::atomic<bool>& stereoInput;

private:
    void applyVisibility (float modeValue)
    {
        // The mode arrives as a float and is rounded before the comparison. Exactly one of the two
        // knobs is visible afterwards.
        const auto second = showsSecond (juce::roundToInt (modeValue) == dualModeIndex);
        knobs[0]->setVisible (! second);
        knobs[1]->setVisible (second);
        setName (params[second ? 1 : 0]->getName (64));
        if (auto* parent = getParentComponent())
            parent->repaint();
    }

    juce::RangedAudioParameter& stereoModeParam;
    std::array<ferrox::FloatParameter*, 2> params {};
    std::array<std::unique_ptr<ModulatableSlider>, 2> knobs;
    std::unique_ptr<juce::ParameterAttachment> modeAttachment;
};

/** "Pan", or "Left Pan" for a stereo input in "Dual" mode. */
class PanSlider1 final : public PanSlider
{
public:
    PanSlider1 (juce::AudioProcessorValueTreeState& vts, ferrox::HostContextProvider& host, const std::atomic<bool>& flag)
        : PanSlider (vts, host, flag, "main_pan", "left_pan")
    {
    }

private:
    // A mono input is panned by "main_pan" in either mode, so "Left Pan" would have no effect
    // there.
    bool showsSecond (bool dualMode) const noexcept override { return dualMode && stereoInput.load(); }
};

/** "Width", or "Right Pan" in "Dual" mode; disabled while the input is mono. */
class PanSlider2 final : public PanSlider,
                         private juce::Timer
{
public:
    static constexpr int pollMs = 100;

    PanSlider2 (juce::AudioProcessorValueTreeState& vts, ferrox::HostContextProvider& host, const std::atomic<bool>& flag)
        : PanSlider (vts, host, flag, "stereo_width", "right_pan")
    {
        startTimer (pollMs);
    }

    ~PanSlider2() override { stopTimer(); }

private:
    bool showsSecond (bool dualMode) const noexcept override { return dualMode; }
    // Polling spares the audio routine from notifying the interface: it only stores the flag, and
    // the knob follows within about 100 ms. Width and right pan are not used for a mono input.
    void timerCallback() override { setEnabled (stereoInput.load()); }
};
} // namespace

Panner::Panner (juce::UndoManager* undoManager)
    : BaseProcessor ("Panner",
                     createParameterLayout(),
                     PortTypeList { PortType::Audio, PortType::Modulation },
                     PortTypeList { PortType::Audio, PortType::Modulation },
                     undoManager)
{
    auto& tree = getVTS();
    // Gives null for an unknown id or another parameter type; the assertion below catches that in
    // debug builds.
    auto floatParam = [&tree] (const char* id) { return dynamic_cast<ferrox::FloatParameter*> (tree.getParameter (id)); };
    mainPanParam = floatParam ("main_pan");
    leftPanParam = floatParam ("left_pan");
    rightPanParam = floatParam ("right_pan");
    widthParam = floatParam ("stereo_width");
    depthParam = floatParam ("mod_depth");
    rateParam = floatParam ("mod_rate");
    panModeValue = tree.getRawParameterValue ("pan_mode");
    stereoModeValue = tree.getRawParameterValue ("stereo_mode");
    jassert (mainPanParam && leftPanParam && rightPanParam && widthParam && depthParam && rateParam && panModeValue && stereoModeValue);

    // Grey brightened by 0.25, red brightened by 0.1.
    uiOptions.backgroundColour = juce::Colour { 0xFF999999 };
    uiOptions.powerColour = juce::Colour { 0xFFFF1717 };
    uiOptions.description = "Panning effect with mode and modulation options.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
    uiOptions.infoLink = ferrox::projectWebPage;
    uiOptions.paramIDsToSkip.addArray ({ "main_pan", "left_pan" });

    addPopupMenuParameter ("pan_mode");
    addPopupMenuParameter ("stereo_mode");

    // The rate has no effect while a cable replaces the LFO. The depth stays enabled because it
    // scales the cable's signal as well.
    disabledWhenConnected[ferrox::modulation::ModulationPorts::modulationPort] = juce::StringArray { "mod_rate" };
}

Panner::~Panner() = default;

bool Panner::getCustomComponents (juce::OwnedArray<juce::Component>& components, ferrox::HostContextProvider& hostContextProvider)
{
    components.add (std::make_unique<PanSlider1> (getVTS(), hostContextProvider, stereoInput));
    components.add (std::make_unique<PanSlider2> (getVTS(), hostContextProvider, stereoInput));
    return true;
}

// Spreads the two channels around the main pan m by the width w. Full width at the centre gives -1
// and +1; m = 0.5 gives 0 and +1; m = 1 puts both at +1. The limits keep each side within -1..1. A
// width of 0 returns 0 for both, whatever m is.
std::pair<float, float> Panner::stereoBasePans (float m, float w) noexcept
{
    return { w * juce::jmax (-1.0f, 2.0f * m - 1.0f), w * juce::jmin (1.0f, 2.0f * m + 1.0f) };
}

// Gives both panners two channels, since each spreads one input channel over left and right. The
// second buffer is sized like the audio output, so a stereo block fits the same way.
void Panner::prepare (double sampleRate, int samplesPerBlock)
{
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) samplesPerBlock, 2 };
    for (auto* panner : { &leftPanner, &rightPanner })
        panner->prepare (spec);

    ports.prepare (samplesPerBlock);
    rightChannelBuffer.setSize (2, samplesPerBlock);

    lfo.prepare (sampleRate);

    depthGain.prepare ({ sampleRate, (juce::uint32) samplesPerBlock, 1 });
    depthGain.setRampDurationSeconds (depthRampSeconds);
}

// The order matters: rule, modulation, depth, then panning. Both output slots are set on every
// block, with or without an audio input.
void Panner::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();

    const auto rule = ruleForIndex ((int) panModeValue->load());
    leftPanner.setRule (rule);
    rightPanner.setRule (rule);

    // The rate is read once per block, and only when the LFO is in use.
    ports.fillModulation (*this, numSamples, [this] (float* destination, int n) {
        lfo.setFrequency (rateParam->getCurrentValue());
        for (int i = 0; i < n; ++i)
            destination[i] = lfo.processSample();
    });

    // The depth scales the cable's modulation as well as the LFO's.
    auto& modulation = ports.getModulation();
    depthGain.setGainLinear (depthParam->getCurrentValue());
    // A cleared buffer holds only zeros, so scaling and measuring it are skipped.
    if (modulation.hasBeenCleared())
    {
        modulationActive = false;
    }
    else
    {
        // The depth is applied in place, so output 1 carries the scaled signal. The peak is
        // measured afterwards: with the depth at 0 the modulation counts as inactive once the 20
        // ms ramp has run out.
        auto block = juce::dsp::AudioBlock<float> (modulation).getSubBlock (0, (size_t) numSamples);
        depthGain.process (juce::dsp::ProcessContextReplacing<float> (block));
        modulationActive = modulation.getMagnitude (0, 0, numSamples) > activityThreshold;
    }

    auto& output = ports.getAudioOutput();
    ports.sizeForBlock (output, 2, numSamples);
    // Leaves silence when there is no input, when the input has no channels, and after the end of
    // an input shorter than the block.
    output.clear();

    if (isInputConnected (ferrox::modulation::ModulationPorts::audioPort))
    {
        auto& input = getInputBuffer (ferrox::modulation::ModulationPorts::audioPort);
        // Output and modulation hold numSamples values, so a longer input is cut to that length.
        const auto inputLength = juce::jmin (numSamples, input.getNumSamples());
        if (input.getNumChannels() == 1)
        {
            stereoInput.store (false);
            panChannel (input.getReadPointer (0), inputLength, leftPanner, mainPanParam->getCurrentValue(), 1.0f, output);
        }
        else if (input.getNumChannels() > 1)
        {
            stereoInput.store (true);
            // The right channel needs a buffer of its own because panChannel() overwrites its
            // destination; panning into output would erase the left channel's part.
            ports.sizeForBlock (rightChannelBuffer, 2, inputLength);
            rightChannelBuffer.clear();

            const auto dual = stereoModeValue->load() != 0.0f;
            const auto [leftBase, rightBase] = dual ? std::pair { leftPanParam->getCurrentValue(), rightPanParam->getCurrentValue() }
                                                    : stereoBasePans (mainPanParam->getCurrentValue(), widthParam->getCurrentValue());

            panChannel (input.getReadPointer (0), inputLength, leftPanner, leftBase, 1.0f, output);
            // The sign -1 moves the right channel against the left. With bases -1 and +1, a
            // modulation of 0.5 gives -0.5 and +0.5, narrowing the image, while -0.5 leaves both
            // at their limits.
            panChannel (input.getReadPointer (1), inputLength, rightPanner, rightBase, -1.0f, rightChannelBuffer);
            for (int ch = 0; ch < 2; ++ch)
                output.addFrom (ch, 0, rightChannelBuffer, ch, 0, inputLength);
        }
    }

    outputBufferSlot (0) = &output;
    outputBufferSlot (1) = &modulation;
}

// Replaces both channels of destination with the input, panned around basePan. The panner keeps
// its smoothed gains between calls, so each input channel needs its own panner. The modulation
// must hold at least numSamples values.
void Panner::panChannel (const float* input, int numSamples, juce::dsp::Panner<float>& panner, float basePan, float sign, juce::AudioBuffer<float>& destination)
{
    // With both destination channels holding the input, the panner scales
    // each by its side's smoothed gain.
    for (int ch = 0; ch < 2; ++ch)
        destination.copyFrom (ch, 0, input, numSamples);

    if (modulationActive)
    {
        // Re-targeting every sample: the gains follow the modulation through
        // the panner's 50 ms smoothing.
        const auto* modulation = ports.getModulation().getReadPointer (0);
        for (int n = 0; n < numSamples; ++n)
        {
            // The sum can leave the panner's range, for instance 0.8 + 0.5, and is limited to 1.
            panner.setPan (juce::jlimit (-1.0f, 1.0f, basePan + sign * modulation[n]));
            auto block = juce::dsp::AudioBlock<float> (destination).getSubBlock ((size_t) n, 1);
            panner.process (juce::dsp::ProcessContextReplacing<float> (block));
        }
    }
    else
    {
        // Without modulation one target serves the whole block, and the panner still smooths the
        // way to it.
        panner.setPan (juce::jlimit (-1.0f, 1.0f, basePan));
        auto block = juce::dsp::AudioBlock<float> (destination).getSubBlock (0, (size_t) numSamples);
        panner.process (juce::dsp::ProcessContextReplacing<float> (block));
    }
}

// Starts from the shared bypass routine and then rebuilds the audio output with two channels. The
// stereo flag is not updated here, so the knobs keep the state of the last processed block.
void Panner::processAudioBypassed (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    ports.processBypassed (*this, numSamples);

    // The audio output always has two channels: a mono input goes to both sides.
    auto& output = ports.getAudioOutput();
    if (ferrox::modulation::ModulationPorts::hasAudioInput (*this))
    {
        auto& input = getInputBuffer (ferrox::modulation::ModulationPorts::audioPort);
        // Resizing does not preserve the copy made above, so both channels are filled again from
        // the input.
        ports.sizeForBlock (output, 2, numSamples);
        // The modulo gives channels 0, 0 for a mono input and 0, 1 for stereo; hasAudioInput() has
        // ruled out zero channels, which would make it divide by zero.
        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom (ch, 0, input, ch % input.getNumChannels(), 0, numSamples);
    }
    else
    {
        // Widens the single silent channel from the bypass routine to two.
        ports.sizeForBlock (output, 2, numSamples);
        output.clear();
    }

    outputBufferSlot (0) = &output;
    outputBufferSlot (1) = &ports.getModulation();
}

FERROX_PROCESSOR_FACTORY (Panner);
