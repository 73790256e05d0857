/*
 * Runs a phaser whose all-pass stages are swept by an LFO or a cable. Each block first advances
 * the smoothed controls, then fills the modulation buffer, then solves the stage network for each
 * channel, and last filters the result. The smoothers deliver resistances and capacitances, which
 * processStages() turns into conductances and solves together with the stages' stored states.
 * prepare() must come first, because the sample rate enters the oscillator, the stage coefficients
 * and the filters.
 */
#include "OptoPhase.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/core/ProjectLinks.h>
#include <thrum/processors/common/OptoLNF.h>

#include <cmath>

namespace
{
constexpr double smootherRampSeconds = 0.05;

// The network's coefficients are held over runs of this many samples.
constexpr int coefficientRun = 32;

// The op-amp stages' own input and feedback resistors, 10 kOhm, as conductances.
constexpr float stageConductance = 1.0e-4f;
constexpr float cellHighResistance = 20000.0f;

constexpr float highPassCornerHz = 40.0f;
constexpr float lowPassCornerHz = 12700.0f;
// Puts the limit for the low-pass at 12700 / 0.45, about 28.2 kHz: it runs at 44.1 kHz and is left
// out at 22.05 kHz.
constexpr double lowPassMaxCornerRatio = 0.45;

ParameterList createParameterLayout()
{
    using namespace ferrox::ParamUtils;
    ParameterList params;
    createOnOffParameter (params, true);
    createFreqParameter (params, juce::ParameterID { "rate", 0 }, "Rate", 0.1f, 10.0f, 2.0f, 1.0f);
    createPercentParameter (params, juce::ParameterID { "feedback", 0 }, "Feedback", 0.5f);
    createFreqParameter (params, juce::ParameterID { "freq", 0 }, "Freq", 100.0f, 1000.0f, 330.0f, 330.0f);
    createPercentParameter (params, juce::ParameterID { "range", 0 }, "Range", 0.5f);
    params.push_back (std::make_unique<ferrox::EnumChoiceParameter<Opto_Phase::Phaser_Stages>> (juce::ParameterID { "stages", 0 }, "Stages",
                                                                                                 Opto_Phase::Phaser_Stages::Four));
    createBoolParameter (params, "stereo", "Stereo", false);
    return params;
}
} // namespace

Opto_Phase::Opto_Phase (juce::UndoManager* undoManager)
    : BaseProcessor ("Dozu Zodiv",
                     createParameterLayout(),
                     PortTypeList { PortType::Audio, PortType::Modulation },
                     PortTypeList { PortType::Audio, PortType::Modulation },
                     undoManager)
{
    auto& tree = getVTS();
    // The ids and types must match createParameterLayout(): a mismatch makes the cast null, which
    // the assertion reports in debug builds, while the audio code uses the pointers unchecked.
    rateParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("rate"));
    stagesParam = dynamic_cast<ferrox::EnumChoiceParameter<Phaser_Stages>*> (tree.getParameter ("stages"));
    stereoParam = dynamic_cast<ferrox::BoolParameter*> (tree.getParameter ("stereo"));
    jassert (rateParam != nullptr && stagesParam != nullptr && stereoParam != nullptr);

    // The mapping belongs to the smoother, so processStages() reads ohms and farads straight from
    // its buffer.
    const auto bind = [&tree] (ferrox::SmoothedBufferValue<float>& smoother, const char* id, float (*mapping) (float)) {
        smoother.mapping = mapping;
        smoother.setRampLengthSeconds (smootherRampSeconds);
        smoother.attachParameter (dynamic_cast<ferrox::FloatParameter*> (tree.getParameter (id)));
    };
    bind (feedbackSmoother, "feedback", &feedbackResistance);
    bind (freqSmoother, "freq", &stageCapacitance);
    bind (rangeSmoother, "range", &rangeLowResistance);

    addPopupMenuParameter ("stereo");

    uiOptions.backgroundColour = juce::Colour { 0xFF000000 };
    uiOptions.powerColour = juce::Colour { 0xFF32CD32 };
    uiOptions.image = OptoLNF::createBackgroundImage();
    uiOptions.description = "An optically-driven multi-stage phaser.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
    uiOptions.infoLink = ferrox::projectWebPage;
}

Opto_Phase::~Opto_Phase() = default;

