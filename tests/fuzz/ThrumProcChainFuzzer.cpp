// Thrum's saved graph, the "proc_chain" element that project states and
// presets carry: any text. Whatever graph it describes (or fails to), the
// plug-in rebuilds something it can play, and the audio stays finite.
#include "support/ThrumFixture.h"

#include <cstdint>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static ferrox::fuzz::ThrumFixture fixture;

    // Graph elements reach the loader only through the state text checks.
    if (size > 1 << 20)
        return 0;
    const auto graph = ferrox::parseStateXmlText (reinterpret_cast<const char*> (data), (int) size);
    if (graph == nullptr || ! graph->hasTagName (ProcessorChainStateHelper::procChainTag))
        return 0;

    fixture.loadGraph (*graph);
    FERROX_FUZZ_CHECK (fixture.runsFinite());
    FERROX_FUZZ_CHECK (fixture.runsFinite());
    return 0;
}

/** Writes the graph with a drive pedal, made by the code, as a seed. */
extern "C" int FerroxFuzzWriteSeeds (const char* folder)
{
    static ferrox::fuzz::ThrumFixture fixture;
    const auto graph = fixture.seedGraph (true);
    return juce::File (folder).getChildFile ("graph-with-drive.xml").replaceWithText (graph->toString()) ? 0 : 1;
}
