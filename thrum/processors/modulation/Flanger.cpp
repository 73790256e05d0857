/*
 * Sweeps one short delay per channel inside the saturating feedback loop it shares with the
 * chorus. A block passes through three stages: LFO values from the oscillators or a cable, then
 * smoothed delays and feedback gains, then the sample loop that works on the audio in place. Each
 * stage reads arrays the one before has filled, and prepare has to have sized them first.
 */
#include "Flanger.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/core/ProjectLinks.h>

using ferrox::modulation::DelayType;
using ferrox::modulation::ModulationPorts;

namespace
{
ParameterList createParameterLayout()
{
    using namespace ferrox::ParamUtils;
    ParameterList params;
    createOnOffParameter (params, true);
    createPercentParameter (params, juce::ParameterID { "rate", 0 }, "Rate", 0.5f);

    // 4.5 ms at the middle of the knob.
    const juce::NormalisableRange<float> delayRange { 0.0f, 20.0f, 0.0f, 0.46468335f };
    // The skew gives the short times more of the knob: 2 ms sits at (2 / 20)^0.4647, about 0.34 of
    // the travel, where a linear range would put it at 0.1.
    createTimeMsParameter (params, juce::ParameterID { "delayAmount", 0 }, "Amount", delayRange, 2.0f);
    createTimeMsParameter (params, juce::ParameterID { "delayOffset", 0 }, "Offset", delayRange, 1.0f);

    createPercentParameter (params, juce::ParameterID { "feedback", 0 }, "Feedback", 0.0f);
    createPercentParameter (params, juce::ParameterID { "mix", 0 }, "Mix", 0.5f);
    createDelayTypeParameter (params, "delay_type", { "Clean", "Lo-Fi" }, 0);
    return params;
}
} // namespace

Flanger::Flanger (juce::UndoManager* undoManager)
    : BaseProcessor ("Flanger",
                     createParameterLayout(),
                     PortTypeList { PortType::Audio, PortType::Modulation },
                     PortTypeList { PortType::Audio, PortType::Modulation },
                     undoManager)
{
    auto& tree = getVTS();
    // The casts give null for an ID or type that does not match createParameterLayout. Later code
    // uses the pointers unchecked.
    rateParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("rate"));
    feedbackParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("feedback"));
    amountParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("delayAmount"));
    offsetParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("delayOffset"));
    mixParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("mix"));
    delayTypeParam = tree.getRawParameterValue ("delay_type");
    jassert (rateParam != nullptr && feedbackParam != nullptr && amountParam != nullptr && offsetParam != nullptr && mixParam != nullptr
             && delayTypeParam != nullptr);

    addPopupMenuParameter ("delay_type");

    // Yellow brightened by 0.1 for the power button.
    uiOptions.backgroundColour = juce::Colour { 0xFF6A66BE };
    uiOptions.powerColour = juce::Colour { 0xFFFFFF17 };
    uiOptions.description = "A flanger effect. Use the right-click menu to enable lo-fi mode.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
    uiOptions.infoLink = ferrox::projectWebPage;

    // A cable on the modulation input takes the place of the LFOs.
    disabledWhenConnected[ModulationPorts::modulationPort] = juce::StringArray { "rate" };
}

void Flanger::prepare (double sampleRate, int samplesPerBlock)
{
    fs = (float) sampleRate;

    for (size_t ch = 0; ch < numChannels; ++ch)
    {
        voices[ch].prepare (sampleRate, samplesPerBlock);
        // Both LFOs get the same start here; the setState call below then turns the right one
        // round, so it has to follow this loop.
        ferrox::modulation::startLfo (lfos[ch], sampleRate, -1.0f, 0.0f);
        lfoValues[ch].resize ((size_t) samplesPerBlock, 0.0f);
        delays[ch].resize ((size_t) samplesPerBlock, 0.0f);
        gains[ch].resize ((size_t) samplesPerBlock, 0.0f);

        // All three glides take 10 ms, which is 480 samples at 48 kHz. Amount and offset move the
        // read position directly, so an unsmoothed knob step would make it jump.
        for (auto* smoother : { &amount[ch], &offset[ch], &feedbackGain[ch] })
            smoother->reset ((int) std::floor (0.01 * sampleRate));
    }

    // (sin phi, cos phi) for phi = pi/2 in single precision: the right channel runs half a period behind.
    lfos[1].setState (1.0f, -4.3711388e-8f);

    loop.prepare (sampleRate, samplesPerBlock);
    // Clears the splitter's state, so that nothing from an earlier run reaches the first block
    // that comes from a cable.
    splitter.reset();
}

// Both channels run at the same frequency, so the phase distance set in prepare is kept. Only the
// left LFO goes to the modulation output.
void Flanger::fillLfos (float* modulation, int numSamples) noexcept
{
    const auto frequency = lfoFrequency (rateParam->getCurrentValue());
    for (size_t ch = 0; ch < numChannels; ++ch)
        ferrox::modulation::runLfo (lfos[ch], frequency, lfoValues[ch].data(), numSamples);

    std::copy (lfoValues[0].data(), lfoValues[0].data() + numSamples, modulation);
}

// Passed to the loop as a callback in normal and bypassed processing alike, since the loop does
// not own the voices.
void Flanger::clearLines() noexcept
{
    for (auto& voice : voices)
        voice.clear();
}

