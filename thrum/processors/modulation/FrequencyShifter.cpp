/*
 * Shifts every frequency of the input by the same number of hertz, by multiplying two quadrature
 * paths with a sine and cosine carrier, and feeds the filtered result back. The mode decides how
 * the three voices are used: one per channel, one per channel with the second carrier inverted, or
 * three at different shifts spread across stereo. Voices share one carrier buffer and one block of
 * feedback gains, so runCarrier and feedbackGain.process have to come before each use of shift.
 * The wet signal is then high-passed and mixed with a dry copy taken at the start. The spread
 * slider's code at the end keeps it enabled in the spread mode alone.
 */
#include "FrequencyShifter.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/core/ProjectLinks.h>
#include <thrum/core/gui/HostContextProvider.h>

namespace
{
constexpr float halfPi = 1.5707964f;
constexpr float highPassHz = 20.0f;

// The feedback path's bandwidth, 1.6 MHz: far above the audio band (at 20 kHz a phase
// lag of 2 degrees at 48 kHz, under 1 degree from 192 kHz on).
// Where the splitter's paths leave quadrature, above its band, the voice's output
// can exceed its input by up to 3 dB, so the loop must not pass those frequencies:
// with the splitter mapped to a high rate they lie just below the Nyquist frequency,
// where, unfiltered, the loop would grow faster the higher the rate.
constexpr double loopCornerRadiansPerSecond = 1.0e7;
// The slider compares the mode's choice index with this number while the audio code tests
// Mode::Spread, so the two have to name the same mode.
constexpr int spreadModeIndex = 2;

ParameterList createParameterLayout()
{
    using namespace ferrox::ParamUtils;
    ParameterList params;
    createOnOffParameter (params, true);
    createShiftParameter (params, "shift", { -20.0f, 20.0f }, 0.0f, &formatTwoDecimals, &parseFloatText);
    createPercentParameter (params, juce::ParameterID { "feedback", 0 }, "Feedback", 0.0f);
    createBipolarPercentParameter (params, juce::ParameterID { "spread", 0 }, "Spread", 0.5f);
    createPercentParameter (params, juce::ParameterID { "mix", 0 }, "Mix", 1.0f);
    params.push_back (std::make_unique<ferrox::EnumChoiceParameter<FrequencyShifter::Mode>> (juce::ParameterID { "mode", 0 }, "Mode",
                                                                                             FrequencyShifter::Mode::Plain));
    return params;
}
} // namespace

FrequencyShifter::FrequencyShifter (juce::UndoManager* undoManager)
    : BaseProcessor ("Laser Trem", createParameterLayout(), undoManager)
{
    auto& tree = getVTS();
    shiftParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("shift"));
    spreadParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("spread"));
    modeParam = dynamic_cast<ferrox::EnumChoiceParameter<Mode>*> (tree.getParameter ("mode"));
    auto* feedbackParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("feedback"));
    auto* mixParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("mix"));
    jassert (shiftParam != nullptr && spreadParam != nullptr && modeParam != nullptr && feedbackParam != nullptr && mixParam != nullptr);

    // The square root brings the feedback in early on the knob: 0.25 already gives 0.475. The top
    // value is 0.95, which keeps the gain below one.
    feedbackGain.mapping = [] (float v) { return 0.95f * std::sqrt (v); };
    dryGain.mapping = [] (float v) { return std::sin ((1.0f - v) * halfPi); };
    // Together with the dry curve this is an equal-power mix: the squares of the two gains add up
    // to 1. At 0.5 both are about 0.707.
    wetGain.mapping = [] (float v) { return std::sin (v * halfPi); };
    feedbackGain.attachParameter (feedbackParam);
    dryGain.attachParameter (mixParam);
    wetGain.attachParameter (mixParam);
    for (auto* smoother : { &feedbackGain, &dryGain, &wetGain })
        smoother->setRampLengthSeconds (0.05);

    addPopupMenuParameter ("mode");

    // Pale violet red brightened by 0.1.
    uiOptions.backgroundColour = juce::Colour { 0xFFDE7D9C };
    uiOptions.powerColour = juce::Colour { 0xFFFFFF00 };
    uiOptions.description = "A tremolo-style effect using frequency shifting.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
    uiOptions.infoLink = ferrox::projectWebPage;
}

