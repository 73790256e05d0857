#pragma once

#include <juce_core/juce_core.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <string>
#include <vector>

namespace netlist
{
/**
    One editable component value of a circuit model (a resistance,
    capacitance or inductance), in SI base units.

    The netlist viewer stores a new value and then raises needsUpdate; the
    processor base lowers the flag on the audio thread and calls the setter,
    so the circuit always sees the latest value without a lock.
*/
struct CircuitQuantity
{
    enum class Type
    {
        Resistance = 0,
        Capacitance = 1,
        Inductance = 2,
    };

    /** Pushes the quantity's value into its owner's circuit; stored in place, so it never allocates. */
    using Setter = juce::dsp::FixedSizeFunction<32, void (const CircuitQuantity&)>;

    CircuitQuantity (float defaultValue, float minValue, float maxValue, Type type, const std::string& name, Setter&& setter);
    CircuitQuantity (CircuitQuantity&& other) noexcept;
    CircuitQuantity& operator= (CircuitQuantity&&) = delete;
    CircuitQuantity (const CircuitQuantity&) = delete;
    CircuitQuantity& operator= (const CircuitQuantity&) = delete;

    /**
        A value read back from a saved state or preset, made safe for the
        circuit: non-finite values give the default, others are clamped to the
        limits (a zero capacitance would otherwise make the circuit's
        conductance infinite and its output NaN for good).
    */
    [[nodiscard]] float sanitiseStoredValue (float storedValue) const noexcept;

    std::atomic<float> value;
    std::atomic<bool> needsUpdate { false };
    const float defaultValue;
    const float minValue;
    const float maxValue;
    const Type type;
    const std::string name;
    Setter setter;
};

/** A circuit's editable quantities, with the schematic that labels them. */
struct CircuitQuantityList
{
    std::vector<CircuitQuantity> quantities;
    const char* schematicSVG = nullptr;
    int schematicSVGSize = 0;
    std::string extraNote;
};

/** The display text of a quantity's value: one decimal, an SI prefix and the unit ("4.7 kΩ", "47.0 nF"). */
juce::String toString (const CircuitQuantity& quantity);
} // namespace netlist
