/*
 * Checks that loadLayerListJson fills a network from a JSON layer list and, when the document does
 * not fit, throws and leaves the loaded weights alone. Seeded reference networks supply both sides
 * of a comparison: document() turns their weights into JSON for the loader, and their own
 * evaluation gives the expected outputs. The rejection tests load one seed, then a damaged
 * document from another, and compare outputs exactly, so a layer copied before the refusal shows
 * up. The damage sits in tables of small edit functions.
 */
#include "ReferenceNetworks.h"

#include <gtest/gtest.h>
#include <thrum/neural/DeduModel.h>
#include <thrum/neural/LayerListLoader.h>
#include <thrum/neural/TriodeModel.h>

#include <functional>
#include <memory>

using namespace ferrox::neural;
using namespace ferrox::neural::test;
using nlohmann::json;

namespace
{
using TriodeModel = TriodeModelType<float, 4, 8, ELuActivationApproxT<float, 8>>;
// Eleven layers are six dense ones with five activations between them. A document entry carries a
// dense layer and its activation, so entry i fills model layers 2i and 2i + 1, and entry 5 fills
// layer 10 alone.
static_assert (TriodeModel::numLayers == 11 && TriodeModel::numInputs == 2 && TriodeModel::numOutputs == 2);

/** Six seeded dense layers of the triode network, its layer-list document and a double evaluation. */
struct ReferenceTriode
{
    explicit ReferenceTriode (unsigned seed)
    {
        WeightSource source (seed);
        layers.push_back (ReferenceDense::random (2, 8, source, 1.0));
        for (int i = 0; i < 4; ++i)
            layers.push_back (ReferenceDense::random (8, 8, source, 0.5));
        layers.push_back (ReferenceDense::random (8, 2, source, 0.5));
    }

    json document() const
    {
        json list = json::array();
        for (size_t i = 0; i < layers.size(); ++i)
        {
            const bool last = i + 1 == layers.size();
            list.push_back ({ { "type", "dense" },
                              { "activation", last ? "" : "elu" },
                              { "shape", { nullptr, last ? 2 : 8 } },
                              { "weights", { layers[i].kernel, layers[i].bias } } });
        }
        return { { "in_shape", { nullptr, 2 } }, { "layers", list } };
    }

    Vector run (double x0, double x1) const
    {
        Vector v { x0, x1 };
        for (size_t i = 0; i < layers.size(); ++i)
        {
            v = layers[i].run (v);
            if (i + 1 < layers.size())
                for (auto& x : v)
                    x = referenceElu (x);
        }
        return v;
    }

    std::vector<ReferenceDense> layers;
};

// Feeds overlapping pairs (x[n], x[n + 1]), so 64 samples give 63 steps and 126 values. Models
// with equal weights run the same float operations here, which lets the tests compare the vectors
// with EXPECT_EQ.
std::vector<float> triodeOutputs (TriodeModel& model)
{
    std::vector<float> y;
    const auto x = testSignal (64, 5, 2.0);
    for (size_t n = 0; n + 1 < x.size(); ++n)
    {
        model.forward (x[n], x[n + 1]);
        y.push_back (model.getOutputs()[0]);
        y.push_back (model.getOutputs()[1]);
    }
    return y;
}

// Text after the last newline is dropped: "a\nb" gives just "a". Blank lines stay in the result as
// empty strings.
std::vector<std::string> linesOf (const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (const auto c : text)
    {
        if (c == '\n')
            lines.push_back (std::exchange (line, {}));
        else
            line += c;
    }
    return lines;
}

/** Loads with the debug messages on and returns them. */
std::vector<std::string> loadWithMessages (const json& doc, TriodeModel& model, const std::vector<std::string>& custom = {})
{
    ::testing::internal::CaptureStdout();
    // GoogleTest allows one stdout capture at a time, so a throwing load must end this one before
    // the exception goes on; otherwise the next CaptureStdout would abort.
    try
    {
        loadLayerListJson (doc, model, true, custom);
    }
    catch (...)
    {
        ::testing::internal::GetCapturedStdout();
        throw;
    }
    return linesOf (::testing::internal::GetCapturedStdout());
}
} // namespace

