// A neural model document in the PyTorch state-dict format, as a model file
// may hold it: any bytes. A document that is rejected leaves the running
// network exactly as it was; one that is accepted runs.
#include "support/FuzzCheck.h"
#include "support/FuzzSupport.h"

#include <thrum/neural/ResampledRNN.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
using ferrox::neural::ResampledLstm1x28;

struct StateDictFixture
{
    StateDictFixture()
    {
        reload();
        baseline = run();
    }

    void reload()
    {
        const auto text = ferrox::fuzz::readSeed ("neural_state_dict/lstm-1x28.json");
        network.loadModel (text.data(), text.size(), 48000.0);
    }

    std::vector<float> run()
    {
        network.prepare (48000.0, 64);
        auto block = ferrox::fuzz::testBlock (64);
        network.process (block.data(), (int) block.size());
        return block;
    }

    ResampledLstm1x28 network;
    std::vector<float> baseline;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static StateDictFixture fixture;

    bool rejected = false;
    try
    {
        fixture.network.loadModel (data, size, 48000.0);
    }
    catch (const nlohmann::json::exception&)
    {
        rejected = true;
    }
    catch (const ferrox::neural::ModelLoadError&)
    {
        rejected = true;
    }

    const auto output = fixture.run();
    if (rejected)
    {
        FERROX_FUZZ_CHECK (output == fixture.baseline);
    }
    else
    {
        fixture.reload();
        FERROX_FUZZ_CHECK (fixture.run() == fixture.baseline);
    }
    return 0;
}
