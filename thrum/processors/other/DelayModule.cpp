/*
 * Each block turns the time, cutoff and feedback settings into smoothed values, runs the input
 * through one of two delay lines and mixes the repeats with a dry copy taken beforehand.
 * processAudio sets the targets, then hands over to the plain or the ping-pong loop; both drive
 * the lines through updateLines and publish their own output buffer. prepare has to run first, and
 * again after releaseMemory, because until then the prepared flag makes processAudio pass its
 * input through. The processedSinceClear flag links processing to bypass, so old echoes are wiped
 * once and not on every bypassed block.
 */
#include "DelayModule.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/core/ProjectLinks.h>
#include <thrum/core/gui/HostContextProvider.h>
#include <thrum/core/gui/ModulatableSlider.h>
#include <thrum/processors/common/SmootherTarget.h>

namespace
{
// The ids are looked up again by string in the constructor and in DelayTimeModeControl, which
// dereferences the results, so a renamed id has to change in all of these places.
ParameterList createParameterLayout()
{
    using namespace ferrox::ParamUtils;
    ParameterList params;
    createOnOffParameter (params, true);

    // 200 ms at the middle of the knob.
    createTimeMsParameter (params, juce::ParameterID { "time_ms", 0 }, "Delay Time", juce::NormalisableRange<float> { 20.0f, 2000.0f, 0.0f, 0.28906482f }, 100.0f);
    createFreqParameter (params, juce::ParameterID { "freq", 0 }, "Cutoff", 500.0f, 10000.0f, 4000.0f, 10000.0f);
    createPercentParameter (params, juce::ParameterID { "feedback", 0 }, "Feedback", 0.0f);
    createPercentParameter (params, juce::ParameterID { "mix", 0 }, "Mix", 0.5f);
    params.push_back (std::make_unique<ferrox::RhythmParameter> (juce::ParameterID { "time_tempo_sync", 0 }, "Delay Rhythm",
                                                                 ferrox::Rhythms::delayRhythms(), ferrox::Rhythms::half));
    createPlainBoolParameter (params, "tempo_sync", "Tempo Sync", false);
    // The order counts: the raw value is the index of the choice, and the processing code takes 0
    // as the clean line and anything else as the lo-fi one.
    createDelayTypeParameter (params, "delay_type", { "Clean", "Lo-Fi" }, 0);
    createPlainBoolParameter (params, "ping_pong", "Ping-Pong", false);
    return params;
}

// Ramp for delay time and cutoff. Sliding the read position bends the pitch for a moment, where a
// jump would click. At 48 kHz the ramp takes 4800 samples.
constexpr float smoothingSeconds = 0.1f;
constexpr double feedbackRampSeconds = 0.01;

/** The time knob, or the note-value box while "tempo_sync" is on. */
class DelayTimeModeControl : public juce::Slider
{
public:
    // Both children start out visible. The tempo sync attachment is given no initial update here,
    // so updateMode first hides one of them when this component's visibility changes or the
    // parameter moves.
    DelayTimeModeControl (juce::AudioProcessorValueTreeState& treeIn, ferrox::HostContextProvider& hostContextProvider)
        : tree (treeIn),
          timeSlider (*dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("time_ms")), hostContextProvider),
          tempoSyncAttachment (*tree.getParameter ("tempo_sync"), [this] (float v) { updateMode (v); }, tree.undoManager)
    {
        addAndMakeVisible (rhythmBox);
        addAndMakeVisible (timeSlider);

        auto* rhythmParam = tree.getParameter ("time_tempo_sync");
        // Item ids start at 1 because a ComboBox keeps id 0 for "nothing selected"; the selected
        // index set below still counts from 0.
        rhythmBox.addItemList (rhythmParam->getAllValueStrings(), 1);
        // No notification: queued, it would send this value back to the
        // parameter later, over whatever the host has set since.
        rhythmBox.setSelectedItemIndex ((int) std::round (rhythmParam->convertFrom0to1 (rhythmParam->getValue())), juce::dontSendNotification);
        rhythmBox.setScrollWheelEnabled (true);
        // Made after the items are added, since the attachment selects an item at once and works
        // out its index from the number of items.
        rhythmAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (tree, "time_tempo_sync", rhythmBox);
        timeSlider.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, "time_ms", timeSlider);