TEST (LayerListLoader, FillsTheTriodeNetwork)
{
    const ReferenceTriode reference (3);
    auto model = std::make_unique<TriodeModel>();
    loadLayerListJson (reference.document(), *model, false, {});

    // Seventeen points from -3 to 2.92, with x1 falling from 1.4 to about -0.38. The tolerance
    // covers float arithmetic in the model against double in the reference.
    for (float x0 = -3.0f; x0 <= 3.0f; x0 += 0.37f)
    {
        const auto x1 = 0.5f - 0.3f * x0;
        model->forward (x0, x1);
        const auto expected = reference.run (x0, x1);
        EXPECT_NEAR (model->getOutputs()[0], expected[0], 1.0e-5);
        EXPECT_NEAR (model->getOutputs()[1], expected[1], 1.0e-5);
    }
}

TEST (LayerListLoader, WritesItsStepsOnlyInDebugMode)
{
    const ReferenceTriode reference (4);
    auto model = std::make_unique<TriodeModel>();

    // The dense lines come twice for an entry that has an activation and once for the last entry,
    // giving 1 + 5 * 5 + 2 = 28 lines. The comparison is exact, so a new or reworded debug line
    // must be added here.
    std::vector<std::string> expected { "# dimensions: 2" };
    for (int i = 0; i < 5; ++i)
        expected.insert (expected.end(), { "Layer: dense", "  Dims: 8", "Layer: dense", "  Dims: 8", "  activation: elu" });
    expected.insert (expected.end(), { "Layer: dense", "  Dims: 2" });
    EXPECT_EQ (loadWithMessages (reference.document(), *model), expected);

    ::testing::internal::CaptureStdout();
    loadLayerListJson (reference.document(), *model, false, {});
    EXPECT_EQ (::testing::internal::GetCapturedStdout(), "");
}

TEST (LayerListLoader, AcceptsFourElementInputShapesAndTimeDistributedDense)
{
    const ReferenceTriode reference (5);
    auto doc = reference.document();
    // The input size 2 that the network needs stands at the end, behind the extra dimensions.
    doc["in_shape"] = { nullptr, nullptr, 1, 2 };
    doc["layers"][3]["type"] = "time-distributed-dense";

    auto model = std::make_unique<TriodeModel>();
    auto expectedModel = std::make_unique<TriodeModel>();
    loadLayerListJson (doc, *model, false, {});
    loadLayerListJson (reference.document(), *expectedModel, false, {});
    EXPECT_EQ (triodeOutputs (*model), triodeOutputs (*expectedModel));
}

TEST (LayerListLoader, CustomLayersKeepTheirWeights)
{
    const ReferenceTriode first (6), second (7);
    auto doc = second.document();
    // Entry 5 comes last, so its skip message is also the last line printed. Listing the type as
    // custom makes it acceptable; the table below has an unlisted type refused.
    doc["layers"][5]["type"] = "output_stage";

    auto model = std::make_unique<TriodeModel>();
    loadLayerListJson (first.document(), *model, false, {});
    const auto messages = loadWithMessages (doc, *model, { "output_stage" });
    EXPECT_EQ (messages.back(), "Skipping loading weights for custom layer: output_stage");

    const auto& last = model->getLayer<10>();
    // The kernel is indexed [input][output] but getWeight takes (output, input), hence the swapped
    // indices. Layer 10 must still hold the first document's weights, while layer 0 has the
    // second's.
    EXPECT_FLOAT_EQ (last.getWeight (1, 7), (float) first.layers[5].kernel[7][1]);
    EXPECT_FLOAT_EQ (model->getLayer<0>().getWeight (3, 1), (float) second.layers[0].kernel[1][3]);
}

