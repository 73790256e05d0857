#pragma once

#include <thrum/dsp/WDF.h>

#include <array>
#include <type_traits>

namespace scanner_line
{
using ferrox::wdft::CapacitorT;
using ferrox::wdft::InductorT;
using ferrox::wdft::ResistorT;
using ferrox::wdft::WDFParallelT;
using ferrox::wdft::WDFSeriesT;

constexpr float sectionInductance = 0.5f;
constexpr float nodeCapacitance = 4.0e-9f;
constexpr float terminatingCapacitance = 1.0e-9f;
constexpr float terminatingResistance = 15.0e3f;
constexpr std::array<float, 6> seriesResistance { 27.0e3f, 56.0e3f, 39.0e3f, 33.0e3f, 18.0e3f, 12.0e3f };
constexpr std::array<float, 6> tapResistance { 68.0e3f, 150.0e3f, 150.0e3f, 180.0e3f, 180.0e3f, 180.0e3f };

/**
    Section k and, as a member, the rest of the line below it. Members are
    declared leaves first so every adaptor is built after the ports it joins.
*/
template <int k>
struct Section
{
    InductorT<float> inductor { sectionInductance };
    CapacitorT<float> capacitor { nodeCapacitance };
    Section<k + 1> next;
    WDFParallelT<float, std::remove_reference_t<decltype (next.top)>, CapacitorT<float>> node { next.top, capacitor };
    WDFSeriesT<float, InductorT<float>, decltype (node)> line { inductor, node };

    // Sections 1 to 6 put the pick-off pair Ra + Rb in front of the inductor.
    struct PickOff
    {
        ResistorT<float> ra { seriesResistance[(size_t) k - 1] };
        ResistorT<float> rb { tapResistance[(size_t) k - 1] };
        WDFSeriesT<float, ResistorT<float>, ResistorT<float>> pair { ra, rb };
    };

    static constexpr bool hasPickOff = k <= 6;
    std::conditional_t<hasPickOff, PickOff, char> pickOff {};

    using Top = std::conditional_t<hasPickOff,
                                   WDFSeriesT<float, decltype (PickOff::pair), decltype (line)>,
                                   decltype (line)&>;
    Top top = makeTop();

    Top makeTop()
    {
        if constexpr (hasPickOff)
            return Top { pickOff.pair, line };
        else
            return line;
    }

    template <typename Function>
    void forEachReactive (Function&& f)
    {
        f (inductor);
        f (capacitor);
        next.forEachReactive (f);
    }
};

/** Section 18: the last inductor into Ct parallel to Rt. */
template <>
struct Section<18>
{
    InductorT<float> inductor { sectionInductance };
    ResistorT<float> resistor { terminatingResistance };
    CapacitorT<float> capacitor { terminatingCapacitance };
    WDFParallelT<float, ResistorT<float>, CapacitorT<float>> node { resistor, capacitor };
    WDFSeriesT<float, InductorT<float>, decltype (node)> top { inductor, node };

    template <typename Function>
    void forEachReactive (Function&& f)
    {
        f (inductor);
        f (capacitor);
    }
};
} // namespace scanner_line

/**
    The tapped delay line of the scanner vibrato: eighteen inductor-capacitor
    sections with a resistive pick-off network, driven by an ideal voltage
    source through a switch resistor, as a wave digital filter.

    Section k is the series pair Ra(k) + Rb(k) (sections 1 to 6 only), the
    series inductor L(k) and the node capacitor C(k) to ground, with the rest
    of the line across C(k); section 18 ends in Ct parallel to Rt. The tree is
    T(0) = S[Rsw, T(1)], T(k) = S[S[Ra, Rb], S[L, P[T(k+1), C]]] for k <= 6,
    T(k) = S[L, P[T(k+1), C]] up to 17 and T(18) = S[L, P[Rt, Ct]], where the
    first port of each adaptor is the one written first.

    Every tap reads its element in one orientation, that of the switch
    resistor: the negated physical voltage, so the line inverts and its
    user turns the sum back. (The adaptors alone would flip every other
    node capacitor from section 7 on.)

    The switch resistor is 0 ohm in the vibrato modes (0 to 2) and 22 kohm in
    the chorus modes (3 to 5). The series adaptor above it never reads its
    conductance, so 0 ohm is safe. In the chorus modes the voltage across it,
    which follows the current the line draws, is added to every tap; in the
    vibrato modes that term is exactly 0.

    The reactive elements run at a rate pre-warped at 7075 rad/s, so the
    line's delay stays put across sample rates. One instance serves one
    channel; the tree is held by value and nothing here allocates.
*/
class ScannerVibratoWDF
{
public:
    static constexpr int numTaps = 9;
    static constexpr int numSections = 18;
    static constexpr int numModes = 6;
    static constexpr float chorusSwitchResistance = 22000.0f;

    ScannerVibratoWDF();
    ScannerVibratoWDF (const ScannerVibratoWDF&) = delete;
    ScannerVibratoWDF& operator= (const ScannerVibratoWDF&) = delete;

    /** The rate the elements are given: 7075 / (2 tan (7075 / (2 fs))). */
    static float warpedSampleRate (float sampleRate) noexcept;

    /** Sets the warped rate on every capacitor and inductor and clears their states. */
    void prepare (float sampleRate);

    /** Drives the line with numSamples input samples in the mode (0..5), writing the mode's nine taps. */
    void process (const float* input, int mode, float* const taps[numTaps], int numSamples) noexcept;

    /** The switch resistor's present value in ohm. */
    [[nodiscard]] float getSwitchResistance() const noexcept { return switchResistance; }

    /** Voltage across the switch resistor after the last sample (the chorus term). */
    [[nodiscard]] float getSwitchVoltage() const noexcept;

    /** Voltage across tap resistor Rb(k), k = 1..6, after the last sample. */
    [[nodiscard]] float getTapResistorVoltage (int k) const noexcept;

    /**
        Voltage across node capacitor C(k), k = 1..17, or Ct for k = 18, after
        the last sample, in the orientation all taps share: like the tap
        resistors and the switch resistor it reads the negated node voltage,
        so the line inverts.
    */
    [[nodiscard]] float getCapacitorVoltage (int k) const noexcept;

    /** Current through the switch resistor (the line current) after the last sample. */
    [[nodiscard]] float getLineCurrent() const noexcept;

private:
    void setSwitchResistance (float ohms);

    ferrox::wdft::ResistorT<float> rsw { chorusSwitchResistance };
    scanner_line::Section<1> sections;
    ferrox::wdft::WDFSeriesT<float, decltype (rsw), decltype (sections.top)> t0 { rsw, sections.top };
    ferrox::wdft::IdealVoltageSourceT<float, decltype (t0)> source { t0 };

    /** A tap: the element's waves and the sign that gives it the line's common orientation. */
    struct Tap
    {
        const ferrox::wdft::WDFMembers<float>* waves = nullptr;
        float orientation = 1.0f;
    };

    static float capacitorOrientation (int k) noexcept;

    // Which element each tap reads, set by set: [set][tap].
    std::array<std::array<Tap, numTaps>, 3> tapSets {};
    float switchResistance = chorusSwitchResistance;
};
