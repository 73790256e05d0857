#include "StateXml.h"

#include <cctype>
#include <cstring>
#include <string_view>
#include <vector>

namespace ferrox
{
namespace
{
/** True when every '&' starts a whole entity ("&name;" or "&#digits;"), as JUCE's writer writes them. */
bool entitiesAreWhole (std::string_view text)
{
    for (auto at = text.find ('&'); at != std::string_view::npos; at = text.find ('&', at + 1))
    {
        const auto end = text.find (';', at + 1);
        if (end == std::string_view::npos || end == at + 1 || end - at > 12)
            return false;
        for (auto i = at + 1; i < end; ++i)
            if (! (std::isalnum ((unsigned char) text[i]) || (i == at + 1 && text[i] == '#')))
                return false;
    }
    return true;
}

/**
    Whether no element repeats an attribute name. Such text is not well-formed
    XML, yet JUCE's parser keeps both, and a state or preset holding them is
    not even equivalent to its own copy (lookups see only the first).
*/
bool attributeNamesAreUnique (const juce::XmlElement& root)
{
    std::vector<const juce::XmlElement*> pending { &root };
    while (! pending.empty())
    {
        const auto* element = pending.back();
        pending.pop_back();

        const auto numAttributes = element->getNumAttributes();
        for (int i = 0; i < numAttributes; ++i)
            for (int j = i + 1; j < numAttributes; ++j)
                if (element->getAttributeName (i) == element->getAttributeName (j))
                    return false;

        for (const auto* child : element->getChildIterator())
            pending.push_back (child);
    }
    return true;
}
} // namespace

std::unique_ptr<juce::XmlElement> parseStateXmlText (const char* text, int numBytes)
{
    if (text == nullptr || numBytes <= 0)
        return {};

    const auto length = (int) ::strnlen (text, (size_t) numBytes);
    if (! juce::CharPointer_UTF8::isValidString (text, length))
        return {};

    const std::string_view view (text, (size_t) length);
    std::string_view::size_type markupStart = 0;
    if (view.substr (0, 5) == "<?xml")
    {
        const auto declarationEnd = view.find ("?>");
        if (declarationEnd == std::string_view::npos)
            return {};
        markupStart = declarationEnd + 2;
    }

    if (view.find ("<?", markupStart) != std::string_view::npos || view.find ("<!") != std::string_view::npos
        || ! entitiesAreWhole (view))
        return {};

    auto xml = juce::parseXML (juce::String::fromUTF8 (text, length));
    if (xml == nullptr || ! attributeNamesAreUnique (*xml))
        return {};
    return xml;
}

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

    return parseStateXmlText (static_cast<const char*> (data) + headerBytes, juce::jmin (sizeInBytes - headerBytes, statedLength));
}
std::unique_ptr<juce::XmlElement> parseStateXmlText (const juce::String& text)
{
    return parseStateXmlText (text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
}
} // namespace ferrox