namespace
{
struct MismatchedDocument
{
    const char* name;
    std::function<void (json&)> damage;
    std::vector<std::string> messages; // lines that must appear, in this order
};

// Returns a reference so that the edits reach the document itself. The index must exist: past the
// end, the non-const operator[] of a JSON array adds nulls instead of failing.
json& entry (json& doc, size_t i) { return doc["layers"][i]; }

// Loading reports beyond the first mismatch: with entries 5 and 4 gone, four entries cover model
// layers 0 to 7, and layers 8, 9 and 10 each print "Too many layers!". Entry 5 is erased first
// because index 5 would not exist once entry 4 was gone. A row without messages must still throw
// and keep the weights.
const MismatchedDocument mismatchedDocuments[] = {
    { "three inputs", [] (json& d) { d["in_shape"] = { nullptr, 3 }; }, { "# dimensions: 3", "Incorrect input size!" } },
    { "dense of 4 outputs", [] (json& d) { entry (d, 1)["shape"] = { nullptr, 4 }; },
      { "Layer: dense", "  Dims: 4", "Wrong layer size! Expected: 8", "Layer: dense", "  Dims: 4", "  activation: elu", "Wrong layer size! Expected: 8" } },
    { "unknown layer type", [] (json& d) { entry (d, 2)["type"] = "conv1d"; }, { "Layer: conv1d", "Wrong layer type! Expected: Dense" } },
    { "other activation", [] (json& d) { entry (d, 0)["activation"] = "relu"; }, { "  activation: relu", "Wrong layer type! Expected: elu" } },
    { "two entries missing", [] (json& d) { d["layers"].erase (5); d["layers"].erase (4); }, { "Too many layers!", "Too many layers!", "Too many layers!" } },
    { "activation missing", [] (json& d) { entry (d, 5).erase ("activation"); entry (d, 4).erase ("activation"); }, { "No activation layer expected!" } },
    { "activation empty", [] (json& d) { entry (d, 2)["activation"] = ""; }, {} },
};
} // namespace

// A document that does not describe the network is refused whole: the debug
// lines still tell where it differs, and no layer is half loaded.
TEST (LayerListLoader, RejectsDocumentsThatDoNotMatchTheNetwork)
{
    const ReferenceTriode previous (8), replacement (9);
    auto expectedModel = std::make_unique<TriodeModel>();
    loadLayerListJson (previous.document(), *expectedModel, false, {});
    const auto expected = triodeOutputs (*expectedModel);

    for (const auto& c : mismatchedDocuments)
    {
        auto model = std::make_unique<TriodeModel>();
        loadLayerListJson (previous.document(), *model, false, {});
        auto doc = replacement.document();
        c.damage (doc);

        ::testing::internal::CaptureStdout();
        // This check has to be non-fatal: a fatal one would leave the test with stdout still
        // captured.
        EXPECT_THROW (loadLayerListJson (doc, *model, true, {}), ModelLoadError) << c.name;
        const auto lines = linesOf (::testing::internal::GetCapturedStdout());

        auto from = lines.begin();
        for (const auto& m : c.messages)
        {
            // Searches on from the previous match, so other lines may lie between but the order
            // counts. Stepping past each hit keeps one line from satisfying two messages, as with
            // the three equal "Too many layers!" lines.
            from = std::find (from, lines.end(), m);
            ASSERT_NE (from, lines.end()) << c.name << ": missing \"" << m << "\"";
            ++from;
        }
        EXPECT_EQ (triodeOutputs (*model), expected) << c.name << ": the previous weights changed";
    }
}