        hostContextProvider.registerParameterComponent (rhythmBox, *rhythmParam);
        hostContextProvider.registerParameterComponent (timeSlider, *tree.getParameter ("time_ms"));

        // The editor leaves out the knobs of the two parameters named here.
        setName ("time_tempo_sync__time_ms__");
    }

    // Also replaces the name holding the two parameter ids, set at construction, with the display
    // name of the parameter on show.
    void visibilityChanged() override { updateMode (tree.getRawParameterValue ("tempo_sync")->load()); }

    void resized() override
    {
        // The inner knob is the one on screen, so it takes over the style and text box set on this
        // outer slider. That happens only on a resize, so the style should be set before the
        // bounds.
        if (timeSlider.getSliderStyle() != getSliderStyle())
            timeSlider.setSliderStyle (getSliderStyle());
        if (timeSlider.getTextBoxPosition() != getTextBoxPosition() || timeSlider.isTextBoxEditable() != isTextBoxEditable()
            || timeSlider.getTextBoxWidth() != getTextBoxWidth() || timeSlider.getTextBoxHeight() != getTextBoxHeight())
            timeSlider.setTextBoxStyle (getTextBoxPosition(), ! isTextBoxEditable(), getTextBoxWidth(), getTextBoxHeight());

        const auto w = getWidth();
        const auto h = getHeight();
        // The box sits centred near the top: at 100 by 80 it starts at (15, 8) and is 70 wide and
        // 20 high.
        rhythmBox.setBounds ((int) (0.15f * (float) w), (int) (0.1f * (float) h), (int) (0.7f * (float) w), (int) (0.25f * (float) h));
        timeSlider.setBounds (0, 0, w, h);
    }

    void colourChanged() override
    {
        // Children do not pick up a parent's colours by themselves, so each one is handed on. The
        // box has no text box colours of its own and takes the text colour for outline, text and
        // arrow.
        for (auto id : { textBoxOutlineColourId, textBoxTextColourId, textBoxBackgroundColourId, textBoxHighlightColourId, thumbColourId })
            timeSlider.setColour (id, findColour (id, false));

        const auto textColour = findColour (textBoxTextColourId, false);
        for (auto id : { juce::ComboBox::outlineColourId, juce::ComboBox::textColourId, juce::ComboBox::arrowColourId })
            rhythmBox.setColour (id, textColour);
    }

    juce::ComboBox& getRhythmBox() noexcept { return rhythmBox; }
    juce::Slider& getTimeSlider() noexcept { return timeSlider; }

private:
    void updateMode (float tempoSync)
    {
        const auto synced = tempoSync == 1.0f;
        rhythmBox.setVisible (synced);
        timeSlider.setVisible (! synced);
        setName (tree.getParameter (synced ? "time_tempo_sync" : "time_ms")->getName (64));
        // Repainting this component alone would not refresh a caption that the parent draws from
        // the name. There is no parent until the control has been added to one.
        if (auto* parent = getParentComponent())
            parent->repaint();
    }

    juce::AudioProcessorValueTreeState& tree;
    juce::ComboBox rhythmBox;
    ModulatableSlider timeSlider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> rhythmAttachment;
    // Declared after the two children its callback touches, so it is destroyed before them and
    // cannot call updateMode on dead components.
    juce::ParameterAttachment tempoSyncAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayTimeModeControl)
};
} // namespace

