/*
 * Averages the input to mono and runs it through two phaser paths whose all-pass coefficients are
 * redesigned for every sample from one control signal. processAudio advances the smoothers, fills
 * the modulation, turns both into a factor on the stages' time constants, then filters, blends and
 * publishes. monoBuffer has two roles: it is the input of both paths and, once overwritten, the
 * second output, so the order of the two filter loops matters. The coefficients depend on the
 * constants that prepare() derives from the sample rate. Active or bypassed, a block ends in
 * publish().
 */
#include "Phaser8.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/core/ProjectLinks.h>

namespace
{
constexpr double smootherRampSeconds = 0.05;

// Base time constants of the two kinds of stage, in seconds.
constexpr float tau1 = 0.0033f;
constexpr float tau3 = 0.0015f;
// Serves only the pre-warping in prepare(), while the audio loops multiply by tau1 itself, so a
// change to tau1 has to be carried over here by hand. omega3 hangs on tau3 in the same way.
constexpr float omega1 = 303.0303f; // 1 / tau1
constexpr float omega3 = 666.6667f; // 1 / tau3

ParameterList createParameterLayout()
{
    using namespace ferrox::ParamUtils;
    ParameterList params;
    createOnOffParameter (params, true);
    createFreqParameter (params, juce::ParameterID { "rate", 0 }, "Rate", 0.1f, 20.0f, 1.0f, 1.0f);
    createPercentParameter (params, juce::ParameterID { "depth", 0 }, "Depth", 1.0f);
    createPercentParameter (params, juce::ParameterID { "feedback", 0 }, "Feedback", 0.75f);
    createPercentParameter (params, juce::ParameterID { "modulation", 0 }, "Modulation", 0.75f);
    return params;
}

/** y / sqrt (1 + y^2): saturates at +-1. */
inline float saturate (float y) noexcept
{
    // An input of 1 gives 0.707 and 20 gives 0.9988. The positive loop can reach a gain of 1 / (1
    // - 0.95) = 20 at DC, and this brings its result back within +-1.
    return y / std::sqrt (1.0f + y * y);
}

/** A transposed direct form II biquad step on its own state, with a section's coefficients. */
inline float processWithState (const ferrox::modulation::AllPassSection<2>& s, std::array<float, 3>& z, float x) noexcept
{
    // y needs the old z[1], and z[1] needs the old z[2], so z[2] is written last and the lines
    // cannot be swapped. z[0] is not used.
    const auto y = s.b[0] * x + z[1];
    z[1] = s.b[1] * x + z[2] - s.a[1] * y;
    z[2] = s.b[2] * x - s.a[2] * y;
    return y;
}
} // namespace

Phaser8::Phaser8 (juce::UndoManager* undoManager)
    : BaseProcessor ("Phaser8",
                     createParameterLayout(),
                     PortTypeList { PortType::Audio, PortType::Modulation },
                     PortTypeList { PortType::Audio, PortType::Audio, PortType::Modulation },
                     undoManager)
{
    auto& tree = getVTS();
    rateParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("rate"));
    jassert (rateParam != nullptr);

    const auto attach = [&tree] (ferrox::SmoothedBufferValue<float>& smoother, const char* id, std::function<float (float)> mapping) {
        smoother.mapping = std::move (mapping);
        smoother.setRampLengthSeconds (smootherRampSeconds);
        smoother.attachParameter (dynamic_cast<ferrox::FloatParameter*> (tree.getParameter (id)));
    };
    // With modulation in -1..+1, the 0.45 keeps the factor on the time constants, 0.5 + depth *
    // modulation, within 0.05..0.95. The all-pass design needs a positive K tau, and a mapping up
    // to 0.5 would let the factor touch zero.
    attach (depth, "depth", [] (float v) { return 0.45f * v; });
    // Holds the loop gain at 0.95 or less. The positive loop divides by 1 - g * b[0], where b[0]
    // is a square below 1, so the divisor cannot reach zero.
    attach (feedback, "feedback", [] (float v) { return 0.95f * v; });
    // blend and complement map one parameter to v and 1 - v, which makes a linear crossfade: at
    // the default 0.75, output 0 is 0.75 of the modulation path plus 0.25 of the feedback stage.
    attach (blend, "modulation", [] (float v) { return v; });
    attach (complement, "modulation", [] (float v) { return 1.0f - v; });

    const auto exponent = std::pow (2.0f, -0.25f);
    // Bends the sine with an exponent of about 0.84 and leaves its ends at -1 and +1. A zero comes
    // out as 2 * 0.5^0.84 - 1 = 0.117, so the sweep spends more than half its time above the
    // middle.
    shapingTable.initialise ([exponent] (float v) { return 2.0f * std::pow ((v + 1.0f) * 0.5f, exponent) - 1.0f; }, -1.0f, 1.0f, 2048);

    disabledWhenConnected[ferrox::modulation::ModulationPorts::modulationPort] = juce::StringArray { "rate" };

    uiOptions.backgroundColour = juce::Colour { 0xFF00A8E9 };
    uiOptions.powerColour = juce::Colour { 0xFFF44E44 };
    uiOptions.description = "A phaser effect based on a classic eight-stage phaser pedal. The first output carries the signal "
                            "after the feedback and modulation stages, the second the signal after the feedback stage alone.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
    uiOptions.infoLink = ferrox::projectWebPage;
}

