/*
 * Shapes the audio with five filters in series, three of them bells whose gains follow the knobs.
 * BlondeTone::prepare fixes the shape, frequency and Q of each stage; after that processAudio
 * writes only the bells' gain targets, and each stage smooths its own targets and filters the
 * buffer in place. A settled stage computes its coefficients once per block, while a bell with a
 * ramping gain reads tabulated designs for each sample. prepare must run first, since it sets the
 * rate, clears the filter memory and builds those tables.
 */
#include "BlondeTone.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/core/ProjectLinks.h>

namespace
{
ParameterList createParameterLayout()
{
    ParameterList params;
    createOnOffParameter (params, true);
    ferrox::ParamUtils::createBipolarPercentParameter (params, juce::ParameterID { "bass", 0 }, "Bass", 0.0f);
    ferrox::ParamUtils::createBipolarPercentParameter (params, juce::ParameterID { "mid", 0 }, "Mids", 0.0f);
    ferrox::ParamUtils::createBipolarPercentParameter (params, juce::ParameterID { "treble", 0 }, "Treble", 0.0f);
    return params;
}

// 2400 samples at 48 kHz.
constexpr double rampSeconds = 0.05;

/** The knobs' spans: "Mids" +-12 dB, "Bass" +-9 dB, "Treble" +-10 dB. */
constexpr float midRangeDB = 12.0f;
constexpr float bassRangeDB = 9.0f;
constexpr float trebleRangeDB = 10.0f;

/** The spacing of the tabulated bell designs the gain ramps read. */
constexpr double rampTableStepDB = 0.25;
} // namespace

BlondeTone::BlondeTone (juce::UndoManager* undoManager)
    : BaseProcessor ("Blonde Tone", createParameterLayout(), undoManager)
{
    bassParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("bass"));
    midParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("mid"));
    trebleParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("treble"));
    jassert (bassParam != nullptr && midParam != nullptr && trebleParam != nullptr);

    uiOptions.backgroundColour = juce::Colour (0xffdb8a2f);
    uiOptions.powerColour = juce::Colour (0xfff5d779);
    uiOptions.description = "Tone stage based on the tone filters from the Joyo American Sound.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
    uiOptions.infoLink = ferrox::projectWebPage;
}

void BlondeTone::prepare (double sampleRate, int /*samplesPerBlock*/)
{
    const auto fs = (float) sampleRate;
    // A Q of 0.5 puts both poles at the same real frequency, so there is no resonance and the
    // level is about 6 dB down at 2650 Hz.
    stages[0].prepare (ToneStage::SecondOrderLowpass, 2650.0f, 0.5f, fs);
    // The range given to each bell has to be the one processAudio multiplies its knob by, because
    // the ramp table spans just plus and minus that many dB.
    stages[1].prepare (ToneStage::Bell, 685.0f, 0.3f, fs, midRangeDB);
    stages[2].prepare (ToneStage::Bell, 87.0f, 0.45f, fs, bassRangeDB);
    stages[3].prepare (ToneStage::Bell, 2800.0f, 0.45f, fs, trebleRangeDB);
    // The first-order shape ignores Q when it is designed; the value only has to be non-zero for
    // the multiplicative smoother.
    stages[4].prepare (ToneStage::FirstOrderLowpass, 8000.0f, 0.7071f, fs);
}

void BlondeTone::processAudio (juce::AudioBuffer<float>& buffer)
{
    jassert (buffer.getNumChannels() <= 2);
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());

    // The stage numbers have to match the order set in prepare: 1 is "Mids", 2 is "Bass" and 3 is
    // "Treble". A "Mids" value of 0.5 gives 6 dB, a gain of about 2; a value of -0.5 gives about
    // 0.5. The targets are written before the loop because each stage passes them to its smoothers
    // at the start of process.
    stages[1].gainTarget = juce::Decibels::decibelsToGain (midRangeDB * midParam->getCurrentValue());
    stages[2].gainTarget = juce::Decibels::decibelsToGain (bassRangeDB * bassParam->getCurrentValue());
    stages[3].gainTarget = juce::Decibels::decibelsToGain (trebleRangeDB * trebleParam->getCurrentValue());

    for (auto& stage : stages)
        stage.process (buffer, numChannels);
}