DelayModule::DelayModule (juce::UndoManager* undoManager)
    : BaseProcessor ("Delay", createParameterLayout(), undoManager)
{
    // The tree owns the parameters, so these pointers stay valid for the life of the processor.
    // The raw values are atomics holding plain numbers: a choice index, or 0 and 1 for a toggle.
    auto& tree = getVTS();
    freqParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("freq"));
    feedbackParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("feedback"));
    mixParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("mix"));
    timeMsParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("time_ms"));
    rhythmParam = dynamic_cast<ferrox::RhythmParameter*> (tree.getParameter ("time_tempo_sync"));
    delayTypeParam = tree.getRawParameterValue ("delay_type");
    pingPongParam = tree.getRawParameterValue ("ping_pong");
    tempoSyncParam = tree.getRawParameterValue ("tempo_sync");
    jassert (freqParam != nullptr && feedbackParam != nullptr && mixParam != nullptr && timeMsParam != nullptr && rhythmParam != nullptr
             && delayTypeParam != nullptr && pingPongParam != nullptr && tempoSyncParam != nullptr);

    addPopupMenuParameter ("delay_type");
    addPopupMenuParameter ("ping_pong");
    addPopupMenuParameter ("tempo_sync");

    // Cyan darkened by 0.1.
    uiOptions.backgroundColour = juce::Colour { 0xFF00E7E7 };
    uiOptions.powerColour = juce::Colour { 0xFFFFD700 };
    uiOptions.description = "A simple delay effect with feedback. Use the right-click menu to enable lo-fi mode or a ping-pong effect.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
    uiOptions.infoLink = ferrox::projectWebPage;
}

DelayModule::~DelayModule() = default;

bool DelayModule::getCustomComponents (juce::OwnedArray<juce::Component>& components, ferrox::HostContextProvider& hostContextProvider)
{
    // The array takes ownership. The control keeps a reference to this processor's tree and so
    // must not outlive the processor.
    components.add (std::make_unique<DelayTimeModeControl> (getVTS(), hostContextProvider));
    return true;
}

void DelayModule::prepare (double sampleRate, int samplesPerBlock)
{
    fs = (float) sampleRate;
    pingPongBuffer.setSize (2, samplesPerBlock, false, false, true);

    // The lines are prepared for two channels whatever the input has, so a change between mono and
    // stereo, or to ping-pong, needs no new prepare.
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) samplesPerBlock, 2 };
    cleanLine.prepare (spec);
    lofiLine.prepare (spec);

    stereoMixer.prepare (spec);
    monoMixer.prepare ({ sampleRate, (juce::uint32) samplesPerBlock, 1 });
    // With the balanced rule the dry gain stays at 1 up to a wet proportion of 0.5, which is why
    // the process methods halve "mix" before setting it.
    for (auto* mixer : { &stereoMixer, &monoMixer })
        mixer->setMixingRule (juce::dsp::DryWetMixingRule::balanced);

    for (auto* smoother : { &delaySmooth, &cutoffSmooth })
    {
        smoother->reset ((int) std::floor (smoothingSeconds * fs));
        smoother->setCurrentAndTargetValue (smoother->getTargetValue());
    }

    feedbackSmooth.prepare (sampleRate, samplesPerBlock);
    feedbackSmooth.setRampLengthSeconds (feedbackRampSeconds);
    feedbackSmooth.reset();

    processedSinceClear = false;
    prepared = true;
}

// Clearing the flag along with the memory keeps processAudio away from the freed lines until
// prepare has run again.
void DelayModule::releaseMemory()
{
    cleanLine.delay.releaseMemory();
    lofiLine.releaseMemory();
    prepared = false;
}

// Gives the unclamped target in samples: 100 ms at 48 kHz is 100 * 48000 * 0.001 = 4800. With sync
// on, the host tempo is read afresh on each call, so a tempo change becomes a new target that the
// smoother glides to.
float DelayModule::getDelayTargetSamples() const noexcept
{
    if (tempoSyncParam->load() == 1.0f)
    {
        const auto* tempo = getHostTempo();
        const auto bpm = usableTempo (tempo != nullptr ? tempo->load() : 120.0);
        return (float) rhythmParam->getRhythm().getTimeSeconds (bpm) * fs;
    }
    return timeMsParam->getCurrentValue() * fs * 0.001f;
}

