/*
 * Sends the audio through a chain of saturating filter stages whose corner frequencies follow the
 * modulation signal, then mixes the result with the dry input. Each block smooths speed and
 * intensity, fills the modulation buffer, stores the dry signal, runs the chain and mixes, in that
 * order. A stage turns the modulation into a resistance per sample, the resistance into
 * coefficients for two first-order filters, and outputs the weighted difference of the two. Filter
 * states, LFO state and the last stage count persist between blocks. A changed stage count is
 * cross-faded over one block.
 */
#include "UniVibe.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/core/ProjectLinks.h>

#include <cstring>

namespace
{
// 1 / ln 2: multiplying an exponent by it lets fastExp2 compute a power of e.
constexpr float log2e = 1.44269526f;
constexpr float stageGain = 1.25f;
constexpr float clipOffset = 0.33f;
constexpr float clipOffsetOut = 0.3133775f; // sat (0.33): both branches rest at 0 for silence
constexpr double constructionRampSeconds = 0.05;
constexpr double rampSeconds = 0.01;

// Half the corner angle per sample, g T / 2, is held below pi / 2: beyond
// it the tangent (and so the pre-warping constant) turns negative and the
// filters unstable. Stages with a small C2 reach it at a low processing rate.
constexpr float maxHalfAngle = 1.5f;

// Has slope 1 at 0 and levels off towards -1 and 1, so a stage's filters get bounded input however
// loud the signal is.
inline float saturate (float v) noexcept
{
    return v / std::sqrt (v * v + 1.0f);
}

// A NaN or infinity in a recursive state feeds itself from sample to sample, so looking at the
// states after a block is enough to find one.
inline bool isFinite (const UniVibeStage::Filter& f) noexcept
{
    return std::isfinite (f.z[0]) && std::isfinite (f.z[1]);
}
} // namespace

//==============================================================================
void UniVibeStage::prepare (double sampleRate, int maxBlockSize)
{
    // computeResistance writes here without growing the vector, so no block may be longer than
    // maxBlockSize.
    resistance.resize ((size_t) maxBlockSize, 0.0f);
    T = 1.0f / (float) sampleRate;
    // A state left from before (or made non-finite by a hostile cable) must not outlive a prepare.
    reset();
}

void UniVibeStage::reset() noexcept
{
    shelf.z.fill (0.0f);
    lowPass.z.fill (0.0f);
}

float UniVibeStage::fastExp2 (float m) noexcept
{
    // Keeps j + 127 within 0..254, so the exponent field below never takes the pattern of
    // infinity. At the lower limit j becomes -127, the bits are all 0 and so is the result.
    m = juce::jlimit (-126.0f, 127.0f, m);
    auto j = (int) m;
    // The cast rounds towards 0, so negative values step down once more to keep f from going
    // negative: -1.5 gives j = -2 and f = 0.5. A whole number such as -2 gives j = -3 and f = 1,
    // where the polynomial is 2, so the result is still 0.25.
    if (m < 0.0f)
        --j;
    const auto f = m - (float) j;
    const auto p = 1.0f + f * (0.6931472f + f * (0.22741129f + f * 0.07944154f));

    // Puts the biased exponent in its place in an IEEE float with an empty mantissa, which is
    // exactly 2^j. The copy through memcpy reads the bits as a float without breaking the aliasing
    // rules.
    const auto bits = (uint32_t) (j + 127) << 23;
    float twoToJ;
    std::memcpy (&twoToJ, &bits, sizeof (float));
    return p * twoToJ;
}

// A rational approximation of tan that stays close up to the limit maxHalfAngle sets: at 1.5 it
// gives about 14.101, as tan does. For small z it tends to z.
float UniVibeStage::padeTan (float z) noexcept
{
    const auto z2 = z * z;
    const auto z4 = z2 * z2;
    const auto z6 = z4 * z2;
    return z * (z6 - 378.0f * z4 + 17325.0f * z2 - 135135.0f) / (28.0f * z6 - 3150.0f * z4 + 62370.0f * z2 - 135135.0f);
}