namespace
{
struct MalformedLayerList
{
    const char* name;
    std::function<void (json&)> damage;
    const char* messagePart;
};


/**
    Loads `previous`, then each damaged copy of `replacement`: every one must
    be refused with its message and leave the model's outputs as they were.
*/
template <typename Model, typename Load, typename Outputs>
void expectRejectedKeepingWeights (const json& previous, const json& replacement, const std::vector<MalformedLayerList>& cases,
                                   Load&& load, Outputs&& outputsOf)
{
    // Baseline from a model that never sees a damaged document. The load step is a parameter
    // because the triode call passes a debug flag and custom types and the GRU call does not.
    auto expectedModel = std::make_unique<Model>();
    load (previous, *expectedModel);
    const auto expected = outputsOf (*expectedModel);

    for (const auto& c : cases)
    {
        auto model = std::make_unique<Model>();
        load (previous, *model);
        auto doc = replacement;
        c.damage (doc);

        try
        {
            load (doc, *model);
            ADD_FAILURE() << c.name << ": loaded without error";
        }
        catch (const std::exception& e)
        {
            // Any std::exception is caught, whether from the JSON library or the loader, so the
            // message text is what tells the intended failure from another one.
            EXPECT_NE (std::string (e.what()).find (c.messagePart), std::string::npos) << c.name << ": " << e.what();
        }
        EXPECT_EQ (outputsOf (*model), expected) << c.name << ": the previous weights changed";
    }
}

// Kernel rows stand for inputs and columns for outputs, which gives the numbers in the messages:
// entry 1 needs 8 rows, entry 0 needs 2 and has 3 after one is repeated, and row 4 of entry 2
// holds 7 numbers once index 7 is erased.
const std::vector<MalformedLayerList> malformedTriodeDocuments = {
    { "unknown entry kept", [] (json& d)
      {
          // The shape is an array inside an array, so an array sits where the loader reads a
          // number.
          const json unknown { { "type", "unknown" }, { "activation", "" }, { "shape", { { nullptr, 2 } } }, { "weights", json::array() } };
          d["layers"].insert (d["layers"].begin(), unknown);
      }, "must be number, but is array" },
    { "no in_shape", [] (json& d) { d.erase ("in_shape"); }, "in_shape" },
    { "in_shape an object", [] (json& d) { d["in_shape"] = json::object(); }, "\"in_shape\" must be an array" },
    { "layers a string", [] (json& d) { d["layers"] = "dense"; }, "\"layers\" must be an array" },
    { "in_shape empty", [] (json& d) { d["in_shape"] = json::array(); }, "is empty" },
    { "null where the size is read", [] (json& d) { entry (d, 1)["shape"] = { 8, nullptr }; }, "must be number, but is null" },
    { "no type", [] (json& d) { entry (d, 0).erase ("type"); }, "type" },
    { "no weights", [] (json& d) { entry (d, 3).erase ("weights"); }, "weights" },
    { "no bias", [] (json& d) { entry (d, 3)["weights"].erase (1); }, "out of range" },
    { "kernel of 2 rows for 8 inputs", [] (json& d) { auto& k = entry (d, 1)["weights"][0]; k.erase (k.begin() + 2, k.end()); }, "must have 8 rows, but has 2" },
    { "kernel with an extra row", [] (json& d) { entry (d, 0)["weights"][0].push_back (entry (d, 0)["weights"][0][0]); }, "must have 2 rows, but has 3" },
    { "ragged kernel", [] (json& d) { entry (d, 2)["weights"][0][4].erase (7); }, "row 4 must hold 8 numbers, but holds 7" },
    { "short bias", [] (json& d) { entry (d, 5)["weights"][1].erase (1); }, "must hold 2 numbers, but holds 1" },
    { "string weight", [] (json& d) { entry (d, 4)["weights"][0][1][1] = "x"; }, "must be number, but is string" },
};
} // namespace

TEST (LayerListLoader, RejectsMalformedTriodeDocumentsAndKeepsThePreviousWeights)
{
    expectRejectedKeepingWeights<TriodeModel> (
        ReferenceTriode (10).document(), ReferenceTriode (11).document(), malformedTriodeDocuments,
        [] (const json& doc, TriodeModel& model) { loadLayerListJson (doc, model, false, {}); }, triodeOutputs);
}

namespace
{
/** A GRU-and-dense layer-list document with seeded weights, and the reference it describes. */
struct ReferenceGruDocument
{
    explicit ReferenceGruDocument (unsigned seed) : source (seed), gru (ReferenceGru::random (1, 8, source)), dense (ReferenceDense::random (8, 1, source, 0.5)) {}