// Only the selected line is set. The other may hold stale settings, which does no harm because
// both loops call this before their first pop of every block.
void DelayModule::updateLines (float delaySamples, float cutoffHz, int delayType) noexcept
{
    if (delayType == 0)
    {
        // The limit is 1048576 samples, about 21.8 s at 48 kHz. The knob's 2000 ms need only 96000
        // there, so it is long synced notes at slow tempos that reach it.
        cleanLine.setDelay (juce::jlimit (0.0f, (float) maxCleanDelaySamples, delaySamples));
        cleanLine.filter.setCutoffFrequency (cutoffHz);
    }
    else
    {
        lofiLine.setDelay (delaySamples);
        lofiLine.updateFilterCoefficients (cutoffHz);
    }
}

void DelayModule::clearLines() noexcept
{
    // The loop filter keeps its own state apart from the delay memory; left in place, it would
    // leak a remnant of the old signal into the emptied line.
    std::fill (cleanLine.filter.ic1eq.begin(), cleanLine.filter.ic1eq.end(), 0.0f);
    std::fill (cleanLine.filter.ic2eq.begin(), cleanLine.filter.ic2eq.end(), 0.0f);
    cleanLine.delay.reset();
    lofiLine.clear();
}

void DelayModule::processAudio (juce::AudioBuffer<float>& buffer)
{
    if (! prepared)
    {
        // Released and not prepared again: nothing to delay with.
        outputBufferSlot (0) = &buffer;
        return;
    }

    const auto numSamples = buffer.getNumSamples();
    // The gain curve keeps the loop decaying: full feedback gives 0.67^0.9, about 0.70. The
    // smoother writes one gain per sample, and both loops read them by sample index.
    feedbackSmooth.process (feedbackGain (feedbackParam->getCurrentValue()), numSamples);
    const auto* fb = feedbackSmooth.getBuffer();

    ferrox::processors::setSmootherTarget (delaySmooth, getDelayTargetSamples());
    ferrox::processors::setSmootherTarget (cutoffSmooth, freqParam->getCurrentValue());

    const auto delayType = (int) delayTypeParam->load();
    if (delayType != lastDelayType)
    {
        // The other line's echoes must not come back when the type returns.
        clearLines();
        lastDelayType = delayType;
    }

    if (pingPongParam->load() != 0.0f)
        processPingPong (buffer, delayType, fb);
    else
        processNormal (buffer, delayType, fb);

    // Tells the next bypassed block that the lines hold signal to wipe.
    processedSinceClear = true;
}

// Each channel feeds back into itself, and the buffer is overwritten with the pure wet signal
// before mixing. Channels beyond the second are left as they came.
void DelayModule::processNormal (juce::AudioBuffer<float>& buffer, int delayType, const float* fb)
{
    const auto numChannels = juce::jmin (buffer.getNumChannels(), 2);
    const auto numSamples = buffer.getNumSamples();

    auto& mixer = numChannels == 1 ? monoMixer : stereoMixer;
    // For "mix" at 0.5 the proportion is 0.25, so the balanced rule gives dry 1 and wet 2 * 0.25 =
    // 0.5. Full mix gives 1 and 1: the dry signal is never turned down.
    mixer.setWetMixProportion (juce::jlimit (0.0f, 1.0f, mixParam->getCurrentValue() * 0.5f));
    juce::dsp::AudioBlock<float> block { buffer.getArrayOfWritePointers(), (size_t) numChannels, (size_t) numSamples };
    // Has to come before the loop, which overwrites the input in place.
    mixer.pushDrySamples (block);

    // The smoothers are shared by the channels: one step per sample frame.
    const auto ramping = delaySmooth.isSmoothing() || cutoffSmooth.isSmoothing();
    // Steady settings need one update for the whole block, which spares recomputing the filter
    // coefficients at every sample.
    if (! ramping)
        updateLines (delaySmooth.getTargetValue(), cutoffSmooth.getTargetValue(), delayType);

    auto* const* x = buffer.getArrayOfWritePointers();
    for (int i = 0; i < numSamples; ++i)
    {
        if (ramping)
            updateLines (delaySmooth.getNextValue(), cutoffSmooth.getNextValue(), delayType);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            if (delayType == 0)
            {
                // The repeat is read before the new sample goes in, since the pushed value
                // contains it.
                const auto y = cleanLine.popSample (ch);
                cleanLine.pushSample (ch, x[ch][i] + fb[i] * y);
                x[ch][i] = y;
            }
            else
            {
                const auto y = lofiLine.popSample (ch);
                lofiLine.pushSample (ch, x[ch][i] + fb[i] * y);
                x[ch][i] = y;
            }
        }
    }

    mixer.mixWetSamples (block);
    outputBufferSlot (0) = &buffer;
}