void UniVibeStage::computeResistance (const float* lfo, const float* intensityValues, float sign, int numSamples) noexcept
{
    const auto scale = sign * k * log2e;
    // This is A + B e^(sign k lfo intensity). With A = -22000, B = 300000 and k = 2, a modulation
    // of 0 gives 278000, and a modulation of 1 at intensity 0.5 gives about 793000.
    for (int i = 0; i < numSamples; ++i)
        resistance[(size_t) i] = A + B * fastExp2 (scale * lfo[i] * intensityValues[i]);
}

void UniVibeStage::processChannels (const float* const* x, float* const* y, int firstChannel, int numChannels, int numSamples) noexcept
{
    const auto capacitanceSum = (C1 + C2) / (C1 * C2);
    const auto hShare = C2 / (C1 + C2);
    const auto qShare = C1 / (C1 + C2);

    for (int i = 0; i < numSamples; ++i)
    {
        // A is negative, so a strong downward sweep could bring the sum near or below 0; the
        // limits keep the division below finite and g positive.
        const auto total = juce::jlimit (minTotalResistance, maxTotalResistance, R0 + resistance[(size_t) i]);
        const auto g = capacitanceSum / total;
        // The bilinear transform's constant, pre-warped so that the digital corner falls on the
        // analogue one, g in radians per second. It is worked out per sample because the
        // resistance moves per sample.
        const auto K = g / padeTan (juce::jmin (g * T * 0.5f, maxHalfAngle));
        // h and q add up to g. The shelf passes high frequencies at gain 1 and DC at C2 / (C1 +
        // C2); the low-pass passes DC at C1 / (C1 + C2) and nothing at Nyquist.
        const auto h = g * hShare;
        const auto q = g * qShare;
        const auto o = 1.0f / (g + K);

        shelf.b0 = (h + K) * o;
        shelf.b1 = (h - K) * o;
        shelf.a1 = (g - K) * o;
        lowPass.b0 = lowPass.b1 = q * o;
        // Both filters have the same pole, so they sweep together.
        lowPass.a1 = shelf.a1;

        // Channels that share the resistance share the coefficients.
        for (int c = 0; c < numChannels; ++c)
        {
            // firstChannel picks the state slot: in stereo the second side arrives alone as
            // channel 0 of its call and must still use slot 1.
            auto& zs = shelf.z[(size_t) (firstChannel + c)];
            auto& zl = lowPass.z[(size_t) (firstChannel + c)];
            // Read before y is written, because the chain runs most stages in place with x and y
            // on the same buffer.
            const auto in = x[c][i];
            const auto w1 = saturate (in + clipOffset) - clipOffsetOut;
            const auto w2 = saturate (in - clipOffset) + clipOffsetOut;

            const auto y1 = shelf.b0 * w1 + zs;
            zs = shelf.b1 * w1 - shelf.a1 * y1;
            const auto y2 = lowPass.b0 * w2 + zl;
            zl = lowPass.b1 * w2 - lowPass.a1 * y2;

            y[c][i] = F2 * y2 - F1 * y1;
        }
    }
}