//==============================================================================
void BlondeTone::ToneStage::prepare (Shape newShape, float freqHz, float q, float sampleRate, float maxGainDB)
{
    shape = newShape;
    freqTarget = freqHz;
    qTarget = q;
    // A bell starts flat, so after prepare the first block ramps from 0 dB to the gain its knob
    // asks for.
    gainTarget = 1.0f;
    fs = sampleRate;

    z1 = {};
    z2 = {};

    bell.prepare ({ (double) sampleRate, 512u, 2u });

    // The ramp length is set first; the calls that follow then place each smoother on its target
    // with no ramp pending. These smoothers multiply by a fixed ratio per step, so their values
    // must never be zero.
    for (auto* smoother : { &freqSmooth, &qSmooth, &gainSmooth })
        smoother->reset ((int) (rampSeconds * sampleRate));
    freqSmooth.setCurrentAndTargetValue (freqTarget);
    qSmooth.setCurrentAndTargetValue (qTarget);
    gainSmooth.setCurrentAndTargetValue (gainTarget);

    if (shape == Bell && maxGainDB > 0.0f)
    {
        // The designs hold for the current freqTarget, qTarget and fs only, so these are assigned
        // earlier, and a change to one of them needs prepare again to rebuild the table. For
        // "Mids" the span is 24 dB, or 96 steps of 0.25 dB.
        bellRampDesigns.build (-maxGainDB, maxGainDB, rampTableStepDB, [this] (double gainDB)
        {
            const auto form = designBell (freqTarget, qTarget, juce::Decibels::decibelsToGain ((float) gainDB), (double) fs);
            // process unpacks the row by position, so this order must stay g, k, highpass,
            // bandpass, lowpass.
            return ferrox::matched::CoefficientTable<5>::Row { form.g, form.k, form.highpass, form.bandpass, form.lowpass };
        });
    }

    updateCoefficients (freqTarget, qTarget, gainTarget);
}

void BlondeTone::ToneStage::updateCoefficients (float freqHz, float q, float gain) noexcept
{
    // Every shape is its analog prototype with the poles mapped exactly and
    // the magnitude matched up to near Nyquist, so the tone is the same at
    // every processing rate.
    using namespace ferrox::matched;
    const auto rate = (double) fs;
    // An unknown shape value falls to the first-order case both here and in processSample, so
    // coefficients and recursion stay matched.
    switch (shape)
    {
        case SecondOrderLowpass:
        {
            // The first three numbers weight s^2, s and 1 in the numerator, and the fourth is the
            // Q of the poles. Here that is 1 / (s^2 + s / q + 1).
            const auto c = design ({ 0.0, 0.0, 1.0, (double) q }, (double) freqHz, rate);
            b0 = (float) c.b0;
            b1 = (float) c.b1;
            b2 = (float) c.b2;
            a1 = (float) c.a1;
            a2 = (float) c.a2;
            break;
        }
        case Bell:
            setBell (designBell (freqHz, q, gain, rate));
            break;
        case FirstOrderLowpass:
        default:
        {
            const auto c = lowpass ((double) freqHz, rate);
            b0 = (float) c.b0;
            b1 = (float) c.b1;
            a1 = (float) c.a1;
            break;
        }
    }
}

