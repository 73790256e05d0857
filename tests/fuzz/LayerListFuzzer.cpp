// A neural model document in the layer-list format, as a model file may hold
// it: any bytes, read by both layer-list loaders (the GRU-and-dense reader
// and the layer-by-layer reader of the triode network). A rejected document
// leaves each network exactly as it was; an accepted one runs.
#include "support/FuzzCheck.h"
#include "support/FuzzSupport.h"

#include <thrum/neural/EluActivation.h>
#include <thrum/neural/ResampledRNN.h>
#include <thrum/neural/TriodeModel.h>

#include <functional>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace ferrox::neural;
using Triode = TriodeModelType<float, 4, 8, ELuActivationApproxT<float, 8>>;

bool rejects (const std::function<void()>& load)
{
    try
    {
        load();
        return false;
    }
    catch (const nlohmann::json::exception&)
    {
        return true;
    }
    catch (const ModelLoadError&)
    {
        return true;
    }
}

struct LayerListFixture
{
    LayerListFixture()
    {
        reloadGru();
        reloadTriode();
        gruBaseline = runGru();
        triodeBaseline = runTriode();
    }

    void reloadGru()
    {
        const auto text = ferrox::fuzz::readSeed ("neural_layer_list/gru-1x8.json");
        gru.loadModel (text.data(), text.size());
    }

    void reloadTriode()
    {
        loadLayerListJson (nlohmann::json::parse (ferrox::fuzz::readSeed ("neural_layer_list/triode.json")), *triode, false, {});
    }

    std::vector<float> runGru()
    {
        gru.prepare (44100.0, 64);
        auto block = ferrox::fuzz::testBlock (64);
        gru.process (block.data(), (int) block.size());
        return block;
    }

    std::vector<float> runTriode()
    {
        triode->reset();
        std::vector<float> outputs;
        for (const auto x : ferrox::fuzz::testBlock (16))
        {
            triode->forward (x, 0.5f * x);
            const auto* out = triode->getOutputs();
            outputs.insert (outputs.end(), out, out + 2);
        }
        return outputs;
    }

    ResampledGru1x8 gru;
    std::unique_ptr<Triode> triode = std::make_unique<Triode>();
    std::vector<float> gruBaseline, triodeBaseline;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static LayerListFixture fixture;

    if (rejects ([&] { fixture.gru.loadModel (data, size); }))
    {
        FERROX_FUZZ_CHECK (fixture.runGru() == fixture.gruBaseline);
    }
    else
    {
        fixture.runGru();
        fixture.reloadGru();
    }

    const auto document = nlohmann::json::parse (data, data + size, nullptr, false);
    if (document.is_discarded())
        return 0;

    // Custom names are what a caller may pass for layers it fills itself.
    if (rejects ([&] { loadLayerListJson (document, *fixture.triode, false, { "custom" }); }))
    {
        FERROX_FUZZ_CHECK (fixture.runTriode() == fixture.triodeBaseline);
    }
    else
    {
        fixture.runTriode();
        fixture.reloadTriode();
    }
    return 0;
}
