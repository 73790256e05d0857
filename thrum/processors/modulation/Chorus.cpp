/*
 * Thickens a sound by summing two modulated delay voices per channel inside a saturating feedback
 * loop. prepare sizes the per-block arrays, so it has to run before any processing. For each block
 * the LFO arrays are filled first, from the oscillators or from a cable, then the smoothed delays
 * and feedback gains are worked out, and only then does the sample loop run over the audio. The
 * port buffers belong to the shared loop object, and the output slots point at them.
 */
#include "Chorus.h"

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
    createPercentParameter (params, juce::ParameterID { "depth", 0 }, "Depth", 0.5f);
    createPercentParameter (params, juce::ParameterID { "feedback", 0 }, "Feedback", 0.0f);
    createPercentParameter (params, juce::ParameterID { "mix", 0 }, "Mix", 0.5f);
    // The order of the choices matters: processAudio takes index 0 as clean and any other as
    // lo-fi.
    createDelayTypeParameter (params, "delay_type", { "Clean", "Lo-Fi" }, 0);
    return params;
}

// (sin phi, cos phi) for phi = -pi/3 and pi/3, as single-precision numbers.
constexpr float sinThird = 0.86602545f;
constexpr float cosThird = 0.49999997f;
} // namespace

Chorus::Chorus (juce::UndoManager* undoManager)
    : BaseProcessor ("Chorus",
                     createParameterLayout(),
                     PortTypeList { PortType::Audio, PortType::Modulation },
                     PortTypeList { PortType::Audio, PortType::Modulation },
                     undoManager)
{
    auto& tree = getVTS();
    // Each ID has to match createParameterLayout. A wrong ID or parameter type leaves a null
    // pointer, which the jassert below reports in debug builds only.
    rateParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("rate"));
    depthParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("depth"));
    feedbackParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("feedback"));
    mixParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("mix"));
    delayTypeParam = tree.getRawParameterValue ("delay_type");
    jassert (rateParam != nullptr && depthParam != nullptr && feedbackParam != nullptr && mixParam != nullptr && delayTypeParam != nullptr);

    addPopupMenuParameter ("delay_type");

    // Purple brightened by 0.25, yellow brightened by 0.1.
    uiOptions.backgroundColour = juce::Colour { 0xFF993399 };
    uiOptions.powerColour = juce::Colour { 0xFFFFFF17 };
    uiOptions.description = "A multi-phase chorus effect. Use the right-click menu to enable lo-fi mode.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
    uiOptions.infoLink = ferrox::projectWebPage;

    // A cable on the modulation input takes the place of the LFOs.
    disabledWhenConnected[ModulationPorts::modulationPort] = juce::StringArray { "rate" };
}

std::pair<float, float> Chorus::lfoFrequencies (float rate) noexcept
{
    // Both ranges are exponential, so equal knob steps multiply the frequencies by equal factors.
    // Rate 0 gives 0.005 and 0.5 Hz, rate 0.5 about 0.158 and 4.47 Hz, rate 1 gives 5 and 40 Hz.
    return { std::pow (1000.0f, rate) * 0.005f, std::pow (80.0f, rate) * 0.5f };
}

void Chorus::prepare (double sampleRate, int samplesPerBlock)
{
    fs = (float) sampleRate;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        for (int v = 0; v < numVoices; ++v)
        {
            voices[(size_t) ch][(size_t) v].prepare (sampleRate, samplesPerBlock);
            // Every LFO gets the same start here. The setState calls after the loop move two of
            // the four voices away from it, so they have to come later.
            ferrox::modulation::startLfo (slowLfos[(size_t) ch][(size_t) v], sampleRate, -1.0f, 0.0f);
            ferrox::modulation::startLfo (fastLfos[(size_t) ch][(size_t) v], sampleRate, -1.0f, 0.0f);
            slowValues[(size_t) ch][(size_t) v].resize ((size_t) samplesPerBlock, 0.0f);
            fastValues[(size_t) ch][(size_t) v].resize ((size_t) samplesPerBlock, 0.0f);
        }

        // Ramp lengths are whole samples: at 48 kHz the depths glide over 2400 and the feedback
        // gain over 480. The depths set the delay times, so a sudden step in them would make the
        // read position jump.
        depthA[(size_t) ch].reset ((int) std::floor (0.05 * sampleRate));
        depthB[(size_t) ch].reset ((int) std::floor (0.05 * sampleRate));
        feedbackGain[(size_t) ch].reset ((int) std::floor (0.01 * sampleRate));
        gains[(size_t) ch].resize ((size_t) samplesPerBlock, 0.0f);
        // One interleaved array holds all four voices, so that a sample's four delays lie side by
        // side for a single vector load in runLoop.
        delays.resize ((size_t) (numChannels * numVoices * samplesPerBlock), 0.0f);
    }

    // Voice 0 of the left and voice 1 of the right channel start a third of a half-period away.
    slowLfos[0][0].setState (-sinThird, cosThird);
    fastLfos[0][0].setState (-sinThird, cosThird);
    slowLfos[1][1].setState (sinThird, cosThird);
    fastLfos[1][1].setState (sinThird, cosThird);

    loop.prepare (sampleRate, samplesPerBlock);

    for (auto& splitter : splitters)
        splitter.reset();
}