ferrox::matched::StateVariableForm BlondeTone::ToneStage::designBell (float freqHz, float q, float gain, double sampleRate) noexcept
{
    // (s^2 + s k A + 1) / (s^2 + s k / A + 1) with k = 1 / Q and A = sqrt (gain): the
    // gain at the centre, the bandwidth narrowing for a boost and widening for a cut.
    using namespace ferrox::matched;
    // For gain = 4 and q = 0.3, A is 2: the s term is 6.67 in the numerator and 1.67 in the
    // denominator, a ratio of 4 at the centre. A gain of 0.25 swaps the two, so equal boosts and
    // cuts are mirror images, and a gain of 1 makes them cancel to a flat response.
    const auto A = std::sqrt ((double) gain);
    return toStateVariableForm (design ({ 1.0, A / q, 1.0, A * q }, (double) freqHz, sampleRate));
}

void BlondeTone::ToneStage::setBell (const ferrox::matched::StateVariableForm& form) noexcept
{
    bell.setPoles ((float) form.g, (float) form.k);
    bell.highpassWeight = (float) form.highpass;
    bell.bandpassWeight = (float) form.bandpass;
    bell.lowpassWeight = (float) form.lowpass;
}

float BlondeTone::ToneStage::processSample (int channel, float x) noexcept
{
    auto& s1 = z1[(size_t) channel];
    auto& s2 = z2[(size_t) channel];
    switch (shape)
    {
        case SecondOrderLowpass:
        {
            const auto y = b0 * x + s1;
            // s1 takes in the previous s2, so it has to be updated before s2 is overwritten.
            s1 = b1 * x + s2 - a1 * y;
            s2 = b2 * x - a2 * y;
            return y;
        }
        case Bell:
        {
            const auto out = bell.processSample (channel, x);
            return bell.highpassWeight * out.highpass + bell.bandpassWeight * out.bandpass + bell.lowpassWeight * out.lowpass;
        }
        case FirstOrderLowpass:
        default:
        {
            const auto y = b0 * x + s1;
            s1 = b1 * x - a1 * y;
            return y;
        }
    }
}

void BlondeTone::ToneStage::process (juce::AudioBuffer<float>& buffer, int numChannels) noexcept
{
    // A target equal to the current one starts no ramp, so a stage with unchanged targets goes on
    // to the per-block path below.
    freqSmooth.setTargetValue (freqTarget);
    qSmooth.setTargetValue (qTarget);
    gainSmooth.setTargetValue (gainTarget);

    const auto numSamples = buffer.getNumSamples();
    if (freqSmooth.isSmoothing() || qSmooth.isSmoothing() || gainSmooth.isSmoothing())
    {
        // A bell whose gain alone ramps reads its tabulated designs.
        const auto gainOnly = shape == Bell && bellRampDesigns.isBuilt() && ! freqSmooth.isSmoothing() && ! qSmooth.isSmoothing();
        // Samples form the outer loop so that both channels use the same coefficients and the
        // smoothers advance once per frame.
        for (int n = 0; n < numSamples; ++n)
        {
            const auto freq = freqSmooth.getNextValue();
            const auto q = qSmooth.getNextValue();
            const auto gain = gainSmooth.getNextValue();
            if (gainOnly)
            {
                // The table is indexed in dB, while the smoother runs on linear gain. Its
                // multiplicative steps are equal steps in dB, so the ramp crosses the table
                // evenly.
                const auto r = bellRampDesigns.at (juce::Decibels::gainToDecibels ((double) gain, -100.0));
                setBell ({ r[0], r[1], r[2], r[3], r[4] });
            }
            else
            {
                updateCoefficients (freq, q, gain);
            }
            for (int ch = 0; ch < numChannels; ++ch)
            {
                auto* x = buffer.getWritePointer (ch);
                x[n] = processSample (ch, x[n]);
            }
        }
        return;
    }

    // Also replaces the last tabulated design of a finished ramp with one computed for the exact
    // target gain.
    updateCoefficients (freqSmooth.getTargetValue(), qSmooth.getTargetValue(), gainSmooth.getTargetValue());
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* x = buffer.getWritePointer (ch);
        for (int n = 0; n < numSamples; ++n)
            x[n] = processSample (ch, x[n]);
    }
}

FERROX_PROCESSOR_FACTORY (BlondeTone);
