#include "ScannerVibratoWDF.h"

#include <algorithm>
#include <cmath>

namespace
{
using scanner_line::Section;

/** Section k of the line that starts at section j. */
template <int k, int j>
auto& sectionAt (Section<j>& s) noexcept
{
    if constexpr (k == j)
        return s;
    else
        return sectionAt<k> (s.next);
}

template <int... k>
std::array<const ferrox::wdft::WDFMembers<float>*, sizeof...(k)> tapResistorWaves (Section<1>& line, std::integer_sequence<int, k...>)
{
    return { &sectionAt<k + 1> (line).pickOff.rb.wdf... };
}

template <int... k>
std::array<const ferrox::wdft::WDFMembers<float>*, sizeof...(k)> capacitorWaves (Section<1>& line, std::integer_sequence<int, k...>)
{
    return { &sectionAt<k + 1> (line).capacitor.wdf... };
}

std::array<const ferrox::wdft::WDFMembers<float>*, 6> rbOf (Section<1>& line) { return tapResistorWaves (line, std::make_integer_sequence<int, 6> {}); }
std::array<const ferrox::wdft::WDFMembers<float>*, 18> cOf (Section<1>& line) { return capacitorWaves (line, std::make_integer_sequence<int, 18> {}); }

constexpr float prewarpOmega = 7075.0f;

float voltageOf (const ferrox::wdft::WDFMembers<float>& w) noexcept
{
    return 0.5f * (w.a + w.b);
}
} // namespace

ScannerVibratoWDF::ScannerVibratoWDF()
{
    const auto rb = rbOf (sections);
    const auto c = cOf (sections); // c[17] is Ct

    // Taps 0 to 8 of the three sets (Rb and C numbered from 1).
    auto cap = [&c] (int k) { return Tap { c[(size_t) k - 1], capacitorOrientation (k) }; };
    auto res = [&rb] (int k) { return Tap { rb[(size_t) k - 1], 1.0f }; };
    tapSets[0] = { res (1), res (2), res (3), res (4), res (5), res (6), cap (6), cap (7), cap (8) };
    tapSets[1] = { res (1), res (2), res (3), res (5), cap (6), cap (8), cap (10), cap (11), cap (12) };
    tapSets[2] = { res (1), res (2), res (4), cap (6), cap (9), cap (12), cap (15), cap (17), cap (18) };
}

float ScannerVibratoWDF::capacitorOrientation (int k) noexcept
{
    // Every series adaptor turns the orientation of the ports below it. The
    // pick-off sections 1 to 6 nest two adaptors each, so their elements all
    // read alike; from section 7 on each section nests one, so C(7), C(9),
    // ... would read with the opposite sign of their neighbours and the
    // scanner would cancel where it cross-fades them. Those are turned back,
    // so every tap reads the same (inverted) orientation, as the switch
    // resistor does. Ct sits one adaptor below C(17), like C(18) would.
    return (k >= 7 && k <= 17 && k % 2 == 1) ? -1.0f : 1.0f;
}

float ScannerVibratoWDF::warpedSampleRate (float sampleRate) noexcept
{
    return prewarpOmega / (2.0f * std::tan (prewarpOmega / (2.0f * sampleRate)));
}

void ScannerVibratoWDF::prepare (float sampleRate)
{
    const auto fsw = warpedSampleRate (sampleRate);
    sections.forEachReactive ([fsw] (auto& element) { element.prepare (fsw); });
}

void ScannerVibratoWDF::setSwitchResistance (float ohms)
{
    if (ohms == switchResistance)
        return;

    switchResistance = ohms;
    rsw.setResistance (ohms);
}

void ScannerVibratoWDF::process (const float* input, int mode, float* const taps[numTaps], int numSamples) noexcept
{
    mode = std::clamp (mode, 0, numModes - 1);
    setSwitchResistance (mode >= 3 ? chorusSwitchResistance : 0.0f);

    const auto& set = tapSets[(size_t) (mode % 3)];

    for (int n = 0; n < numSamples; ++n)
    {
        source.setVoltage (input[n]);
        t0.reflected();
        source.incident (t0.wdf.b);
        t0.incident (source.reflected());

        // At 0 ohm the switch resistor reflects 0 and the adaptor hands it 0,
        // so this term is exactly 0 in the vibrato modes.
        const auto chorusTerm = voltageOf (rsw.wdf);
        for (size_t j = 0; j < (size_t) numTaps; ++j)
            taps[j][n] = set[j].orientation * voltageOf (*set[j].waves) + chorusTerm;
    }
}

float ScannerVibratoWDF::getSwitchVoltage() const noexcept
{
    return voltageOf (rsw.wdf);
}

float ScannerVibratoWDF::getLineCurrent() const noexcept
{
    // The series adaptor carries one current through Rsw and the line; take
    // it from the line's port, whose resistance is never 0.
    return ferrox::wdft::current (sections.top);
}

float ScannerVibratoWDF::getTapResistorVoltage (int k) const noexcept
{
    auto& line = const_cast<Section<1>&> (sections);
    return voltageOf (*rbOf (line)[(size_t) std::clamp (k, 1, 6) - 1]);
}

float ScannerVibratoWDF::getCapacitorVoltage (int k) const noexcept
{
    auto& line = const_cast<Section<1>&> (sections);
    k = std::clamp (k, 1, 18);
    return capacitorOrientation (k) * voltageOf (*cOf (line)[(size_t) k - 1]);
}
