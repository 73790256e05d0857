#pragma once

#include <juce_core/juce_core.h>

namespace ferrox
{
/**
    Number texts from outside (a host's state, a preset, what a user types).

    JUCE's number reader (String::getDoubleValue and getFloatValue, and every
    attribute, var and parameter value read through them) gathers the digits
    of an exponent into an int without a bound, so a text such as "1e9999999999"
    is undefined behaviour there. JUCE itself never writes such a text: its
    exponents have at most three digits.

    withBoundedExponent returns the text with the digits of such an exponent
    (one that would overflow the reader) replaced by 999999999, which JUCE
    reads as the infinity or zero the number means; every other text comes
    back unchanged, so it reads exactly as JUCE reads it.
*/
juce::String withBoundedExponent (const juce::String& text);

/** JUCE's reading of a number text, safe on any text. */
double readNumber (const juce::String& text);

/**
    JUCE's reading of an integer text (String::getIntValue: the digits after
    an optional '-', wrapping around), safe on any text: JUCE negates the
    wrapped value as an int, which overflows for the texts whose digits wrap
    to 2^31 ("-2147483648"); here those read as the int minimum.
*/
int readInteger (const juce::String& text);

/** An integer attribute read with readInteger; defaultValue when the attribute is missing. */
int readIntAttribute (const juce::XmlElement& element, const juce::Identifier& name, int defaultValue = 0);

/**
    Makes every attribute value of the element and of all elements inside it
    safe for JUCE's readers: exponents bounded as above, and an integer text
    whose negation would overflow JUCE's int reading given the nearest value
    that does not. For a stored parameter tree, whose attribute values are
    numbers or identifiers, before JUCE's parameters and values read it.
*/
void boundNumberTexts (juce::XmlElement& element);
} // namespace ferrox
