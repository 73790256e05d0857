#include "Warp.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>

#include <thrum/dsp/FastExponential.h>

#include <xsimd/xsimd.hpp>

namespace
{
constexpr float inputGain = 5.0f;
constexpr float maxFeedback = 0.95f;

using Lanes = ferrox::FloatLanes;
using ferrox::expMinusOne;
using ferrox::tanhOfHalf;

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

void Warp::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());
    feedbackDrive.process (numSamples);

    std::array<bool, 2> smoothing {};
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& s = smoothers[(size_t) ch];
        s.freqHz.setTargetValue (freqParam->getCurrentValue());
        s.gainDB.setTargetValue (gainParam->getCurrentValue());
        s.feedback.setTargetValue (-maxFeedback * feedbackParam->getCurrentValue());
        smoothing[(size_t) ch] = s.freqHz.isSmoothing() || s.gainDB.isSmoothing() || s.feedback.isSmoothing();

        juce::FloatVectorOperations::multiply (buffer.getWritePointer (ch), inputGain, numSamples);
    }

    // A channel whose controls rest takes its coefficients once for the
    // block; one that ramps recomputes them for every sample.
    const auto updateFilter = [this] (size_t ch)
    {
        auto& s = smoothers[ch];
        const auto f = s.freqHz.getNextValue();
        const auto g = s.gainDB.getNextValue();
        filters[ch].setPeak (f, g, fs);
        filters[ch].feedback = s.feedback.getNextValue();
    };
    auto anySmoothing = false;
    for (size_t ch = 0; ch < (size_t) numChannels; ++ch)
    {
        if (! smoothing[ch])
            updateFilter (ch);
        anySmoothing = anySmoothing || smoothing[ch];
    }

    // The channels run side by side, one lane each: the four Newton steps
    // of a sample are one long chain of dependent operations, and the other
    // channel's chain fills its gaps. A lane without a channel idles at rest.
    alignas (16) std::array<float, Lanes::size> laneValues {};
    const auto gather = [&] (auto&& valueOfChannel)
    {
        laneValues.fill (0.0f);
        for (size_t ch = 0; ch < (size_t) numChannels; ++ch)
            laneValues[ch] = valueOfChannel (filters[ch]);
        return Lanes::load_aligned (laneValues.data());
    };

    Lanes b0, b1, b2, a1, a2, G, L;
    const auto gatherCoefficients = [&]
    {
        b0 = gather ([] (const auto& f) { return f.b0; });
        b1 = gather ([] (const auto& f) { return f.b1; });
        b2 = gather ([] (const auto& f) { return f.b2; });
        a1 = gather ([] (const auto& f) { return f.a1; });
        a2 = gather ([] (const auto& f) { return f.a2; });
        G = gather ([] (const auto& f) { return f.feedback; });
        // An idle lane keeps a scale of 1, so its asinh (0) / L stays 0.
        laneValues.fill (1.0f);
        for (size_t ch = 0; ch < (size_t) numChannels; ++ch)
            laneValues[ch] = filters[ch].saturation;
        L = Lanes::load_aligned (laneValues.data());
    };
    gatherCoefficients();

    auto z1 = gather ([] (const auto& f) { return f.z1; });
    auto z2 = gather ([] (const auto& f) { return f.z2; });
    auto y = gather ([] (const auto& f) { return f.y; });

    std::array<float*, 2> channelData {};
    for (int ch = 0; ch < numChannels; ++ch)
        channelData[(size_t) ch] = buffer.getWritePointer (ch);

    const auto* drive = feedbackDrive.getBuffer();
    const Lanes one (1.0f), two (2.0f), four (4.0f);
    alignas (16) std::array<float, Lanes::size> out {};
    for (int n = 0; n < numSamples; ++n)
    {
        if (anySmoothing)
        {
            for (size_t ch = 0; ch < (size_t) numChannels; ++ch)
                if (smoothing[ch])
                    updateFilter (ch);
            gatherCoefficients();
        }

        for (size_t ch = 0; ch < (size_t) numChannels; ++ch)
            laneValues[ch] = channelData[ch][n];
        const auto x = Lanes::load_aligned (laneValues.data());
        const Lanes D (drive[n]);
        const auto twoD = D + D;
        const auto GOverD = G / D;
        const auto k = b0 * GOverD;
        const auto c = x * b0 + z1;

        // As WarpFilter::processSample, lane by lane. With t = tanh (D y) =
        // q / p, q = e^(2 D y) - 1, p = q + 2, the residual y - c - k t and the
        // slope 1 - k (1 - t^2) = 1 - 4 k e^(2 D y) / p^2 share the one
        // division of their ratio: (p (y - c) - k q) p / (p^2 - 4 k (q + 1)).
        // For G <= 0 that denominator is at least p^2 >= 1.
        for (int i = 0; i < ferrox::drive::WarpFilter::numIterations; ++i)
        {
            const auto q = expMinusOne (xsimd::clip (twoD * y, Lanes (-20.0f), Lanes (20.0f)));
            const auto p = q + two;
            const auto numerator = (p * (y - c) - k * q) * p;
            const auto denominator = p * p - four * k * (q + one);
            y -= numerator / denominator;
        }
        const auto u = tanhOfHalf (twoD * y) * GOverD + x;
        const auto s = -xsimd::asinh (L * (b0 * u + z1)) / L;
        z1 = a1 * s + b1 * u + z2;
        z2 = b2 * u + a2 * s;

        tanhOfHalf (y).store_aligned (out.data());
        for (size_t ch = 0; ch < (size_t) numChannels; ++ch)
            channelData[ch][n] = out[ch];
    }

    alignas (16) std::array<float, Lanes::size> z1Values {}, z2Values {}, yValues {};
    z1.store_aligned (z1Values.data());
    z2.store_aligned (z2Values.data());
    y.store_aligned (yValues.data());
    for (size_t ch = 0; ch < (size_t) numChannels; ++ch)
    {
        filters[ch].z1 = z1Values[ch];
        filters[ch].z2 = z2Values[ch];
        filters[ch].y = yValues[ch];
    }
}

FERROX_PROCESSOR_FACTORY (Warp);
