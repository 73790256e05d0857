/*
 * Checks the header, bounds the text and validates it before parsing, and returns null as soon as
 * one of these steps fails.
 */
#include "StateXml.h"

#include <cstring>

namespace ferrox
{
std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes)
{
    // copyXmlToBinary's header: the magic number, then the text's length.
    constexpr juce::uint32 magicXmlNumber = 0x21324356;
    constexpr int headerBytes = 8;

    if (data == nullptr || sizeInBytes <= headerBytes
        || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return {};

    const auto statedLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (statedLength <= 0)
        return {};

    const auto* text = static_cast<const char*> (data) + headerBytes;
    // strnlen never looks past the data: 20 bytes with a stated length of 50 leave at most min(12,
    // 50) = 12 text bytes.
    const auto length = (int) ::strnlen (text, (size_t) juce::jmin (sizeInBytes - headerBytes, statedLength));
    if (! juce::CharPointer_UTF8::isValidString (text, length))
        return {};

    return juce::parseXML (juce::String::fromUTF8 (text, length));
}
} // namespace ferrox
