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

constexpr double rampSeconds = 0.05;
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
    stages[0].prepare (ToneStage::SecondOrderLowpass, 2650.0f, 0.5f, fs);
    stages[1].prepare (ToneStage::Bell, 685.0f, 0.3f, fs);
    stages[2].prepare (ToneStage::Bell, 87.0f, 0.45f, fs);
    stages[3].prepare (ToneStage::Bell, 2800.0f, 0.45f, fs);
    stages[4].prepare (ToneStage::FirstOrderLowpass, 8000.0f, 0.7071f, fs);
}

void BlondeTone::processAudio (juce::AudioBuffer<float>& buffer)
{
    jassert (buffer.getNumChannels() <= 2);
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());

    stages[1].gainTarget = juce::Decibels::decibelsToGain (12.0f * midParam->getCurrentValue());
    stages[2].gainTarget = juce::Decibels::decibelsToGain (9.0f * bassParam->getCurrentValue());
    stages[3].gainTarget = juce::Decibels::decibelsToGain (10.0f * trebleParam->getCurrentValue());

    for (auto& stage : stages)
        stage.process (buffer, numChannels);
}

//==============================================================================
void BlondeTone::ToneStage::prepare (Shape newShape, float freqHz, float q, float sampleRate)
{
    shape = newShape;
    freqTarget = freqHz;
    qTarget = q;
    gainTarget = 1.0f;
    fs = sampleRate;

    z1 = {};
    z2 = {};

    bell.cutoffFrequency = freqTarget;
    bell.resonance = qTarget;
    bell.k = 1.0f / qTarget;
    bell.prepare ({ (double) sampleRate, 512u, 2u });
    bell.setBellGain (gainTarget);

    for (auto* smoother : { &freqSmooth, &qSmooth, &gainSmooth })
        smoother->reset ((int) (rampSeconds * sampleRate));
    freqSmooth.setCurrentAndTargetValue (freqTarget);
    qSmooth.setCurrentAndTargetValue (qTarget);
    gainSmooth.setCurrentAndTargetValue (gainTarget);

    updateCoefficients (freqTarget, qTarget, gainTarget);
}

void BlondeTone::ToneStage::updateCoefficients (float freqHz, float q, float gain) noexcept
{
    const auto wc = juce::MathConstants<float>::twoPi * freqHz;
    switch (shape)
    {
        case SecondOrderLowpass:
        {
            const auto K = wc / std::tan (wc / (2.0f * fs));
            const auto E0 = K * K / (wc * wc);
            const auto E1 = K / (q * wc);
            const auto n = E0 + E1 + 1.0f;
            b0 = 1.0f / n;
            b1 = 2.0f / n;
            b2 = 1.0f / n;
            a1 = 2.0f * (1.0f - E0) / n;
            a2 = (E0 - E1 + 1.0f) / n;
            break;
        }
        case Bell:
            bell.cutoffFrequency = freqHz;
            bell.resonance = q;
            bell.k = 1.0f / q;
            bell.setBellGain (gain);
            break;
        case FirstOrderLowpass:
        default:
        {
            const auto w = std::tan (wc / (2.0f * fs));
            b0 = b1 = w / (1.0f + w);
            a1 = (w - 1.0f) / (w + 1.0f);
            break;
        }
    }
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
            s1 = b1 * x + s2 - a1 * y;
            s2 = b2 * x - a2 * y;
            return y;
        }
        case Bell:
            return bell.processBellSample (channel, x);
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
    freqSmooth.setTargetValue (freqTarget);
    qSmooth.setTargetValue (qTarget);
    gainSmooth.setTargetValue (gainTarget);

    const auto numSamples = buffer.getNumSamples();
    if (freqSmooth.isSmoothing() || qSmooth.isSmoothing() || gainSmooth.isSmoothing())
    {
        for (int n = 0; n < numSamples; ++n)
        {
            updateCoefficients (freqSmooth.getNextValue(), qSmooth.getNextValue(), gainSmooth.getNextValue());
            for (int ch = 0; ch < numChannels; ++ch)
            {
                auto* x = buffer.getWritePointer (ch);
                x[n] = processSample (ch, x[n]);
            }
        }
        return;
    }

    updateCoefficients (freqSmooth.getTargetValue(), qSmooth.getTargetValue(), gainSmooth.getTargetValue());
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* x = buffer.getWritePointer (ch);
        for (int n = 0; n < numSamples; ++n)
            x[n] = processSample (ch, x[n]);
    }
}

FERROX_PROCESSOR_FACTORY (BlondeTone);