void FrequencyShifter::prepare (double sampleRate, int samplesPerBlock)
{
    preparedBlockSize = samplesPerBlock;
    // Reserves two channels of a full block, so that the setSize calls in processAudio, which
    // avoid reallocating, find enough memory for up to two channels.
    outputBuffer.setSize (2, samplesPerBlock);
    dryBuffer.setSize (2, samplesPerBlock);

    for (auto* smoother : { &feedbackGain, &dryGain, &wetGain })
        smoother->prepare (sampleRate, samplesPerBlock);

    feedbackValues = {};
    // Holds two runs of one block each, the sines and then the cosines.
    carrierBuffer.resize (2 * (size_t) samplesPerBlock, 0.0f);

    for (auto& splitter : splitters)
        splitter.prepare (sampleRate);
    for (auto& carrier : carriers)
        carrier.prepare (sampleRate);

    // 1 / (1 + s / wc) by the bilinear transform with the splitter's constant 2 fs, unwarped like the
    // splitter's own network (the corner lies above the Nyquist frequency at every rate).
    const auto k = 2.0 * sampleRate;
    // At 48 kHz, k is 96000, which gives b0 = b1 = 0.9905 and a1 = 0.9810. The gain at 0 Hz is (b0
    // + b1) / (1 + a1) = 1, and equal b0 and b1 bring it to zero at the Nyquist frequency.
    loopFilter.b0 = loopFilter.b1 = (float) (loopCornerRadiansPerSecond / (k + loopCornerRadiansPerSecond));
    loopFilter.a1 = (float) ((loopCornerRadiansPerSecond - k) / (k + loopCornerRadiansPerSecond));
    loopFilter.reset();

    highPass.setCorner (highPassHz, (float) sampleRate);
    // Stored in the same one-bit form that applyModeChange compares, so the first block after
    // prepare does not count as a mode change.
    rememberedMode = 1 << modeParam->getIndex();
}

// Both processing methods call this first, so a change made during bypass is noticed too. The
// reset is needed because a voice changes its job with the mode: voice 1 is the second channel in
// the other modes but the centre in the spread mode, and its old feedback would belong to another
// signal.
void FrequencyShifter::applyModeChange() noexcept
{
    const auto mode = 1 << modeParam->getIndex();
    if (mode == rememberedMode)
        return;

    // A new mode starts every voice afresh; the high-pass runs on.
    rememberedMode = mode;
    feedbackValues = {};
    loopFilter.reset();
    for (auto& carrier : carriers)
        carrier.reset();
    for (auto& splitter : splitters)
        splitter.reset();
}

// Overwrites the shared carrier buffer, so each carrier has to be used by shift before the next
// one is run. The oscillator keeps its phase from block to block.
void FrequencyShifter::runCarrier (int voice, float frequencyHz, int numSamples) noexcept
{
    // The carrier turns backwards: its (sin, cos) pair then shifts up for a positive frequency.
    auto& carrier = carriers[(size_t) voice];
    carrier.setFrequency (-frequencyHz);
    auto* sines = carrierBuffer.data();
    auto* cosines = sines + numSamples;
    for (int n = 0; n < numSamples; ++n)
    {
        const auto [s, c] = carrier.processQuadrature();
        sines[n] = s;
        cosines[n] = c;
    }
    // The cosines start right after the samples of this block, not at a fixed place: after a block
    // of 64 they begin at index 64. shift needs this length to find them.
    carrierLength = numSamples;
}

