#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace ferrox
{
/**
    The XML of a plug-in state as juce::AudioProcessor::copyXmlToBinary writes
    it (magic number, text length, UTF-8 text), or null when the bytes are not
    one. Use it instead of getXmlFromBinary for anything a host hands over:
    JUCE's XML parser walks its text assuming valid UTF-8 and, given a
    truncated multi-byte sequence, reads past the end of it, so text that is
    not valid UTF-8 is rejected here, before the parser sees it. As with
    getXmlFromBinary, the text ends at the stated length, the end of the data
    or the first zero byte, whichever comes first.
*/
std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes);
} // namespace ferrox
