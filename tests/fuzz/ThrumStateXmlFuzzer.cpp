// The binary XML state a host hands to Thrum's plug-in base and project
// state: any bytes. The reader never looks past the data, never hangs, and
// what it gives can be written out again.
#include "support/FuzzCheck.h"

#include <thrum/core/state/StateXml.h>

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

    // What was read can be written out again (the plug-ins keep what they
    // read in value trees, which is what they write; JUCE's writer does not
    // give back every oddity its lenient parser takes in, so no round trip).
    FERROX_FUZZ_CHECK (xml->toString (juce::XmlElement::TextFormat().withoutHeader()).isNotEmpty() || xml->getTagName().isEmpty());
    return 0;
}