void UniVibeStage::process (const juce::AudioBuffer<float>& in, juce::AudioBuffer<float>& out, const float* lfo, const float* intensityValues,
                            bool stereo, int numSamples) noexcept
{
    const auto numChannels = juce::jmin (2, in.getNumChannels());
    // For mono both entries point at channel 0, so no second channel is asked for. The output
    // needs at least as many channels as are used here.
    const float* inputs[2] = { in.getReadPointer (0), in.getReadPointer (numChannels - 1) };
    float* outputs[2] = { out.getWritePointer (0), out.getWritePointer (numChannels - 1) };

    if (stereo)
    {
        // The two sides' resistances move in opposite directions.
        for (int ch = 0; ch < numChannels; ++ch)
        {
            // Both sides share the one resistance buffer, so each side must be filtered before the
            // next call overwrites it.
            computeResistance (lfo, intensityValues, ch == 1 ? -1.0f : 1.0f, numSamples);
            processChannels (inputs + ch, outputs + ch, ch, 1, numSamples);
        }
    }
    else
    {
        computeResistance (lfo, intensityValues, 1.0f, numSamples);
        processChannels (inputs, outputs, 0, numChannels, numSamples);
    }

    // One bad channel resets both and silences this stage's output for the block, so the stages
    // after it receive zeros rather than NaN.
    if (! isFinite (shelf) || ! isFinite (lowPass))
    {
        // Start afresh rather than hold a state that would silence the chain for good.
        reset();
        for (int ch = 0; ch < numChannels; ++ch)
            juce::FloatVectorOperations::clear (outputs[ch], numSamples);
    }

    // Applied by every stage, so it builds up along the chain: four stages give 1.25^4, about
    // 2.44.
    for (int ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::multiply (outputs[ch], stageGain, numSamples);
}

//==============================================================================
ParameterList UniVibe::createParameterLayout()
{
    using namespace ferrox::ParamUtils;
    ParameterList params;
    createOnOffParameter (params, true);
    createFreqParameter (params, juce::ParameterID { "speed", 0 }, "Speed", 0.5f, 20.0f, 5.0f, 5.0f);
    createPercentParameter (params, juce::ParameterID { "intensity", 0 }, "Intensity", 0.5f);
    // The value is continuous, but the text cuts it to a whole number as the audio code does: 4.9
    // shows 4 and runs 4 stages.
    params.push_back (std::make_unique<ferrox::FloatParameter> (
        juce::ParameterID { "num_stages", 0 }, "# Stages", juce::NormalisableRange<float> { 1.0f, 20.0f }, 4.0f,
        [] (float value) { return juce::String ((int) value); }, &parseFloatText));
    createBoolParameter (params, "stereo", "Stereo", false);
    createPercentParameter (params, juce::ParameterID { "mix", 0 }, "Mix", 0.5f);
    return params;
}

UniVibe::UniVibe (juce::UndoManager* undoManager)
    : BaseProcessor ("Solo-Vibe",
                     createParameterLayout(),
                     PortTypeList { PortType::Audio, PortType::Modulation },
                     PortTypeList { PortType::Audio, PortType::Modulation },
                     undoManager)
{
    auto& tree = getVTS();
    // Holds only until prepare sets the shorter ramp.
    speed.setRampLengthSeconds (constructionRampSeconds);
    speed.attachParameter (dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("speed")));
    intensity.setRampLengthSeconds (constructionRampSeconds);
    intensity.attachParameter (dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("intensity")));

    numStagesParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("num_stages"));
    mixParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("mix"));
    stereoParam = dynamic_cast<ferrox::BoolParameter*> (tree.getParameter ("stereo"));
    jassert (numStagesParam != nullptr && mixParam != nullptr && stereoParam != nullptr);

    // Grey darkened by 0.1, violet brightened by 0.4.
    uiOptions.backgroundColour = juce::Colour { 0xFF4D4D4D };
    uiOptions.powerColour = juce::Colour { 0xFFF2A5F2 };
    uiOptions.description = "A vibrato and chorus effect based on a vintage photocell vibrato pedal.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
    uiOptions.infoLink = ferrox::projectWebPage;

    // Speed shapes only the LFO, which a cable replaces. Intensity stays enabled because it scales
    // the cable's signal too.
    disabledWhenConnected[ferrox::modulation::ModulationPorts::modulationPort] = juce::StringArray { "speed" };
    addPopupMenuParameter ("stereo");

    // The same spread in every instance: the sequence is JUCE's generator's for this seed.
    juce::Random random (0x1234321);
    for (auto& stage : stages)
    {
        // The order of these draws is part of the sound: adding, removing or swapping one changes
        // the values drawn after it, in this stage and in all later ones.
        stage.F2 = 0.9f + 0.110000014f * random.nextFloat();
        stage.F1 = 1.0f + 0.100000024f * random.nextFloat();
        // Spreads the capacitance evenly on a logarithmic scale from 1e-10 to 1e-6: a draw of 0.5
        // gives 1e-8.
        stage.C2 = 1.0e-10f * std::pow (10000.0f, random.nextFloat());
        stage.A = -22000.0f + 4000.0f * random.nextFloat();
        stage.B = 300000.0f + 50000.0f * random.nextFloat();
        stage.k = 2.0f + 0.5f * random.nextFloat();
    }
}