juce::LookAndFeel* Opto_Phase::getCustomLookAndFeel() const
{
    return OptoLNF::getShared();
}

//==============================================================================
float Opto_Phase::feedbackResistance (float feedback) noexcept
{
    // Runs from 100 kOhm at 0 down to 20 kOhm at 1, so some feedback remains even at 0. The square
    // makes the middle setting 0.25 * 80000 + 20000 = 40 kOhm.
    return juce::square (1.0f - feedback) * 80000.0f + 20000.0f;
}

float Opto_Phase::stageCapacitance (float freqHz) noexcept
{
    // The constant is 2 pi times 10 kOhm, so this is the capacitor that has its corner at freqHz
    // with 10 kOhm: 330 Hz gives about 48 nF. A frequency of 0 would divide by zero.
    return 1.0f / (62831.855f * freqHz);
}

float Opto_Phase::rangeLowResistance (float range) noexcept
{
    // A range of 0 gives 19950 ohms, almost the 20 kOhm upper end, so the sweep nearly vanishes;
    // 0.5 gives about 6275 ohms and 1 gives 1950.
    return std::pow (10.0f, 1.0f - range) * 2000.0f - 50.0f;
}

float Opto_Phase::cellResistance (float m, float rangeLow) noexcept
{
    // Linear in m, with the midpoint at 0: for rangeLow 1950 that is 10975 ohms. m has to stay
    // within -1..1, since at about -1.22 the same line reaches 0 ohms and its conductance is
    // infinite.
    return ((cellHighResistance - rangeLow) * m + (cellHighResistance + rangeLow)) * 0.5f;
}

bool Opto_Phase::lowPassApplies (double sampleRate) noexcept
{
    // At and above half the rate the bilinear design's pole leaves the unit
    // circle; close below it the pole sits next to -1. Such rates pass the
    // signal through instead.
    return (double) lowPassCornerHz < lowPassMaxCornerRatio * sampleRate;
}

float Opto_Phase::saturate (float d) noexcept
{
    // Here y approximates sinh d, and y / sqrt (1 + y * y) turns it into tanh d: d = 1 gives y =
    // 1.175 and a result of 0.762.
    if (d >= 0.0f)
    {
        const auto d2 = d * d;
        const auto y = d * (1.0f + d2 * (0.16532698f + 0.00970240217f * d2));
        return y / std::sqrt (1.0f + y * y);
    }

    // A sine of d between -pi and 0, repeating with period 2 pi below.
    constexpr float pi = 3.14159265f;
    constexpr float twoPi = 6.28318548f;
    // Wraps d into -pi..pi. trunc rounds towards zero, so a negative u leaves a negative remainder
    // that needs one more period: d = -4 gives u = -0.858, t = 5.425, z = 2.283 and a result near
    // +0.757.
    const auto u = d + pi;
    auto t = u - twoPi * std::trunc (u * 0.159154937f);
    if (u < 0.0f)
        t += twoPi;
    const auto z = t - pi;
    const auto z2 = z * z;
    // The last factor is pi squared minus z squared, so the sine approximation is 0 at both ends
    // of the wrap and the curve does not jump there. Its slope at 0 is almost 1, which meets the
    // soft clip smoothly.
    return z * (0.101256631f + z2 * (-0.00650096172f + 0.000139899319f * z2)) * (9.86960506f - z2);
}

//==============================================================================
void Opto_Phase::TriangleOscillator::process (float* destination, int numSamples, float frequencyHz) noexcept
{
    frequency = frequencyHz;
    // One period spans 2 units of phase, and scale is the inverse of this step, turning a
    // difference into a slope: 2 Hz at 48 kHz gives a step of 1/12000 and a scale of 12000. At 0
    // Hz the scale is set to 0 to avoid the division.
    increment = 2.0f * frequency / sampleRate;
    scale = frequency == 0.0f ? 0.0f : sampleRate / (2.0f * frequency);

    auto p = phase;
    auto q = previous;
    for (int n = 0; n < numSamples; ++n)
    {
        // The parabola's slope is the triangle.
        const auto parabola = std::abs (p) * p - p;
        destination[n] = (parabola - q) * scale;
        p += increment;
        // The parabola is 0 at both -1 and +1, so the wrap causes no jump that the large scale
        // would magnify. For the same reason restart() pairs the phase -1 with a previous value of
        // 0.
        if (p >= 1.0f)
            p -= 2.0f;
        q = parabola;
    }
    phase = p;
    previous = q;
}