// The two lines form one loop, each feeding the other. An input click with a 100 ms delay comes
// out on channel 0 at 100 ms, channel 1 at 200 ms and channel 0 again at 300 ms, losing one
// feedback gain per hop.
void DelayModule::processPingPong (juce::AudioBuffer<float>& buffer, int delayType, const float* fb)
{
    const auto numSamples = buffer.getNumSamples();
    auto* work = &buffer;
    if (buffer.getNumChannels() < 2)
    {
        // A buffer with fewer than two channels has no room for the second side, so the work moves
        // to a stereo copy. Resizing does not allocate while the block is no longer than the
        // largest size used so far.
        pingPongBuffer.setSize (2, numSamples, false, false, true);
        if (buffer.hasBeenCleared())
            pingPongBuffer.clear();
        else
            for (int ch = 0; ch < 2; ++ch)
                pingPongBuffer.copyFrom (ch, 0, buffer, 0, 0, numSamples);
        work = &pingPongBuffer;
    }

    stereoMixer.setWetMixProportion (juce::jlimit (0.0f, 1.0f, mixParam->getCurrentValue() * 0.5f));
    juce::dsp::AudioBlock<float> block { work->getArrayOfWritePointers(), 2, (size_t) numSamples };
    stereoMixer.pushDrySamples (block);

    auto* w0 = work->getWritePointer (0);
    auto* w1 = work->getWritePointer (1);
    if (work == &buffer)
    {
        for (int i = 0; i < numSamples; ++i)
            w0[i] = (w0[i] + w1[i]) * 0.5f;
    }

    const auto ramping = delaySmooth.isSmoothing() || cutoffSmooth.isSmoothing();
    if (! ramping)
        updateLines (delaySmooth.getTargetValue(), cutoffSmooth.getTargetValue(), delayType);

    for (int i = 0; i < numSamples; ++i)
    {
        if (ramping)
            updateLines (delaySmooth.getNextValue(), cutoffSmooth.getNextValue(), delayType);

        // Line 0 takes the input and the other line's repeat; line 1 only line 0's.
        const auto input = w0[i] + w1[i];
        float y0, y1;
        if (delayType == 0)
        {
            // Both lines are popped before either is pushed, so each feeds the other with the
            // repeat of the same sample.
            y0 = cleanLine.popSample (0);
            y1 = cleanLine.popSample (1);
            cleanLine.pushSample (0, fb[i] * y1 + input);
            cleanLine.pushSample (1, fb[i] * y0);
        }
        else
        {
            y0 = lofiLine.popSample (0);
            y1 = lofiLine.popSample (1);
            lofiLine.pushSample (0, fb[i] * y1 + input);
            lofiLine.pushSample (1, fb[i] * y0);
        }
        w0[i] = y0;
        w1[i] = y1;
    }

    stereoMixer.mixWetSamples (block);
    // For a mono input this is the member buffer, so its contents must stay untouched until the
    // next block for whoever reads the slot.
    outputBufferSlot (0) = work;
}

void DelayModule::processAudioBypassed (juce::AudioBuffer<float>& buffer)
{
    // Only the first bypassed block after processing pays for the wipe, which covers more than a
    // million samples in the clean line. Without it, echoes from before the bypass would sound
    // when the effect returns.
    if (processedSinceClear)
    {
        clearLines();
        pingPongBuffer.clear();
        processedSinceClear = false;
    }
    outputBufferSlot (0) = &buffer;
}

FERROX_PROCESSOR_FACTORY (DelayModule);