void UniVibe::prepare (double sampleRate, int samplesPerBlock)
{
    speed.setRampLengthSeconds (rampSeconds);
    speed.prepare (sampleRate, samplesPerBlock);
    intensity.setRampLengthSeconds (rampSeconds);
    intensity.prepare (sampleRate, samplesPerBlock);

    fs = (float) sampleRate;
    // Starts the LFO at 0 and rising, with an amplitude of about 1.
    lfoX = -1.0f;
    lfoY = 0.0f;

    for (auto& stage : stages)
        stage.prepare (sampleRate, samplesPerBlock);

    // Each mixer is prepared for a fixed channel count, so mono and two-channel blocks have one
    // each.
    stereoMixer.setMixingRule (juce::dsp::DryWetMixingRule::sin3dB);
    stereoMixer.prepare ({ sampleRate, (juce::uint32) samplesPerBlock, 2 });
    monoMixer.setMixingRule (juce::dsp::DryWetMixingRule::sin3dB);
    monoMixer.prepare ({ sampleRate, (juce::uint32) samplesPerBlock, 1 });

    ports.prepare (samplesPerBlock);
    stageInput.setSize (2, samplesPerBlock);
    fadeBuffer.setSize (2, samplesPerBlock);

    // Matches the current setting, so the first block after a prepare does not cross-fade from an
    // old stage count.
    previousNumStages = juce::jlimit (1, maxNumStages, (int) numStagesParam->getCurrentValue());
}

void UniVibe::runLfo (float* destination, int numSamples) noexcept
{
    const auto piOverFs = juce::MathConstants<float>::pi / fs;
    if (speed.isRamping())
    {
        const auto* rates = speed.getBuffer();
        for (int n = 0; n < numSamples; ++n)
        {
            lfoIncrement = 2.0f * std::sin (piOverFs * rates[n]);
            destination[n] = lfoY;
            // The second update uses the x just computed, not the old one; this keeps the
            // amplitude steady, whereas with the old x it would grow from cycle to cycle.
            lfoX += lfoIncrement * lfoY;
            lfoY -= lfoIncrement * lfoX;
        }
        return;
    }

    // At a steady speed one sine per block is enough. At 5 Hz and 48 kHz the increment is about
    // 0.000654, or 9600 samples a cycle.
    lfoIncrement = 2.0f * std::sin (piOverFs * speed.getCurrentValue());
    for (int n = 0; n < numSamples; ++n)
    {
        destination[n] = lfoY;
        lfoX += lfoIncrement * lfoY;
        lfoY -= lfoIncrement * lfoX;
    }
}

