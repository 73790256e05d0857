// A preset file's bytes (or pasted preset text): any bytes. The reader never
// looks past the text or hangs; what it accepts as a valid preset writes out
// and reads back as the same preset, and never takes its file from the text.
#include "support/FuzzCheck.h"

#include <thrum/core/Preset.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const ferrox::Preset preset (data, size);
    if (! preset.isValid())
        return 0;

    // No trusted folder was given, so a "preset_file" attribute is never believed.
    FERROX_FUZZ_CHECK (preset.getPresetFile() == juce::File());

    const auto xml = preset.toXml();
    FERROX_FUZZ_CHECK (xml != nullptr);
    const ferrox::Preset again (xml.get());
    FERROX_FUZZ_CHECK (again.isValid());
    FERROX_FUZZ_CHECK (again == preset);
    return 0;
}
