// The binary XML state a host hands to Thrum's plug-in base: any bytes. What
// is read is well-formed XML that writes itself back and reads back the
// same; the reader never looks past the data.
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

    juce::MemoryBlock written;
    juce::AudioProcessor::copyXmlToBinary (*xml, written);
    const auto reread = ferrox::readStateXml (written.getData(), (int) written.getSize());
    FERROX_FUZZ_CHECK (reread != nullptr);
    FERROX_FUZZ_CHECK (reread->isEquivalentTo (xml.get(), false));
    return 0;
}