void UniVibe::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();

    // Both must run before the modulation is filled and the stages start, as runLfo and runStages
    // read their state and buffers.
    speed.process (numSamples);
    intensity.process (numSamples);
    ports.fillModulation (*this, numSamples, [this] (float* destination, int n) { runLfo (destination, n); });
    outputBufferSlot (1) = &ports.getModulation();

    if (! ferrox::modulation::ModulationPorts::hasAudioInput (*this))
    {
        outputBufferSlot (0) = &ports.silentAudioOutput (numSamples);
        return;
    }

    const auto& input = getInputBuffer (ferrox::modulation::ModulationPorts::audioPort);
    const auto numInputChannels = juce::jmin (2, input.getNumChannels());
    const auto stereo = stereoParam->get();
    auto& output = ports.getAudioOutput();

    // A mono input in stereo mode is copied to both channels, so the two sides can sweep in
    // opposite directions. The dry signal is taken from the same copy and so has as many channels
    // as the wet one.
    const auto duplicate = stereo && numInputChannels != 2;
    const auto numChannels = duplicate ? 2 : numInputChannels;
    ports.sizeForBlock (output, numChannels, numSamples);
    ports.sizeForBlock (stageInput, numChannels, numSamples);
    ports.sizeForBlock (fadeBuffer, numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        stageInput.copyFrom (ch, 0, input, duplicate ? 0 : ch, 0, numSamples);

    auto& mixer = numChannels == 1 ? monoMixer : stereoMixer;
    mixer.pushDrySamples (juce::dsp::AudioBlock<const float> (stageInput).getSubBlock (0, (size_t) numSamples));

    runStages (stageInput, output, numSamples, stereo);

    mixer.setWetMixProportion (juce::jlimit (0.0f, 1.0f, mixParam->getCurrentValue()));
    auto outputBlock = juce::dsp::AudioBlock<float> (output).getSubBlock (0, (size_t) numSamples);
    mixer.mixWetSamples (outputBlock);

    outputBufferSlot (0) = &output;
}

void UniVibe::runStages (const juce::AudioBuffer<float>& in, juce::AudioBuffer<float>& out, int numSamples, bool stereo) noexcept
{
    const auto* lfo = ports.getModulation().getReadPointer (0);
    const auto* depth = intensity.getBuffer();
    const auto u = juce::jlimit (1, maxNumStages, (int) numStagesParam->getCurrentValue());
    const auto t = previousNumStages;

    const auto run = [&] (int index, const juce::AudioBuffer<float>& from, juce::AudioBuffer<float>& to) {
        stages[(size_t) index].process (from, to, lfo, depth, stereo, numSamples);
    };

    // In each of the three cases below a stage runs at most once per block; a second run would
    // advance its filter states twice.
    if (u == t)
    {
        run (0, in, out);
        for (int i = 1; i < u; ++i)
            run (i, out, out);
        return;
    }

    if (u > t)
    {
        // The outgoing chain of t stages in the fade buffer, carried on to u stages in the output.
        run (0, in, fadeBuffer);
        // For t = 2 and u = 4, stages 0 and 1 work in the fade buffer, stage 2 reads from it into
        // the output and stage 3 goes on there. The fade buffer thus still holds the two-stage
        // signal for the cross-fade.
        for (int i = 1; i < t; ++i)
            run (i, fadeBuffer, fadeBuffer);
        run (t, fadeBuffer, out);
        for (int i = t + 1; i < u; ++i)
            run (i, out, out);
    }
    else
    {
        // The new chain of u stages, and one stage more for the outgoing signal.
        run (0, in, out);
        for (int i = 1; i < u; ++i)
            run (i, out, out);
        // Index u is valid here because u is below t, which is at most maxNumStages.
        run (u, out, fadeBuffer);
    }

    const auto step = 1.0f / (float) numSamples;
    for (int ch = 0; ch < out.getNumChannels(); ++ch)
    {
        auto* y = out.getWritePointer (ch);
        const auto* fade = fadeBuffer.getReadPointer (ch);
        for (int i = 0; i < numSamples; ++i)
        {
            // Starts at 0, so the first sample is purely the outgoing signal. A block of 4 samples
            // uses 0, 0.25, 0.5 and 0.75, and the next block carries on with the new chain alone.
            const auto w = (float) i * step;
            y[i] = y[i] * w + fade[i] * (1.0f - w);
        }
    }
    previousNumStages = u;
}

void UniVibe::processAudioBypassed (juce::AudioBuffer<float>& buffer)
{
    // The LFO and the filter states stay as they are during bypass and are picked up again
    // afterwards.
    ports.processBypassed (*this, buffer.getNumSamples());
    outputBufferSlot (0) = &ports.getAudioOutput();
    outputBufferSlot (1) = &ports.getModulation();
}

FERROX_PROCESSOR_FACTORY (UniVibe);