// Advances all eight oscillators by one block and leaves their values in the slow and fast arrays.
// The modulation output gets half the sum of the first left voice's pair, which stays within +-1
// as long as both LFOs do.
void Chorus::fillLfos (float* modulation, int numSamples) noexcept
{
    const auto [slowHz, fastHz] = lfoFrequencies (rateParam->getCurrentValue());
    for (size_t ch = 0; ch < numChannels; ++ch)
    {
        for (size_t v = 0; v < numVoices; ++v)
        {
            ferrox::modulation::runLfo (slowLfos[ch][v], slowHz, slowValues[ch][v].data(), numSamples);
            ferrox::modulation::runLfo (fastLfos[ch][v], fastHz, fastValues[ch][v].data(), numSamples);
        }
    }

    for (int n = 0; n < numSamples; ++n)
        modulation[n] = 0.5f * (slowValues[0][0][(size_t) n] + fastValues[0][0][(size_t) n]);
}

// Fills the same arrays as fillLfos, so the delay calculation need not know the source. A
// full-scale sine on the cable makes each fast signal run through four cycles per slow one, as the
// fold peaks at -1, 0 and 1. In between, a slow value of 0.25 gives 4 x (0.25 - 0.25) = 0.
void Chorus::lfosFromModulation (const float* modulation, int numSamples) noexcept
{
    // Splitter 0 gives the left voices a quarter period apart; splitter 1
    // splits the left's second voice again for the right channel.
    std::copy (modulation, modulation + numSamples, slowValues[0][0].data());
    // The splitter is given the voices' own arrays, so the port's buffer, which is also the
    // modulation output, keeps the signal as it came.
    splitters[0].processBlock (slowValues[0][0].data(), slowValues[0][1].data(), numSamples);
    std::copy (slowValues[0][1].data(), slowValues[0][1].data() + numSamples, slowValues[1][0].data());
    splitters[1].processBlock (slowValues[1][0].data(), slowValues[1][1].data(), numSamples);

    // Each fast signal folds its slow one: 1 at 0, -1 at +-0.5, 1 at +-1.
    for (size_t ch = 0; ch < numChannels; ++ch)
        for (size_t v = 0; v < numVoices; ++v)
            for (size_t n = 0; n < (size_t) numSamples; ++n)
                fastValues[ch][v][n] = 4.0f * (std::abs (std::abs (slowValues[ch][v][n]) - 0.5f) - 0.25f);
}

// Both processing methods hand this to the loop as a callback, because the voices belong to this
// class and not to the loop.
void Chorus::clearLines() noexcept
{
    for (auto& channelVoices : voices)
        for (auto& voice : channelVoices)
            voice.clear();
}

