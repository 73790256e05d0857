#include "Warp.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>

namespace
{
constexpr float inputGain = 5.0f;
constexpr float maxFeedback = 0.95f;

ParameterList createParameterLayout()
{
    using namespace ferrox::ParamUtils;

    ParameterList params;
    createOnOffParameter (params, true);
    createFreqParameter (params, juce::ParameterID { "freq", 0 }, "Freq", 100.0f, 1000.0f, 250.0f, 250.0f);
    // A centre of -1000 dB keeps the gain knob linear in dB.
    createGainDBParameter (params, juce::ParameterID { "gain", 0 }, "Gain", 0.0f, 12.0f, 6.0f, -1000.0f);
    createPercentParameter (params, juce::ParameterID { "fb", 0 }, "Feedback", 0.5f);
    // The skew puts 5 at the middle of the knob.
    params.push_back (std::make_unique<ferrox::FloatParameter> (juce::ParameterID { "fb_drive", 0 }, "FB Drive",
                                                                juce::NormalisableRange<float> { 1.0f, 10.0f, 0.0f, 0.8547557f }, 5.0f, &formatTwoDecimals,
                                                                &parseFloatText));
    return params;
}
} // namespace

Warp::Warp (juce::UndoManager* undoManager)
    : BaseProcessor ("Warp", createParameterLayout(), undoManager)
{
    freqParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("freq"));
    gainParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("gain"));
    feedbackParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("fb"));
    auto* feedbackDriveParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("fb_drive"));
    jassert (freqParam != nullptr && gainParam != nullptr && feedbackParam != nullptr && feedbackDriveParam != nullptr);

    feedbackDrive.attachParameter (feedbackDriveParam);

    uiOptions.backgroundColour = juce::Colour (167, 19, 226);
    uiOptions.powerColour = juce::Colours::cyan;
    uiOptions.description = "Drive effect based on nonlinear feedback filters.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
}

Warp::~Warp() = default;

void Warp::prepare (double sampleRate, int samplesPerBlock)
{
    fs = (float) sampleRate;

    for (auto& filter : filters)
        filter.reset();

    // Ends any ramp where it was heading; the parameters are read by the next
    // block.
    const auto rampSamples = (int) (rampSeconds * sampleRate);
    for (auto& s : smoothers)
    {
        s.freqHz.reset (rampSamples);
        s.gainDB.reset (rampSamples);
        s.feedback.reset (rampSamples);
    }

    feedbackDrive.setRampLengthSeconds (rampSeconds);
    feedbackDrive.prepare (sampleRate, samplesPerBlock);
}

void Warp::processChannel (float* x, int numSamples, int channel) noexcept
{
    auto& s = smoothers[(size_t) channel];
    auto& filter = filters[(size_t) channel];

    s.freqHz.setTargetValue (freqParam->getCurrentValue());
    s.gainDB.setTargetValue (gainParam->getCurrentValue());
    s.feedback.setTargetValue (-maxFeedback * feedbackParam->getCurrentValue());
    const auto smoothing = s.freqHz.isSmoothing() || s.gainDB.isSmoothing() || s.feedback.isSmoothing();

    juce::FloatVectorOperations::multiply (x, inputGain, numSamples);

    const auto updateFilter = [&] {
        const auto f = s.freqHz.getNextValue();
        const auto g = s.gainDB.getNextValue();
        filter.setPeak (f, g, fs);
        filter.feedback = s.feedback.getNextValue();
    };

    const auto* D = feedbackDrive.getBuffer();
    if (! smoothing)
        updateFilter();

    for (int n = 0; n < numSamples; ++n)
    {
        if (smoothing)
            updateFilter();
        x[n] = std::tanh (0.5f * filter.processSample (x[n], D[n]));
    }
}

void Warp::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    feedbackDrive.process (numSamples);

    for (int ch = 0; ch < juce::jmin (2, buffer.getNumChannels()); ++ch)
        processChannel (buffer.getWritePointer (ch), numSamples, ch);
}

FERROX_PROCESSOR_FACTORY (Warp);
