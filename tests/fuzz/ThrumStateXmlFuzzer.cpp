// The binary XML state a host hands to Thrum's plug-in base and project
// state: any bytes. What is read is XML that writes itself back and reads
// back the same; the reader never looks past the data.
#include "support/FuzzCheck.h"

#include <thrum/core/StateXml.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return 0;

    const auto xml = ferrox::readStateXml (data, (int) size);
    if (xml == nullptr)
        return 0;

    // Written back as indented text, not through copyXmlToBinary: JUCE
    // 7.0.5's single-line writer, which that uses, passes a null pointer to
    // strlen for an element that follows a text node below the top level
    // (state XML written by the plug-ins never holds text nodes: what they
    // save comes from value trees).
    const auto text = xml->toString (juce::XmlElement::TextFormat().withoutHeader());
    juce::MemoryOutputStream written;
    written.writeInt ((int) 0x21324356);
    written.writeInt ((int) text.getNumBytesAsUTF8());
    written << text;
    written.writeByte (0);

    const auto reread = ferrox::readStateXml (written.getData(), (int) written.getDataSize());
    FERROX_FUZZ_CHECK (reread != nullptr);
    FERROX_FUZZ_CHECK (reread->isEquivalentTo (xml.get(), false));
    return 0;
}