    json document() const
    {
        // The GRU kernel is one row of 3 * 8 = 24 numbers, for one input and eight units. The
        // dense entry has no "activation" key, and the document must load without it.
        return { { "in_shape", { nullptr, nullptr, 1 } },
                 { "layers", { { { "type", "gru" }, { "activation", "" }, { "shape", { nullptr, nullptr, 8 } }, { "weights", { gru.kernel, gru.recurrentKernel, gru.bias } } },
                               { { "type", "dense" }, { "shape", { nullptr, nullptr, 1 } }, { "weights", { dense.kernel, dense.bias } } } } } };
    }

    // Must stay the first member: members are initialised in declaration order, and gru and then
    // dense draw their weights from it.
    WeightSource source;
    ReferenceGru gru;
    ReferenceDense dense;
};

std::vector<float> gruOutputs (GruModel1x8& model)
{
    model.prepare (1);
    std::vector<float> y;
    for (const auto x : testSignal (100, 3))
        y.push_back (model.forward (x));
    return y;
}

// Erasing number 23 from the only GRU kernel row leaves 23 of 24, and appending { 0.5 } gives the
// dense kernel a ninth row of one number.
const std::vector<MalformedLayerList> malformedGruDocuments = {
    { "one layer", [] (json& d) { d["layers"].erase (1); }, "out of range" },
    { "no gru weights", [] (json& d) { entry (d, 0).erase ("weights"); }, "weights" },
    { "kernel of two rows", [] (json& d) { entry (d, 0)["weights"][0].push_back (entry (d, 0)["weights"][0][0]); }, "GRU kernel must have 1 row, but has 2" },
    { "kernel row short", [] (json& d) { entry (d, 0)["weights"][0][0].erase (23); }, "GRU kernel row 0 must hold 24 numbers, but holds 23" },
    { "recurrent kernel of 7 rows", [] (json& d) { entry (d, 0)["weights"][1].erase (7); }, "GRU recurrent kernel must have 8 rows, but has 7" },
    { "one bias row", [] (json& d) { entry (d, 0)["weights"][2].erase (1); }, "GRU bias must have 2 rows, but has 1" },
    { "bias missing", [] (json& d) { entry (d, 0)["weights"].erase (2); }, "out of range" },
    { "dense kernel with a second column", [] (json& d) { entry (d, 1)["weights"][0][3].push_back (0.5); }, "dense kernel row 3 must hold 1 number, but holds 2" },
    { "dense kernel of 9 rows", [] (json& d) { entry (d, 1)["weights"][0].push_back ({ 0.5 }); }, "dense kernel must have 8 rows, but has 9" },
    { "dense bias empty", [] (json& d) { entry (d, 1)["weights"][1] = json::array(); }, "dense bias must hold 1 number, but holds 0" },
    { "activation a number", [] (json& d) { entry (d, 1)["activation"] = 3; }, "type must be string" },
};
} // namespace

TEST (LayerListLoader, FillsTheGruAndDenseNetwork)
{
    ReferenceGruDocument reference (21);
    auto model = std::make_unique<GruModel1x8>();
    loadLayerListJson (reference.document(), *model);

    const auto actual = gruOutputs (*model);
    // Must be the signal used in gruOutputs, in length and seed, since actual[n] is compared with
    // the reference fed x[n]. The reference steps once per sample, in order, so that its state
    // follows the model's.
    const auto x = testSignal (100, 3);
    for (size_t n = 0; n < x.size(); ++n)
        EXPECT_NEAR (actual[n], reference.dense.run (reference.gru.step ({ x[n] }))[0], 1.0e-5);
}

TEST (LayerListLoader, RejectsMalformedGruDocumentsAndKeepsThePreviousWeights)
{
    expectRejectedKeepingWeights<GruModel1x8> (
        ReferenceGruDocument (30).document(), ReferenceGruDocument (31).document(), malformedGruDocuments,
        [] (const json& doc, GruModel1x8& model) { loadLayerListJson (doc, model); }, gruOutputs);
}
