/*
 * Builds and moves circuit quantities, makes stored values usable and formats current ones for
 * display. The live value is an atomic, so it is read without a lock. For display, the type gives
 * the unit and a table of upper bounds gives scale and prefix.
 */
#include "CircuitQuantity.h"

#include <cmath>

namespace netlist
{
CircuitQuantity::CircuitQuantity (float defaultValueIn, float minValueIn, float maxValueIn, Type typeIn, const std::string& nameIn, Setter&& setterIn)
    : value (defaultValueIn),
      defaultValue (defaultValueIn),
      minValue (minValueIn),
      maxValue (maxValueIn),
      type (typeIn),
      name (nameIn),
      setter (std::move (setterIn))
{
}

// Atomics cannot be moved, so their values are loaded into new ones; a vector of quantities needs
// this constructor to grow.
CircuitQuantity::CircuitQuantity (CircuitQuantity&& other) noexcept
    : value (other.value.load()),
      needsUpdate (other.needsUpdate.load()),
      defaultValue (other.defaultValue),
      minValue (other.minValue),
      maxValue (other.maxValue),
      type (other.type),
      name (other.name),
      setter (std::move (other.setter))
{
}

float CircuitQuantity::sanitiseStoredValue (float storedValue) const noexcept
{
    // Tested before the clamp, because NaN fails every comparison and jlimit would return it
    // unchanged.
    if (! std::isfinite (storedValue))
        return defaultValue;
    return juce::jlimit (minValue, maxValue, storedValue);
}

juce::String toString (const CircuitQuantity& quantity)
{
    using Type = CircuitQuantity::Type;
    const juce::String unit = quantity.type == Type::Resistance    ? juce::String (juce::CharPointer_UTF8 ("\xce\xa9"))
                              : quantity.type == Type::Capacitance ? juce::String ("F")
                                                                   : juce::String ("H");

    struct Range
    {
        float below;
        float scale;
        const char* prefix;
    };
    // Bounds must ascend, since the first one above the value wins: 4700 is not below 1000 but is
    // below 1.0e6, so it becomes 4.7 with k.
    static constexpr Range ranges[] = {
        { 1.0e-9f, 1.0e12f, "p" },
        { 1.0e-6f, 1.0e9f, "n" },
        { 1.0e-3f, 1.0e6f, "\xce\xbc" },
        { 1.0f, 1.0e3f, "m" },
        { 1000.0f, 1.0f, "" },
        { 1.0e6f, 1.0e-3f, "k" },
        { 1.0e9f, 1.0e-6f, "M" },
    };

    const float x = quantity.value.load();
    if (! std::isfinite (x))
        return juce::String (x) + " " + unit;

    // Values of 1e9 and above (only reachable from an unclamped state) use
    // giga; everything below a picounit keeps the pico prefix.
    float scale = 1.0e-9f;
    const char* prefix = "G";
    for (const auto& range : ranges)
    {
        // Zero and negative values match the first row, so 0 shows as 0.0 with p.
        if (x < range.below)
        {
            scale = range.scale;
            prefix = range.prefix;
            break;
        }
    }

    const auto scaled = (double) (x * scale);
    return juce::String (scaled, 1) + " " + juce::String (juce::CharPointer_UTF8 (prefix)) + unit;
}
} // namespace netlist