juce::String Phaser8::getPortName (int portIndex, bool isInput) const
{
    if (! isInput)
    {
        switch (portIndex)
        {
            case stage8Output:
                return "Stage 8 Output";
            case stage1Output:
                return "Stage 1 Output";
            case modulationOutput:
                return "Modulation Output";
            default:
                break;
        }
    }
    return BaseProcessor::getPortName (portIndex, isInput);
}

void Phaser8::designFeedbackStage (ferrox::modulation::AllPassSection<2>& s, float kTau, float g) noexcept
{
    // y = x - g H^2 (y): (1 + s tau)^2 / ((1 + s tau)^2 + g (1 - s tau)^2).
    const auto kTauSq = kTau * kTau;
    const auto onePlusG = 1.0f + g;
    const auto oneMinusG = 1.0f - g;
    // The divisor is positive for kTau > 0 and g in 0..0.95. With g = 0 the a and b coefficients
    // become equal and the section passes its input unchanged. At DC the gain is 1 / (1 + g),
    // about 0.51 for g = 0.95.
    const auto norm = 1.0f / (onePlusG * kTauSq + 2.0f * oneMinusG * kTau + onePlusG);
    s.a[0] = 1.0f;
    s.a[1] = 2.0f * onePlusG * (1.0f - kTauSq) * norm;
    s.a[2] = (onePlusG * kTauSq - 2.0f * oneMinusG * kTau + onePlusG) * norm;
    s.b[0] = (1.0f + kTau) * (1.0f + kTau) * norm;
    s.b[1] = 2.0f * (1.0f - kTauSq) * norm;
    s.b[2] = (1.0f - kTau) * (1.0f - kTau) * norm;
}

void Phaser8::prepare (double sampleRate, int samplesPerBlock)
{
    for (auto* smoother : { &depth, &feedback, &blend, &complement })
    {
        smoother->setRampLengthSeconds (smootherRampSeconds);
        smoother->prepare (sampleRate, samplesPerBlock);
    }

    const auto rate = (float) sampleRate;
    // The feedback loop and the feedback stage share one corner, hence K1 = K2. Far below Nyquist
    // K is close to twice the sample rate: at 48 kHz, K1 * tau1 is about 96000 * 0.0033 = 317.
    K1 = K2 = ferrox::modulation::prewarpConstant (omega1, rate);
    K3 = ferrox::modulation::prewarpConstant (omega3, rate);
    // reset() clears the delay states but not the coefficients, which processAudio designs anew
    // before each use.
    feedbackPath.reset();
    feedbackStage.reset();
    for (auto& z : sixStageStates)
        z.fill (0.0f);

    lfo.prepare (sampleRate);

    control.resize ((size_t) samplesPerBlock, 0.0f);
    monoBuffer.setSize (1, samplesPerBlock);
    monoBuffer.clear();
    ports.prepare (samplesPerBlock);
}

void Phaser8::runLfo (float* destination, int numSamples) noexcept
{
    // The rate is read once per block, so it changes in block steps. The shaping then runs in
    // place over the finished sine.
    lfo.setFrequency (rateParam->getCurrentValue());
    for (int n = 0; n < numSamples; ++n)
        destination[n] = lfo.processSample();

    shapingTable.process (destination, destination, numSamples);
}

