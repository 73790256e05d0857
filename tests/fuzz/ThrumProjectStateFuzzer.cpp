// Thrum's project state as a host restores it: any bytes. A state that is
// rejected leaves the saved state as it was; whatever was restored, the
// plug-in plays and the audio stays finite.
#include "support/ThrumFixture.h"

#include <cstdint>
#include <limits>

namespace
{
juce::MemoryBlock stateOf (Thrum& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    return state;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static ferrox::fuzz::ThrumFixture fixture;
    static const auto initialState = stateOf (fixture.plugin);
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return 0;

    const auto before = stateOf (fixture.plugin);
    fixture.plugin.setStateInformation (data, (int) size);

    // What the restore needs: a state element with the parameters and the graph.
    const auto xml = ferrox::readStateXml (data, (int) size);
    const bool usable = xml != nullptr && xml->getChildByName ("Parameters") != nullptr
                        && xml->getChildByName (ProcessorChainStateHelper::procChainTag) != nullptr;
    if (! usable)
        FERROX_FUZZ_CHECK (stateOf (fixture.plugin) == before);

    FERROX_FUZZ_CHECK (fixture.runsFinite());
    FERROX_FUZZ_CHECK (fixture.runsFinite());

    if (usable)
        fixture.plugin.setStateInformation (initialState.getData(), (int) initialState.getSize());
    return 0;
}

/** Writes the states of the seed graphs, as the plug-in saves them, as seeds. */
extern "C" int FerroxFuzzWriteSeeds (const char* folder)
{
    static ferrox::fuzz::ThrumFixture fixture;
    const juce::File out (folder);
    bool ok = out.getChildFile ("empty-graph.bin").replaceWithData (stateOf (fixture.plugin).getData(), stateOf (fixture.plugin).getSize());
    for (const bool withDrive : { false, true })
    {
        const auto graph = fixture.seedGraph (withDrive);
        fixture.loadGraph (*graph);
        const auto state = stateOf (fixture.plugin);
        ok = out.getChildFile (withDrive ? "graph-with-drive.bin" : "small-graph.bin").replaceWithData (state.getData(), state.getSize()) && ok;
    }
    return ok ? 0 : 1;
}
