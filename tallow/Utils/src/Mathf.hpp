#pragma once

#include "DistrhoUtils.hpp"

START_NAMESPACE_DISTRHO

/**
    Small numeric helpers shared by the curve model and the editor.

    The hexadecimal float text is how the curve travels as state: it writes the
    binary mantissa digit for digit, so a value read back is bit-identical to
    the one written, whatever the locale and however often a project is saved.
*/
namespace Mathf
{
/** Longest text formatHexFloat writes, NUL included ("-0x1.fffffffffffffp-1074"). */
constexpr int maxHexFloatLength = 32;

/**
    Writes value as hexadecimal float text ("0x1.8p-1") with its NUL and
    returns the number of characters written, NUL excluded. Zero, negative
    zero and NaN are written "0x0p+0"; infinities "0x1p+1024", which reads back
    as infinity. dest must hold maxHexFloatLength characters.
*/
int formatHexFloat (char* dest, double value) noexcept;

/**
    Writes the digits of a non-negative value in base 2..36: the integer part,
    then "." and the fraction when there is one. Fractions that do not end in
    the base are cut after 64 digits, which is exact for every power-of-two
    base. Returns the number of characters written (no NUL is added).
*/
int writeDigits (char* dest, double value, int base) noexcept;

/**
    Reads hexadecimal float text as written by formatHexFloat (a leading "0"
    digit is accepted too). On success *end is set to the first character
    after the exponent; on a malformed number a report goes to the error
    output, 0 is returned and *end is left untouched. Never reads past the
    terminating NUL.
*/
double parseHexFloat (const char* text, const char** end) noexcept;

/** (1 - t) * a + t * b, with t clamped to 0..1. */
float lerp (float a, float b, float t) noexcept;

/** Whether a point lies inside or on a circle; cheap tests first, as hit tests run on every mouse move. */
bool pointInCircle (int centreX, int centreY, float radius, int pointX, int pointY) noexcept;

/** a / b. */
float divide (const float& a, const float& b) noexcept;
} // namespace Mathf

END_NAMESPACE_DISTRHO
