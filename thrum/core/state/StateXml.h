#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace ferrox
{
/**
    Parses XML text that came from outside (a host, a file), or returns null
    when it cannot be a state. JUCE's XML parser is safe only on some text:
    it walks its input assuming valid UTF-8 and, given a cut-short multi-byte
    sequence or an entity cut short at the end, reads past the end; it
    loops forever on a processing
    instruction followed by text inside an element; and it expands the
    entities a document type declares. So text that is not valid UTF-8, or
    that holds "<?" after its leading XML declaration, "<!" anywhere, or a
    '&' that does not start a whole entity, is rejected before the parser sees it. None of that appears in XML that JUCE
    writes (its writer escapes every '<' in text and attribute values), so
    every state the plug-ins save still reads.
*/
std::unique_ptr<juce::XmlElement> parseStateXmlText (const char* text, int numBytes);

/** The same for text already decoded (a preset file, the clipboard). */
std::unique_ptr<juce::XmlElement> parseStateXmlText (const juce::String& text);

/**
    The XML of a plug-in state as juce::AudioProcessor::copyXmlToBinary writes
    it (magic number, text length, UTF-8 text), or null when the bytes are not
    one. Use it instead of getXmlFromBinary for anything a host hands over:
    the text goes through parseStateXmlText. As with getXmlFromBinary, the
    text ends at the stated length, the end of the data or the first zero
    byte, whichever comes first.
*/
std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes);
} // namespace ferrox
