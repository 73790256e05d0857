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
    Bounds the exponents of every attribute value of the element and of all
    elements inside it: for a stored parameter tree, whose attribute values
    are numbers or identifiers, before JUCE's parameters read it.
*/
void boundNumberTexts (juce::XmlElement& element);
} // namespace ferrox