// Writes the LFO's part of the modulation, reading the rate once per block. After the cell the
// signal is shifted back by 1 and clipped, which keeps the range that cellResistance() relies on.
void Opto_Phase::runLfo (float* destination, int numSamples) noexcept
{
    oscillator.process (destination, numSamples, rateParam->getCurrentValue());

    // The cell follows the triangle lifted to 0..2.
    juce::FloatVectorOperations::add (destination, 1.0f, numSamples);
    cell.processBlock (destination, numSamples);
    juce::FloatVectorOperations::add (destination, -1.0f, numSamples);
    juce::FloatVectorOperations::clip (destination, destination, -1.0f, 1.0f, numSamples);
}

//==============================================================================
void Opto_Phase::prepare (double sampleRate, int samplesPerBlock)
{
    ports.prepare (samplesPerBlock);

    fs = (float) sampleRate;
    oscillator.sampleRate = fs;
    oscillator.restart();

    cell.prepare (sampleRate);
    cell.setPhaserTimes();

    // The smoothers need the longest block length too, as processStages() reads one value per run
    // from their buffers.
    for (auto* smoother : { &feedbackSmoother, &freqSmoother, &rangeSmoother })
        smoother->prepare (sampleRate, samplesPerBlock);

    for (auto& choice : stageStates)
        for (auto& channel : choice)
            channel.fill (0.0f);

    highPass.setCorner (highPassCornerHz, fs);
    highPass.reset();
    lowPass.setCorner (lowPassCornerHz, fs);
    lowPass.reset();
    useLowPass = lowPassApplies (sampleRate);
}

// Solves one channel's network without a delay in the feedback path. The last stage's output is a
// linear function of stage 2's, chainGain * y2 + b, so the loop reduces to one equation for y2 in
// each sample. The states in s carry over between blocks, so each channel and stage choice needs
// its own record.
void Opto_Phase::processStages (const float* input, float* output, int numSamples, const float* modulation,
                                std::array<float, maxStages>& s, int numStages) noexcept
{
    const auto* capacitances = freqSmoother.getBuffer();
    const auto* rangeLows = rangeSmoother.getBuffer();
    const auto* feedbacks = feedbackSmoother.getBuffer();

    for (int start = 0; start < numSamples; start += coefficientRun)
    {
        const auto end = juce::jmin (numSamples, start + coefficientRun);

        // g is the trapezoidal conductance of the capacitor and G that of the cell. Both are
        // positive, so T lies between -1 and 1. The values come from the run's first sample, and
        // runs count from the block's start: 100 samples make runs of 32, 32, 32 and 4.
        const auto g = 2.0f * fs * capacitances[start];
        const auto G = 1.0f / cellResistance (modulation[start], rangeLows[start]);
        const auto M = 1.0f / feedbacks[start];
        const auto inv = 1.0f / (g + G);
        const auto T = (g - G) * inv;

        // T^(N - 2): what stage 2's output becomes at the last stage's.
        auto chainGain = 1.0f;
        // Stage counts are even, so the exponent is 0, 2, 4 or 6 and chainGain cannot be negative,
        // even when T is. The divisor below therefore never drops under stageConductance. With two
        // stages the loop is skipped and the feedback comes from stage 2 itself.
        for (int k = 2; k < numStages; ++k)
            chainGain *= T;
        const auto stage2Scale = 1.0f / (stageConductance + M * chainGain);

        for (int n = start; n < end; ++n)
        {
            const auto x = input[n];
            // Stage 1 lies outside the feedback loop and follows directly from the input; vp2 is
            // the voltage at stage 2's non-inverting input.
            const auto y1 = ((g - G) * x - 2.0f * s[0]) * inv;
            const auto vp2 = (g * y1 - s[1]) * inv;

            // The last stage's output if stage 2's were 0: the later stages' own states.
            auto b = 0.0f;
            for (int k = 2; k < numStages; ++k)
                b = T * b - 2.0f * s[(size_t) k] * inv;

            // Stage 2's inverting input: 10 kOhm to y1, 10 kOhm to y2, Rfb to the last stage.
            const auto y2 = ((2.0f * stageConductance + M) * vp2 - stageConductance * y1 - M * b) * stage2Scale;

            // The states change only after y1, vp2, b and y2 have used their old values. A stage
            // without extra feedback has x - y1 equal to twice its capacitor voltage; stage 2
            // lacks that relation, so its update uses vp2 explicitly.
            s[0] = g * (x - y1) - s[0];
            s[1] = 2.0f * g * (y1 - vp2) - s[1];

            auto y = y2;
            for (int k = 2; k < numStages; ++k)
            {
                // Repeats the chain with the solved y2, ending at the last-stage value the
                // feedback equation assumed. Each state is read before it is replaced.
                const auto next = T * y - 2.0f * s[(size_t) k] * inv;
                s[(size_t) k] = g * (y - next) - s[(size_t) k];
                y = next;
            }

            output[n] = x + y;
        }

        // Halving gives the mean of dry and wet: a sum of +2 becomes about 0.76, while -2 becomes
        // about -0.84.
        for (int n = start; n < end; ++n)
            output[n] = saturate (0.5f * output[n]);
    }
}