void Chorus::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    // The per-block arrays are indexed without a check from here on, so a longer block would run
    // past their ends.
    jassert (numSamples <= (int) slowValues[0][0].size()); // the graph splits longer blocks

    auto& ports = loop.getPorts();
    // The LFO values have to be in place before the loop below reads them. When the signal comes
    // from a cable, lfosFromModulation writes them instead.
    const auto fromCable = ports.fillModulation (*this, numSamples, [this] (float* destination, int n) { fillLfos (destination, n); });
    if (fromCable)
        lfosFromModulation (ports.getModulation().getReadPointer (0), numSamples);

    const auto type = (int) delayTypeParam->load() == 0 ? DelayType::Clean : DelayType::LoFi;
    const auto depth = depthParam->getCurrentValue();
    // The gain depends on the delay type as well as on the knob, so a change of type can also set
    // off a ramp.
    const auto gainTarget = ferrox::modulation::ModulatedDelayLoop::feedbackGain (feedbackParam->getCurrentValue(), type);

    loop.processAudio (*this, numSamples, mixParam->getCurrentValue(), type, [this] { clearLines(); }, [&] (float* left, float* right) {
        // Everything but the loop itself follows the controls and the LFOs
        // alone: the voices' delays and the feedback gains of the block first.
        for (size_t ch = 0; ch < numChannels; ++ch)
        {
            for (auto& voice : voices[ch])
                voice.updateCoefficients (type);

            feedbackGain[ch].setTargetValue (gainTarget);
            // Depths are in samples: depth 0.5 at 48 kHz gives targets of 14.4 and 4.8. With both
            // LFOs at 0 the delay is then 19.2 samples, or 0.4 ms, and the LFOs move it between
            // 0.96 and 37.44.
            depthA[ch].setTargetValue (depth * fs * 0.0006f);
            depthB[ch].setTargetValue (depth * fs * 0.0002f);

            // Lane 2 ch + v of each group of four holds voice v of channel ch.
            auto* d = delays.data() + 2 * ch;
            const auto* s0 = slowValues[ch][0].data();
            const auto* s1 = slowValues[ch][1].data();
            const auto* f0 = fastValues[ch][0].data();
            const auto* f1 = fastValues[ch][1].data();
            for (int i = 0; i < numSamples; ++i)
            {
                // Both voices of a channel share one pair of smoothed depths, drawn once per
                // sample. Drawing them per voice would halve the ramp time.
                const auto a = depthA[ch].getNextValue();
                const auto b = depthB[ch].getNextValue();
                // For example, voice 1 of the right channel at sample 3 lands at 4 x 3 + 2 + 1 =
                // 15.
                d[4 * i] = voiceDelay (s0[i], f0[i], a, b);
                d[4 * i + 1] = voiceDelay (s1[i], f1[i], a, b);
            }

            auto* g = gains[ch].data();
            for (int i = 0; i < numSamples; ++i)
                g[i] = feedbackGain[ch].getNextValue();
        }

        // The type is settled once per block, which keeps the branch out of the sample loop.
        if (type == DelayType::Clean)
            runLoop<DelayType::Clean> (left, right, numSamples);
        else
            runLoop<DelayType::LoFi> (left, right, numSamples);
    });

    // The slots hold pointers, not copies. Their order follows the port list given to the
    // constructor: audio, then modulation.
    outputBufferSlot (0) = &ports.getAudioOutput();
    outputBufferSlot (1) = &ports.getModulation();
}

template <DelayType type>
void Chorus::runLoop (float* left, float* right, int numSamples) noexcept
{
    // The two channels run side by side, so that both saturations take one
    // vector step, and so do the four clean voices' read windows.
    float* const x[numChannels] { left, right };
    ferrox::modulation::LagrangeWindows windows;
    for (size_t i = 0; i < (size_t) numSamples; ++i)
    {
        const auto* d = delays.data() + 4 * i;
        // The load is unaligned because a std::vector<float> promises no 16-byte alignment. The
        // windows have to be set before the voices read their lanes.
        if constexpr (type == DelayType::Clean)
            windows.set (ferrox::FloatLanes::load_unaligned (d), (float) ferrox::modulation::ModulatedDelayVoice::maximumDelaySamples);

        // Both inputs are read before either channel's result is written back, since left and
        // right are processed in place.
        const auto [uLeft, uRight] = loop.saturatePair (left[i], right[i]);
        const float u[numChannels] { uLeft, uRight };
        for (size_t ch = 0; ch < numChannels; ++ch)
        {
            auto& channelVoices = voices[ch];
            float sum;
            // The lane numbers repeat the layout of the delays array: the left voices read lanes 0
            // and 1, the right ones 2 and 3. Both voices of a channel take the same saturated
            // input.
            if constexpr (type == DelayType::Clean)
                sum = channelVoices[0].processClean (u[ch], windows, (int) (2 * ch)) + channelVoices[1].processClean (u[ch], windows, (int) (2 * ch + 1));
            else
                sum = channelVoices[0].processLoFi (u[ch], d[2 * ch]) + channelVoices[1].processLoFi (u[ch], d[2 * ch + 1]);
            x[ch][i] = loop.finishSample ((int) ch, sum, gains[ch][i]);
        }
    }
}

// Neither the LFOs nor the depth and feedback smoothers advance here, so they resume from where
// they stood when processing returns.
void Chorus::processAudioBypassed (juce::AudioBuffer<float>& buffer)
{
    loop.processBypassed (*this, buffer.getNumSamples(), [this] { clearLines(); });

    outputBufferSlot (0) = &loop.getPorts().getAudioOutput();
    outputBufferSlot (1) = &loop.getPorts().getModulation();
}

FERROX_PROCESSOR_FACTORY (Chorus);
