/*
 * Filters up to two channels in place, passing each through six peaking sections in series. The
 * prepare step tabulates every band's designs for the current rate, clears the filter states and
 * sets the smoothers to the present gains, so it has to run before audio. Processing then reads
 * the table while a gain is moving and computes one exact design per block once it has settled.
 * Gain parameters are shared by the channels, while filter states and smoothers are separate, so
 * one channel's ramp does not advance the other's.
 */
#include "GraphicEQ.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/processors/common/SmootherTarget.h>

namespace
{
constexpr std::array<const char*, GraphicEQ::numBands> bandNames { "100", "220", "500", "1k", "2.2k", "5k" };

// Bounds both the parameters and the ramp tables, so a ramping gain stays inside the tabulated
// range.
constexpr float maxGainDB = 12.0f;

/** The spacing of the tabulated designs the gain ramps read. */
constexpr double rampTableStepDB = 0.25;

juce::String gainParamID (int band) { return "gain_" + juce::String (band); }

ParameterList createParameterLayout()
{
    ParameterList params;
    createOnOffParameter (params, true);
    for (int band = 0; band < GraphicEQ::numBands; ++band)
        ferrox::ParamUtils::createGainDBParameter (params, juce::ParameterID { gainParamID (band), 0 }, bandNames[(size_t) band],
                                                   -maxGainDB, maxGainDB, 0.0f, -1000.0f);
    return params;
}
} // namespace

GraphicEQ::GraphicEQ (juce::UndoManager* undoManager)
    : BaseProcessor ("Graphic EQ", createParameterLayout(), undoManager)
{
    for (int band = 0; band < numBands; ++band)
    {
        // The cast gives null if the ID is missing or the parameter has another type; later code
        // dereferences the pointer unchecked.
        gainParams[(size_t) band] = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter (gainParamID (band)));
        jassert (gainParams[(size_t) band] != nullptr);
    }

    uiOptions.backgroundColour = juce::Colours::burlywood.brighter (0.1f);
    uiOptions.powerColour = juce::Colours::red.darker (0.1f);
    uiOptions.description = "Six-band graphic equaliser. Each band's bandwidth narrows as its boost or cut grows.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
}

GraphicEQ::~GraphicEQ() = default;

float GraphicEQ::adaptiveQ (float g) noexcept
{
    // A fitted even polynomial in the gain (the odd terms are rounding residue of the fit).
    constexpr float q0 = 0.37841624f;
    constexpr float q1 = -4.7748505e-17f;
    constexpr float q2 = 0.025907669f;
    constexpr float q3 = 1.8986035e-18f;
    constexpr float q4 = -0.00032985187f;
    constexpr float q5 = -3.0475318e-20f;
    constexpr float q6 = 2.7008066e-06f;
    constexpr float q7 = 5.2118226e-23f;
    constexpr float q8 = -7.7535836e-09f;

    const auto g2 = g * g;
    const auto g4 = g2 * g2;
    const auto g8 = g4 * g4;
    // Large terms nearly cancel: at 12 dB they are about 0.378 + 3.731 - 6.840 + 8.065 - 3.334 =
    // 2.0. The fit holds only within the gain range; at 16 dB it already gives about -2.6.
    return (q1 * g + q0) + g2 * (q3 * g + q2) + g4 * ((q5 * g + q4) + g2 * (q7 * g + q6)) + g8 * q8;
}

ferrox::matched::SecondOrder GraphicEQ::Section::designPeaking (float gainDB, float frequencyHz, float sampleRate) noexcept
{
    // Analog prototype H(s) = (s^2/wc^2 + s max(G, 1) / (Q wc) + 1) / (s^2/wc^2 + s / (Q wc min(G, 1)) + 1),
    // whose gain at wc is G, with its poles mapped exactly and its magnitude matched up to near
    // Nyquist, so that a band sounds the same at every processing rate.
    const auto G = (double) juce::Decibels::decibelsToGain (gainDB, -100.0f);
    const auto Q = (double) adaptiveQ (gainDB);
    // For G = 2 the damping terms are 2 / Q over 1 / Q, for G = 0.5 they are 1 / Q over 2 / Q, so
    // a cut inverts the equal boost.
    return ferrox::matched::design ({ 1.0, std::max (G, 1.0) / Q, 1.0, Q * std::min (G, 1.0) }, (double) frequencyHz, (double) sampleRate);
}

void GraphicEQ::prepare (double sampleRate, int /*samplesPerBlock*/)
{
    fs = (float) sampleRate;
    const auto rampLength = (int) std::floor (0.05 * sampleRate);

    for (size_t band = 0; band < (size_t) numBands; ++band)
    {
        rampDesigns[band].build (-maxGainDB, maxGainDB, rampTableStepDB, [this, band] (double gainDB)
        {
            const auto c = Section::designPeaking ((float) gainDB, bandFrequenciesHz[band], fs);
            // The order must match the unpacking in processAudio; a0 is left out because the
            // sections fix it at 1.
            return ferrox::matched::CoefficientTable<5>::Row { c.b0, c.b1, c.b2, c.a1, c.a2 };
        });
    }

    for (size_t ch = 0; ch < filters.size(); ++ch)
    {
        for (size_t band = 0; band < (size_t) numBands; ++band)
        {
            filters[ch].sections[band].reset();
            auto& smoother = gainSmoothers[ch][band];
            smoother.reset (rampLength);
            smoother.setCurrentAndTargetValue (gainParams[band]->getCurrentValue());
        }
    }
}

void GraphicEQ::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    for (int ch = 0; ch < juce::jmin ((int) filters.size(), buffer.getNumChannels()); ++ch)
    {
        auto* x = buffer.getWritePointer (ch);
        // Each band filters the whole block before the next one reads it.
        for (size_t band = 0; band < (size_t) numBands; ++band)
        {
            auto& section = filters[(size_t) ch].sections[band];
            auto& smoother = gainSmoothers[(size_t) ch][band];
            const auto frequency = bandFrequenciesHz[band];

            ferrox::processors::setSmootherTarget (smoother, gainParams[band]->getCurrentValue());
            if (smoother.isSmoothing())
            {
                const auto& designs = rampDesigns[band];
                for (int n = 0; n < numSamples; ++n)
                {
                    // If the ramp ends inside the block, the smoother keeps returning its target
                    // and the remaining samples still use the table.
                    const auto c = designs.at (smoother.getNextValue());
                    section.setCoefficients ({ c[0], c[1], c[2], c[3], c[4] });
                    x[n] = section.process (x[n]);
                }
                continue;
            }

            // Replaces the coefficients but keeps z1 and z2, so the filter carries on from the
            // ramp without a restart.
            section.setPeakingCoefficients (smoother.getTargetValue(), frequency, fs);
            for (int n = 0; n < numSamples; ++n)
                x[n] = section.process (x[n]);
        }
    }
}

FERROX_PROCESSOR_FACTORY (GraphicEQ);