// Runs one voice over a block. With accumulate the result is added to the output, which lets
// several voices share a channel but needs a defined content there beforehand; without it the
// output is overwritten.
template <bool accumulate>
void FrequencyShifter::shift (int voice, const float* input, float* output, int numSamples) noexcept
{
    auto& splitter = splitters[(size_t) voice];
    // A reference, so the last feedback value is kept for the voice's next block.
    auto& v = feedbackValues[(size_t) voice];
    const auto* g = feedbackGain.getBuffer();
    const auto* sines = carrierBuffer.data();
    const auto* cosines = sines + carrierLength;

    for (int n = 0; n < numSamples; ++n)
    {
        // The feedback is the filtered result of the previous sample, as v is not updated until
        // further down.
        const auto [out1, out2] = splitter.processSample (input[n] + g[n] * v);
        // Adding the two products cancels one sideband and keeps the other, so that a frequency
        // moves one way instead of splitting into a sum and a difference. The sign of the
        // carrier's frequency picks the direction.
        const auto result = out1 * sines[n] + out2 * cosines[n];
        // Only the feedback path is filtered; the output takes the result as it is.
        v = loopFilter.processSample (result, (size_t) voice);
        if constexpr (accumulate)
            output[n] += result;
        else
            output[n] = result;
    }
}

void FrequencyShifter::processAudio (juce::AudioBuffer<float>& buffer)
{
    applyModeChange();

    const auto numSamples = buffer.getNumSamples();
    const auto numInputChannels = buffer.getNumChannels();
    jassert (numSamples <= preparedBlockSize); // the graph splits longer blocks
    const auto mode = modeParam->get();
    // Plain mode keeps the input's channel count, while the other two modes produce stereo even
    // from a mono input.
    const auto numOutputChannels = mode == Mode::Plain ? numInputChannels : 2;

    outputBuffer.setSize (numOutputChannels, numSamples, false, false, true);
    dryBuffer.setSize (numOutputChannels, numSamples, false, false, true);
    // The dry copy has to be made before the spread branch, which overwrites channel 0 of the
    // input with the mono mix. The modulo feeds a mono input to both output channels.
    for (int ch = 0; ch < numOutputChannels; ++ch)
        dryBuffer.copyFrom (ch, 0, buffer, ch % numInputChannels, 0, numSamples);

    // Fills the gain values that shift reads. It runs once per block for all voices, as another
    // call would move the smoother on again.
    feedbackGain.process (numSamples);

    const auto f = shiftParam->getCurrentValue();
    if (mode != Mode::Spread)
    {
        runCarrier (0, f, numSamples);
        for (int ch = 0; ch < numOutputChannels; ++ch)
        {
            // Negating the sines and cosines turns the right carrier by half a period but leaves
            // its direction, so both channels shift the same way. This is done in place, which
            // works because the left channel has already used the buffer.
            if (mode == Mode::Stereo && ch == 1)
                juce::FloatVectorOperations::negate (carrierBuffer.data(), carrierBuffer.data(), 2 * numSamples);
            shift<false> (ch, buffer.getReadPointer (ch % numInputChannels), outputBuffer.getWritePointer (ch), numSamples);
        }
    }
    else
    {
        auto* mono = buffer.getWritePointer (0);
        if (numInputChannels > 1)
        {
            for (int ch = 1; ch < numInputChannels; ++ch)
                juce::FloatVectorOperations::add (mono, buffer.getReadPointer (ch), numSamples);
            // Averages the channels, so that two identical inputs give the same level as one.
            buffer.applyGain (1.0f / (float) numInputChannels);
        }

        // The voices below add to the output, so old samples have to go first.
        outputBuffer.clear();
        // The spread is a ratio, not a distance in hertz: at 0.5, b is about 1.414, and a shift of
        // 10 Hz gives 7.07 on the left and 14.14 on the right. A negative spread makes b less than
        // 1 and swaps the sides.
        const auto b = std::pow (2.0f, spreadParam->getCurrentValue());
        auto* left = outputBuffer.getWritePointer (0);
        auto* right = outputBuffer.getWritePointer (1);

        // The centre voice sits in both channels at half level, the outer ones a side each.
        runCarrier (1, f, numSamples);
        shift<true> (1, mono, left, numSamples);
        juce::FloatVectorOperations::copy (right, left, numSamples);
        // Halves the centre voice while it is still alone in the buffer. After the outer voices
        // are added, this would halve them as well.
        outputBuffer.applyGain (0.5f);

        runCarrier (0, f / b, numSamples);
        shift<true> (0, mono, left, numSamples);
        runCarrier (2, f * b, numSamples);
        shift<true> (2, mono, right, numSamples);
    }

    // A downward shift can carry low partials close to 0 Hz, for example 25 Hz shifted by -20 to 5
    // Hz, and the high-pass weakens these. It comes before the mix, so the dry signal is left
    // alone.
    for (int ch = 0; ch < numOutputChannels; ++ch)
        highPass.process (outputBuffer.getWritePointer (ch), numSamples, ch);

    wetGain.process (numSamples);
    dryGain.process (numSamples);
    for (int ch = 0; ch < numOutputChannels; ++ch)
    {
        auto* out = outputBuffer.getWritePointer (ch);
        // The wet gain has to be applied before the dry signal is added, or it would scale both.
        juce::FloatVectorOperations::multiply (out, wetGain.getBuffer(), numSamples);
        juce::FloatVectorOperations::addWithMultiply (out, dryBuffer.getReadPointer (ch), dryGain.getBuffer(), numSamples);
    }

    outputBufferSlot (0) = &outputBuffer;
}