// Runs the smoothers and the modulation even without an audio input, and both before the stages,
// which read their buffers. Stage states and filters hold two channels, so outside stereo mode the
// input may bring at most two.
void Opto_Phase::processAudio (juce::AudioBuffer<float>& buffer)
{
    using ferrox::modulation::ModulationPorts;
    const auto numSamples = buffer.getNumSamples();

    for (auto* smoother : { &feedbackSmoother, &freqSmoother, &rangeSmoother })
        smoother->process (numSamples);

    const auto fromCable = ports.fillModulation (*this, numSamples, [this] (float* destination, int n) { runLfo (destination, n); });
    if (fromCable)
    {
        // The cable replaces LFO and cell: both start afresh once it goes.
        oscillator.restart();
        cell.state = 0.0f;
    }

    if (ModulationPorts::hasAudioInput (*this))
    {
        const auto& input = getInputBuffer (ModulationPorts::audioPort);
        const auto numInputChannels = input.getNumChannels();
        const auto stereo = stereoParam->get();
        const auto numOutputChannels = stereo ? 2 : numInputChannels;

        // A cleared modulation buffer holds zeros: the stages read it as it is.
        auto* modulation = ports.getModulation().getWritePointer (0);

        auto& output = ports.getAudioOutput();
        ports.sizeForBlock (output, numOutputChannels, numSamples);

        // This is the position of the choice, not its stored value: "Six" is index 2, which
        // numStagesFor() turns into 6 stages.
        const auto choice = (size_t) stagesParam->getIndex();
        const auto numStages = numStagesFor ((Phaser_Stages) choice);
        for (int ch = 0; ch < numOutputChannels; ++ch)
        {
            // The negation is done in place, so it has to wait until the first channel has been
            // processed.
            if (stereo && ch == 1)
                juce::FloatVectorOperations::negate (modulation, modulation, numSamples);

            processStages (input.getReadPointer (ch % numInputChannels), output.getWritePointer (ch), numSamples, modulation,
                           stageStates[choice][(size_t) ch], numStages);

            // Only the selected network keeps its states: a change of "stages" starts from rest.
            for (size_t other = 0; other < stageStates.size(); ++other)
                if (other != choice)
                    stageStates[other][(size_t) ch].fill (0.0f);
        }

        // The high-pass also removes the constant offset that the asymmetric saturation can add.
        for (int ch = 0; ch < numOutputChannels; ++ch)
        {
            highPass.process (output.getWritePointer (ch), numSamples, ch);
            if (useLowPass)
                lowPass.process (output.getWritePointer (ch), numSamples, ch);
        }
    }
    else
    {
        ports.silentAudioOutput (numSamples);
    }

    outputBufferSlot (0) = &ports.getAudioOutput();
    outputBufferSlot (1) = &ports.getModulation();
}

// Leaves the oscillator, the cell, the smoothers and the stage states untouched, so they resume
// from where they stood.
void Opto_Phase::processAudioBypassed (juce::AudioBuffer<float>& buffer)
{
    ports.processBypassed (*this, buffer.getNumSamples());
    outputBufferSlot (0) = &ports.getAudioOutput();
    outputBufferSlot (1) = &ports.getModulation();
}

FERROX_PROCESSOR_FACTORY (Opto_Phase);