void Phaser8::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    if ((size_t) numSamples > control.size())
        control.resize ((size_t) numSamples); // only for a block longer than prepared, which the graph never sends

    for (auto* smoother : { &depth, &feedback, &blend, &complement })
        smoother->process (numSamples);

    ports.fillModulation (*this, numSamples, [this] (float* destination, int n) { runLfo (destination, n); });

    auto* cv = control.data();
    // At full depth and modulation 0.5 the factor is 0.45 * 0.5 + 0.5 = 0.725, so tau1 acts as
    // about 2.4 ms.
    juce::FloatVectorOperations::multiply (cv, depth.getBuffer(), ports.getModulation().getReadPointer (0), numSamples);
    juce::FloatVectorOperations::add (cv, 0.5f, numSamples);

    auto& out0 = ports.getAudioOutput();
    if (! ferrox::modulation::ModulationPorts::hasAudioInput (*this))
    {
        // Without audio both audio outputs are published as silence, while the modulation output
        // stays live. The filter states are left as they stand.
        ports.silentAudioOutput (numSamples);
        ferrox::modulation::makeSilent (monoBuffer, numSamples);
        publish();
        return;
    }

    ports.sizeForBlock (out0, 1, numSamples);
    ports.sizeForBlock (monoBuffer, 1, numSamples);
    ferrox::modulation::averageChannels (getInputBuffer (ferrox::modulation::ModulationPorts::audioPort), monoBuffer, numSamples);

    const auto* g = feedback.getBuffer();
    const auto* mono = monoBuffer.getReadPointer (0);
    auto* y0 = out0.getWritePointer (0);

    // The modulation path: two stages in a positive loop, saturated, then six shorter ones.
    for (int n = 0; n < numSamples; ++n)
    {
        // The saturation sits outside the loop: process() keeps the unsaturated value in its
        // state, so the section itself stays linear.
        feedbackPath.design (K1 * tau1 * cv[n], g[n]);
        auto y = saturate (feedbackPath.process (mono[n]));

        sixStages.design (K3 * tau3 * cv[n]);
        // Three second-order passes make the six stages. They share one set of coefficients, but
        // each needs its own memory, so the z inside sixStages is not used.
        for (auto& z : sixStageStates)
            y = processWithState (sixStages, z, y);
        y0[n] = y;
    }

    // The feedback stage, in place on the mono signal.
    auto* y1 = monoBuffer.getWritePointer (0);
    // Has to follow the loop above, which still reads the plain mono signal from this buffer.
    for (int n = 0; n < numSamples; ++n)
    {
        designFeedbackStage (feedbackStage, K2 * tau1 * cv[n], g[n]);
        y1[n] = saturate (feedbackStage.process (y1[n]));
    }

    juce::FloatVectorOperations::multiply (y0, blend.getBuffer(), numSamples);
    juce::FloatVectorOperations::addWithMultiply (y0, y1, complement.getBuffer(), numSamples);

    publish();
}

void Phaser8::processAudioBypassed (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();

    // fillModulation is not called here, so the LFO stands still and the modulation output is
    // silent without a cable.
    auto& modulation = ports.getModulation();
    ports.sizeForBlock (modulation, 1, numSamples);
    if (isInputConnected (ferrox::modulation::ModulationPorts::modulationPort))
        ferrox::modulation::averageChannels (getInputBuffer (ferrox::modulation::ModulationPorts::modulationPort), modulation, numSamples);
    else
        ferrox::modulation::makeSilent (modulation, numSamples);

    auto& out0 = ports.getAudioOutput();
    if (ferrox::modulation::ModulationPorts::hasAudioInput (*this))
    {
        ports.sizeForBlock (monoBuffer, 1, numSamples);
        ferrox::modulation::averageChannels (getInputBuffer (ferrox::modulation::ModulationPorts::audioPort), monoBuffer, numSamples);
        ports.sizeForBlock (out0, 1, numSamples);
        out0.copyFrom (0, 0, monoBuffer, 0, 0, numSamples);
    }
    else
    {
        ports.silentAudioOutput (numSamples);
        ferrox::modulation::makeSilent (monoBuffer, numSamples);
    }

    publish();
}

void Phaser8::publish() noexcept
{
    // The slots point at buffers this object owns, whose contents last until the next block
    // overwrites them.
    outputBufferSlot (stage8Output) = &ports.getAudioOutput();
    outputBufferSlot (stage1Output) = &monoBuffer;
    outputBufferSlot (modulationOutput) = &ports.getModulation();
}

FERROX_PROCESSOR_FACTORY (Phaser8);