void FrequencyShifter::processAudioBypassed (juce::AudioBuffer<float>& buffer)
{
    applyModeChange();

    const auto numSamples = buffer.getNumSamples();
    jassert (numSamples <= preparedBlockSize);
    // The output takes the input's channel count here, whatever the mode. Avoiding reallocation
    // keeps the memory reserved in prepare in use.
    outputBuffer.makeCopyOf (buffer, true);

    // The smoothers keep moving so that switching on does not jump; the voices stand still.
    for (auto* smoother : { &feedbackGain, &dryGain, &wetGain })
        smoother->process (numSamples);

    outputBufferSlot (0) = &outputBuffer;
}

bool FrequencyShifter::getCustomComponents (juce::OwnedArray<juce::Component>& components, ferrox::HostContextProvider& hostContextProvider)
{
    // The array takes ownership of the control, which refers to the spread parameter and therefore
    // must not outlive this processor.
    components.add (std::make_unique<SpreadControl> (getVTS(), *spreadParam, hostContextProvider));
    return false;
}

//==============================================================================
SpreadControl::SpreadControl (juce::AudioProcessorValueTreeState& vts, ferrox::FloatParameter& spreadParam, ferrox::HostContextProvider& hostContextProvider)
    : ModulatableSlider (spreadParam, hostContextProvider),
      modeParam (vts.getParameter ("mode"))
{
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (vts, "spread", *this);

    jassert (modeParam != nullptr);
    // The callback receives the choice index rather than the 0 to 1 value, and runs on the message
    // thread, where setEnabled may be called. No initial update is requested here;
    // visibilityChanged sets the first state.
    modeAttachment = std::make_unique<juce::ParameterAttachment> (
        *modeParam, [this] (float newModeIndex) { enableForMode (newModeIndex); }, vts.undoManager);

    hostContextProvider.registerParameterComponent (*this, spreadParam);
    setName ("spread__");
}

SpreadControl::~SpreadControl()
{
    // The attachments go before the slider they drive.
    modeAttachment.reset();
    attachment.reset();
}

void SpreadControl::enableForMode (float modeIndex)
{
    // The index arrives as a float, so it is rounded before the comparison instead of being
    // compared exactly.
    setEnabled (juce::roundToInt (modeIndex) == spreadModeIndex);
}

void SpreadControl::visibilityChanged()
{
    ModulatableSlider::visibilityChanged();
    setName ("Spread");
    // getValue returns the normalised 0 to 1 value, which has to be converted to the index that
    // enableForMode expects. Reading it here also brings the enabled state up to date each time
    // the control is shown.
    enableForMode (modeParam->convertFrom0to1 (modeParam->getValue()));
}

FERROX_PROCESSOR_FACTORY (FrequencyShifter);
