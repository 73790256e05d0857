#pragma once

#include <cmath>

#include <thrum/dsp/WDF.h>

namespace ferrox::tone
{
/**
    The lead amplifier's passive tone circuit around one potentiometer: the
    source drives the upper leg (47 pF into the pot's upper part, the two
    bridged by 1 M) in series with the lower leg (pot lower part || 1 nF).
    The output is taken across both parts of the pot: the node between the
    47 pF and the upper part, against ground.
*/
class KiwiLeadToneWDF
{
public:
    static constexpr float potResistance = 1.0e6f;
    static constexpr float upperFixedResistance = 680.0e3f;

    void prepare (float sampleRate)
    {
        upperCap.prepare (sampleRate);
        lowerCap.prepare (sampleRate);
    }

    /** The pot's square-root law; 0.9999 keeps the lower part off 0 Ohm. */
    void setTone (float tone)
    {
        const auto e = 0.9999f * std::sqrt (tone);
        lowerPot.setResistance ((1.0f - e) * potResistance);
        upperPot.setResistance (upperFixedResistance + e * potResistance);
    }

    inline float processSample (float x) noexcept
    {
        source.setVoltage (x);
        source.incident (legs.reflected());
        legs.incident (source.reflected());

        // A series adaptor reverses the orientation of its children against its own port: the upper
        // part reads from the 47 pF down to the legs' junction, the lower leg from ground up to it. The
        // drop across both parts, top to ground, is therefore the upper part's voltage less the lower's.
        return wdft::voltage (upperPot) - wdft::voltage (lowerPot);
    }

    wdft::ResistorT<float> upperPot { upperFixedResistance };
    wdft::CapacitorT<float> upperCap { 47.0e-12f };
    wdft::WDFSeriesT<float, decltype (upperPot), decltype (upperCap)> upperBranch { upperPot, upperCap };
    wdft::ResistorT<float> upperBridge { 1.0e6f };
    wdft::WDFParallelT<float, decltype (upperBranch), decltype (upperBridge)> upperLeg { upperBranch, upperBridge };

    wdft::ResistorT<float> lowerPot { potResistance };
    wdft::CapacitorT<float> lowerCap { 1.0e-9f };
    wdft::WDFParallelT<float, decltype (lowerPot), decltype (lowerCap)> lowerLeg { lowerPot, lowerCap };

    wdft::WDFSeriesT<float, decltype (upperLeg), decltype (lowerLeg)> legs { upperLeg, lowerLeg };
    wdft::IdealVoltageSourceT<float, decltype (legs)> source { legs };
};
} // namespace ferrox::tone