void Flanger::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    // The LFO, delay and gain arrays all have the length given to prepare, and the loops below
    // write to them without a check.
    jassert (numSamples <= (int) lfoValues[0].size()); // the graph splits longer blocks

    auto& ports = loop.getPorts();
    const auto fromCable = ports.fillModulation (*this, numSamples, [this] (float* destination, int n) { fillLfos (destination, n); });
    if (fromCable)
    {
        const auto* modulation = ports.getModulation().getReadPointer (0);
        // The left channel starts from the cable's signal and the splitter fills the right one. It
        // works on a copy, because the port's buffer is also handed on as the modulation output.
        std::copy (modulation, modulation + numSamples, lfoValues[0].data());
        splitter.processBlock (lfoValues[0].data(), lfoValues[1].data(), numSamples);
    }

    const auto type = (int) delayTypeParam->load() == 0 ? DelayType::Clean : DelayType::LoFi;
    const auto gainTarget = ferrox::modulation::ModulatedDelayLoop::feedbackGain (feedbackParam->getCurrentValue(), type);
    // Milliseconds to samples: 2 ms at 48 kHz is 2 x 48000 x 0.001 = 96.
    const auto amountSamples = amountParam->getCurrentValue() * fs * 0.001f;
    const auto offsetSamples = offsetParam->getCurrentValue() * fs * 0.001f;

    loop.processAudio (*this, numSamples, mixParam->getCurrentValue(), type, [this] { clearLines(); }, [&] (float* left, float* right) {
        // The delays and the feedback gains follow the controls and the LFOs
        // alone: the block's first, then the loop itself.
        for (size_t ch = 0; ch < numChannels; ++ch)
        {
            voices[ch].updateCoefficients (type);

            // Targets are set once per block, and the smoothers spread the change over the samples
            // that follow, across block borders if need be.
            feedbackGain[ch].setTargetValue (gainTarget);
            amount[ch].setTargetValue (amountSamples);
            offset[ch].setTargetValue (offsetSamples);

            const auto* lfo = lfoValues[ch].data();
            auto* d = delays[ch].data();
            for (int i = 0; i < numSamples; ++i)
            {
                const auto m = amount[ch].getNextValue();
                const auto o = offset[ch].getNextValue();
                // The offset goes before the amount, and as both are floats a swap would still
                // compile. The amount is the fixed part and the offset the swept one: with 96 and
                // 48 samples the delay runs from 0.05 x 24 + 96 = 97.2 to 1.95 x 24 + 96 = 142.8.
                d[i] = sweptDelay (lfo[i], o, m);
            }

            auto* g = gains[ch].data();
            for (int i = 0; i < numSamples; ++i)
                g[i] = feedbackGain[ch].getNextValue();
        }

        if (type == DelayType::Clean)
            runLoop<DelayType::Clean> (left, right, numSamples);
        else
            runLoop<DelayType::LoFi> (left, right, numSamples);
    });

    // Both slots point into the loop's ports, so the buffers have to stay alive and unchanged
    // until the next processor has read them.
    outputBufferSlot (0) = &ports.getAudioOutput();
    outputBufferSlot (1) = &ports.getModulation();
}

// The delay type is a template argument, so the test inside the sample loop is resolved at compile
// time. Audio is overwritten in place, sample by sample.
template <DelayType type>
void Flanger::runLoop (float* left, float* right, int numSamples) noexcept
{
    // The two channels run side by side, so that both saturations take one
    // vector step, and so do the clean lines' read windows.
    const auto* dLeft = delays[0].data();
    const auto* dRight = delays[1].data();
    const auto* gLeft = gains[0].data();
    const auto* gRight = gains[1].data();
    ferrox::modulation::LagrangeWindows windows;
    for (int i = 0; i < numSamples; ++i)
    {
        // Takes both inputs together, before left[i] and right[i] are overwritten below.
        const auto [uLeft, uRight] = loop.saturatePair (left[i], right[i]);
        if constexpr (type == DelayType::Clean)
        {
            // _mm_setr_ps puts its first argument in lane 0, so the lane number equals the channel
            // number used below. Just two of the four lanes carry a delay; the others are filled
            // with zeros and not read.
            windows.set (_mm_setr_ps (dLeft[i], dRight[i], 0.0f, 0.0f), (float) ferrox::modulation::ModulatedDelayVoice::maximumDelaySamples);
            left[i] = loop.finishSample (0, voices[0].processClean (uLeft, windows, 0), gLeft[i]);
            right[i] = loop.finishSample (1, voices[1].processClean (uRight, windows, 1), gRight[i]);
        }
        else
        {
            // The lo-fi voices take their delay as a plain number, so no windows are set on this
            // path.
            left[i] = loop.finishSample (0, voices[0].processLoFi (uLeft, dLeft[i]), gLeft[i]);
            right[i] = loop.finishSample (1, voices[1].processLoFi (uRight, dRight[i]), gRight[i]);
        }
    }
}

// The LFOs and smoothers stand still while bypassed and carry on from the same values afterwards.
// The output slots are set here too, as the graph reads them in either state.
void Flanger::processAudioBypassed (juce::AudioBuffer<float>& buffer)
{
    loop.processBypassed (*this, buffer.getNumSamples(), [this] { clearLines(); });

    outputBufferSlot (0) = &loop.getPorts().getAudioOutput();
    outputBufferSlot (1) = &loop.getPorts().getModulation();
}

FERROX_PROCESSOR_FACTORY (Flanger);
