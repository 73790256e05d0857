/*
 * Checks how a state_dict document in JSON becomes the weights of the LSTM models, and what a
 * damaged document does to a model that already has weights. A table of damage functions drives
 * the main test: an entry breaks a copy of a good document, and the load has to throw the listed
 * kind of error and leave the model's outputs as they were. Other tests read stored weights back
 * through the layers' getters, which shows the order of gates, units and columns without running a
 * signal. Where signals are run, outputs are compared without tolerance, so both sides must be
 * prepared alike and get the same input.
 */
#include "NeuralTestHelpers.h"

#include <thrum/neural/SimdDispatchedModel.h>

#include <functional>

using namespace ferrox::neural;
using namespace ferrox::neural::test;
using nlohmann::json;

namespace
{
using Model = LstmModel2x24<SseBuild>;
constexpr int numUnits = 24;
// The LSTM arrays stack four gate blocks of numUnits rows each, so 4 * 24 = 96. The expected
// messages in the table spell out 95, 96 and 97 as text and have to follow if numUnits changes.
constexpr int gateRows = 4 * numUnits;

// Makes the weights comparable through what they compute: signal, conditioning and prepare call
// are the same each time, so models with equal weights give equal vectors.
std::vector<float> outputsOf (Model& model)
{
    model.prepare (1);
    const auto x = testSignal (200, 17);
    return runKernel (model, x, conditioningFor (2, x.size()));
}

// One way to break a good document, with the failure it must lead to. The message part matters as
// much as the kind: it shows that the load stopped at the damaged array and not at some other one.
struct MalformedDocument
{
    const char* name;
    // Gets the whole document rather than its state_dict, so that an entry can also remove the
    // state_dict or replace the root.
    std::function<void (json&)> damage;
    // notAnObject and wrongType share one C++ exception type, so expectRejected tells them apart
    // by the nlohmann id.
    enum class Error
    {
        keyMissing,  // nlohmann out_of_range 403
        notAnObject, // nlohmann type_error 304
        wrongType,   // nlohmann type_error 302
        wrongShape   // ModelLoadError
    } error;
    const char* messagePart;
};

// On a document that is not const, operator[] inserts a null for a missing key instead of
// throwing, so this suits documents that still have their state_dict.
json& sd (json& doc) { return doc["state_dict"]; }

// Each entry is applied to its own undamaged copy, so the order of entries has no meaning. Indices
// must exist in a good document: 95 is the last of 96 rows and 23 the last of 24 columns. The
// damage runs outside expectRejected, so an exception from a bad index would end the test instead
// of counting as a refusal.
const MalformedDocument malformedDocuments[] = {
    { "no state_dict", [] (json& d) { d.erase ("state_dict"); }, MalformedDocument::Error::keyMissing, "state_dict" },
    { "document is an array", [] (json& d) { d = json::array ({ 1, 2 }); }, MalformedDocument::Error::notAnObject, "array" },
    { "state_dict is a number", [] (json& d) { d["state_dict"] = 3; }, MalformedDocument::Error::notAnObject, "number" },
    { "no weight_ih", [] (json& d) { sd (d).erase ("rec.weight_ih_l0"); }, MalformedDocument::Error::keyMissing, "rec.weight_ih_l0" },
    { "no weight_hh", [] (json& d) { sd (d).erase ("rec.weight_hh_l0"); }, MalformedDocument::Error::keyMissing, "rec.weight_hh_l0" },
    { "no bias_ih", [] (json& d) { sd (d).erase ("rec.bias_ih_l0"); }, MalformedDocument::Error::keyMissing, "rec.bias_ih_l0" },
    { "no bias_hh", [] (json& d) { sd (d).erase ("rec.bias_hh_l0"); }, MalformedDocument::Error::keyMissing, "rec.bias_hh_l0" },
    { "no lin.weight", [] (json& d) { sd (d).erase ("lin.weight"); }, MalformedDocument::Error::keyMissing, "lin.weight" },
    { "no lin.bias", [] (json& d) { sd (d).erase ("lin.bias"); }, MalformedDocument::Error::keyMissing, "lin.bias" },
    { "weight_ih a number", [] (json& d) { sd (d)["rec.weight_ih_l0"] = 1.5; }, MalformedDocument::Error::wrongType, "must be array, but is number" },
    { "weight_hh rows are numbers", [] (json& d) { sd (d)["rec.weight_hh_l0"] = json (std::vector<double> (gateRows, 0.1)); }, MalformedDocument::Error::wrongType, "must be array, but is number" },
    { "string in weight_hh", [] (json& d) { sd (d)["rec.weight_hh_l0"][7][3] = "0.5"; }, MalformedDocument::Error::wrongType, "must be number, but is string" },
    { "boolean in bias_ih", [] (json& d) { sd (d)["rec.bias_ih_l0"][2] = true; }, MalformedDocument::Error::wrongType, "must be number, but is boolean" },
    { "null in lin.weight", [] (json& d) { sd (d)["lin.weight"][0][0] = nullptr; }, MalformedDocument::Error::wrongType, "must be number, but is null" },
    { "weight_ih empty", [] (json& d) { sd (d)["rec.weight_ih_l0"] = json::array(); }, MalformedDocument::Error::wrongShape, "must have 96 rows, but has 0" },
    { "weight_ih one row short", [] (json& d) { sd (d)["rec.weight_ih_l0"].erase (gateRows - 1); }, MalformedDocument::Error::wrongShape, "must have 96 rows, but has 95" },
    { "weight_ih one row long", [] (json& d) { sd (d)["rec.weight_ih_l0"].push_back ({ 0.1, 0.2 }); }, MalformedDocument::Error::wrongShape, "must have 96 rows, but has 97" },
    { "weight_ih ragged", [] (json& d) { sd (d)["rec.weight_ih_l0"][5] = { 0.1 }; }, MalformedDocument::Error::wrongShape, "row 5 must hold 2 numbers, but holds 1" },
    { "weight_ih row long", [] (json& d) { sd (d)["rec.weight_ih_l0"][9].push_back (0.3); }, MalformedDocument::Error::wrongShape, "row 9 must hold 2 numbers, but holds 3" },
    { "weight_hh row short", [] (json& d) { sd (d)["rec.weight_hh_l0"][95].erase (23); }, MalformedDocument::Error::wrongShape, "row 95 must hold 24 numbers" },
    { "weight_hh too few rows", [] (json& d) { sd (d)["rec.weight_hh_l0"].erase (0); }, MalformedDocument::Error::wrongShape, "must have 96 rows" },
    { "bias_ih short", [] (json& d) { sd (d)["rec.bias_ih_l0"].erase (0); }, MalformedDocument::Error::wrongShape, "\"rec.bias_ih_l0\" must hold 96 numbers, but holds 95" },
    { "bias_hh long", [] (json& d) { sd (d)["rec.bias_hh_l0"].push_back (0.0); }, MalformedDocument::Error::wrongShape, "\"rec.bias_hh_l0\" must hold 96 numbers, but holds 97" },
    { "lin.weight empty", [] (json& d) { sd (d)["lin.weight"] = json::array(); }, MalformedDocument::Error::wrongShape, "\"lin.weight\" must have 1 row, but has 0" },
    { "lin.weight two rows", [] (json& d) { sd (d)["lin.weight"].push_back (sd (d)["lin.weight"][0]); }, MalformedDocument::Error::wrongShape, "must have 1 row, but has 2" },
    { "lin.weight row short", [] (json& d) { sd (d)["lin.weight"][0].erase (0); }, MalformedDocument::Error::wrongShape, "row 0 must hold 24 numbers, but holds 23" },
    { "lin.bias empty", [] (json& d) { sd (d)["lin.bias"] = json::array(); }, MalformedDocument::Error::wrongShape, "\"lin.bias\" must hold 1 number, but holds 0" },
    { "lin.bias two values", [] (json& d) { sd (d)["lin.bias"].push_back (0.5); }, MalformedDocument::Error::wrongShape, "must hold 1 number, but holds 2" },
};

// Runs the load and sorts what it throws by type. A load that returns, or a wrong kind of error,
// is a non-fatal failure, so the caller's loop goes on with the next entry. An exception of
// another type passes through and ends the test.
void expectRejected (const MalformedDocument& c, const std::function<void()>& load)
{
    try
    {
        load();
        ADD_FAILURE() << c.name << ": loaded without error";
    }
    catch (const json::out_of_range& e)
    {
        EXPECT_EQ (c.error, MalformedDocument::Error::keyMissing) << c.name << ": " << e.what();
        // nlohmann also throws out_of_range for an array index beyond the end, with id 401; the id
        // shows that a key lookup failed.
        EXPECT_EQ (e.id, 403) << c.name;
        EXPECT_NE (std::string (e.what()).find (c.messagePart), std::string::npos) << c.name << ": " << e.what();
    }
    catch (const json::type_error& e)
    {
        EXPECT_TRUE (c.error == MalformedDocument::Error::notAnObject || c.error == MalformedDocument::Error::wrongType) << c.name << ": " << e.what();
        // Looking up a key in something that is no object gives 304, reading a value as the wrong
        // type gives 302.
        EXPECT_EQ (e.id, c.error == MalformedDocument::Error::notAnObject ? 304 : 302) << c.name << ": " << e.what();
        EXPECT_NE (std::string (e.what()).find (c.messagePart), std::string::npos) << c.name << ": " << e.what();
    }
    catch (const ModelLoadError& e)
    {
        EXPECT_EQ (c.error, MalformedDocument::Error::wrongShape) << c.name << ": " << e.what();
        EXPECT_NE (std::string (e.what()).find (c.messagePart), std::string::npos) << c.name << ": " << e.what();
    }
}
} // namespace

// Every damaged document is refused with its error and the model keeps the
// weights it had: a failed load never leaves a half-loaded network.
TEST (StateDictLoader, RejectsMalformedDocumentsAndKeepsThePreviousWeights)
{
    // The two networks differ in their weights, and the damage is done to the second. A loader
    // that stored some arrays before it met the damaged one would then change the outputs; with a
    // damaged copy of the previous document those arrays would hold the old values and nothing
    // would show.
    const auto previous = ReferenceLstm::random (2, numUnits, 1).toDocument();
    const auto replacement = ReferenceLstm::random (2, numUnits, 2).toDocument();

    auto expectedModel = std::make_unique<Model>();
    loadLstmStateDict (*expectedModel, previous);
    const auto expected = outputsOf (*expectedModel);

    for (const auto& c : malformedDocuments)
    {
        // A new model for each entry, so a failed load cannot carry over into the next case.
        auto model = std::make_unique<Model>();
        loadLstmStateDict (*model, previous);

        auto damaged = replacement;
        c.damage (damaged);
        expectRejected (c, [&] { loadLstmStateDict (*model, damaged); });
        EXPECT_EQ (outputsOf (*model), expected) << c.name << ": the previous weights changed";
    }
}

TEST (StateDictLoader, DispatchedModelsRejectMalformedDocumentsInBothBuilds)
{
    // Stands before the loop, so without AVX the SSE round is skipped as well.
    FERROX_SKIP_WITHOUT_AVX (AvxBuild);
    const auto previous = ReferenceLstm::random (2, numUnits, 1).toDocument();

    for (const bool avx : { false, true })
    {
        DispatchedLstmModel<LstmModel2x24> model;
        if (avx)
            model.useAvxBuild();
        model.loadLstmStateDict (previous);

        auto damaged = ReferenceLstm::random (2, numUnits, 2).toDocument();
        // Leaves 95 of 96 values, a wrong shape and therefore a ModelLoadError.
        sd (damaged)["rec.bias_hh_l0"].erase (3);
        EXPECT_THROW (model.loadLstmStateDict (damaged), ModelLoadError);

        model.prepare (1);
        auto x = testSignal (100, 3);
        const auto c = conditioningFor (2, x.size());
        // Works in place: x is the input before this call and the output after it. The comparison
        // below therefore makes the input signal anew.
        model.processBlock (x.data(), c.data(), (std::int64_t) x.size(), false);

        auto direct = std::make_unique<Model>();
        loadLstmStateDict (*direct, previous);
        direct->prepare (1);
        // The direct model is an SSE one in both rounds, so the AVX round also demands that the
        // two builds compute equal samples.
        EXPECT_EQ (x, runKernel (*direct, testSignal (100, 3), c)) << (avx ? "AVX" : "SSE");
    }
}

TEST (StateDictLoader, MapsPyTorchGateBlocksToTheStoredGates)
{
    // Every gate block of every array gets its own value, so each stored gate shows where it came from.
    constexpr int units = 28;
    const double blockValue[4] = { 1.0, 2.0, 3.0, 4.0 }; // PyTorch order i, f, g, o
    json sdJson;
    std::vector<std::vector<double>> ih, hh;
    std::vector<double> bih, bhh;
    for (int r = 0; r < 4 * units; ++r)
    {
        // Integer division finds the block: rows 0 to 27 give index 0, row 28 starts block 1, and
        // the last row, 111, gives 3.
        const auto v = blockValue[r / units];
        // The factors 0.1, 0.01, 1 and 10 keep the four arrays apart too, so a wrong value also
        // tells which array it was taken from.
        ih.push_back ({ v * 0.1 });
        hh.push_back (std::vector<double> (units, v * 0.01));
        bih.push_back (v);
        bhh.push_back (v * 10.0);
    }
    sdJson["rec.weight_ih_l0"] = ih;
    sdJson["rec.weight_hh_l0"] = hh;
    sdJson["rec.bias_ih_l0"] = bih;
    sdJson["rec.bias_hh_l0"] = bhh;
    // The braces add the outer level: a matrix of one row with 28 columns.
    sdJson["lin.weight"] = { std::vector<double> (units, 0.5) };
    sdJson["lin.bias"] = { 0.25 };
    sdJson["some.other_parameter"] = { 1, 2, 3 }; // ignored
    const json doc { { "state_dict", sdJson } };

    auto model = std::make_unique<LstmModel1x28<SseBuild>>();
    loadLstmStateDict (*model, doc);
    using Lstm = LstmLayer<SseBuild, 1, 28, StateDelay::wholeSteps>;
    const auto& lstm = model->getLayer<0>();

    // Pairs gates by name and not by position, so the expectations hold whatever numbers the layer
    // gives its gates. The third PyTorch block, g, belongs to candidateGate.
    const std::pair<Lstm::Gate, double> expected[] = { { Lstm::inputGate, 1.0 }, { Lstm::forgetGate, 2.0 },
                                                       { Lstm::candidateGate, 3.0 }, { Lstm::outputGate, 4.0 } };
    for (const auto& [gate, v] : expected)
    {
        for (int u = 0; u < units; ++u)
        {
            EXPECT_FLOAT_EQ (lstm.getInputWeights (gate, 0)[u], (float) (v * 0.1));
            EXPECT_FLOAT_EQ (lstm.getRecurrentWeights (gate, units - 1)[u], (float) (v * 0.01));
            // The layer stores one bias where the document has two, so it must be their sum: for
            // the forget gate 2.0 + 20.0 = 22.0.
            EXPECT_FLOAT_EQ (lstm.getBias (gate)[u], (float) v + (float) (v * 10.0));
        }
    }
    // 0.5 and 0.25 are exact in float, so plain equality is enough.
    EXPECT_EQ (model->getLayer<1>().getWeight (0, 27), 0.5f);
    EXPECT_EQ (model->getLayer<1>().getBias (0), 0.25f);
}

TEST (StateDictLoader, BothBuildsGetTheSameWeightsUnitByUnit)
{
    const auto doc = ReferenceLstm::random (1, 28, 77).toDocument();
    auto sse = std::make_unique<LstmModel1x28<SseBuild>>();
    auto avx = std::make_unique<LstmModel1x28<AvxBuild>>(); // loading needs no AVX instructions
    loadLstmStateDict (*sse, doc);
    loadLstmStateDict (*avx, doc);

    const auto& a = sse->getLayer<0>();
    const auto& b = avx->getLayer<0>();
    using SseLstm = LstmLayer<SseBuild, 1, 28, StateDelay::wholeSteps>;
    using AvxLstm = LstmLayer<AvxBuild, 1, 28, StateDelay::wholeSteps>;
    for (int gate = 0; gate < SseLstm::numGates; ++gate)
    {
        // Each build's layer has its own Gate type, so the index is cast twice; this relies on
        // both numbering their gates alike.
        const auto g = (SseLstm::Gate) gate;
        const auto bGate = (AvxLstm::Gate) gate;
        for (int u = 0; u < 28; ++u)
        {
            EXPECT_EQ (a.getInputWeights (g, 0)[u], b.getInputWeights (bGate, 0)[u]);
            EXPECT_EQ (a.getBias (g)[u], b.getBias (bGate)[u]);
            for (int j = 0; j < 28; ++j)
                EXPECT_EQ (a.getRecurrentWeights (g, j)[u], b.getRecurrentWeights (bGate, j)[u]);
        }
    }
    for (int u = 0; u < 28; ++u)
        EXPECT_EQ (sse->getLayer<1>().getWeight (0, u), avx->getLayer<1>().getWeight (0, u));
}

TEST (StateDictLoader, SwappedInputColumnsSwapSampleAndConditioning)
{
    const auto reference = ReferenceLstm::random (2, numUnits, 3);
    auto swapped = reference;
    // Exchanges the weights of the two inputs and leaves the recurrent weights, the biases and the
    // dense layer equal in both networks.
    for (auto& row : swapped.weightIh)
        std::swap (row[0], row[1]);

    auto a = std::make_unique<Model>();
    auto b = std::make_unique<Model>();
    loadLstmStateDict (*a, reference.toDocument());
    loadLstmStateDict (*b, swapped.toDocument());
    a->prepare (1);
    b->prepare (1);

    const auto x = testSignal (100, 8);
    const auto c = conditioningFor (2, 100);
    // The signals change places as the columns did, so each signal meets the weights it had
    // before. Using one column for both inputs would break the equality.
    EXPECT_EQ (runKernel (*a, x, c), runKernel (*b, c, x));
}

TEST (StateDictLoader, LoadingKeepsTheState)
{
    const auto doc = ReferenceLstm::random (1, 28, 12).toDocument();
    auto model = std::make_unique<LstmModel1x28<SseBuild>>();
    loadLstmStateDict (*model, doc);
    model->prepare (2);
    runKernel (*model, testSignal (50, 1));

    const auto& lstm = model->getLayer<0>();
    // A copy, because getOutputs returns a pointer, and reading through it after the load would
    // compare the new contents with themselves.
    const std::vector<float> before (lstm.getOutputs(), lstm.getOutputs() + 28);
    // Other weights, with no prepare or run after them, so a change in the outputs could only come
    // from the load.
    loadLstmStateDict (*model, ReferenceLstm::random (1, 28, 13).toDocument());
    EXPECT_EQ (std::vector<float> (lstm.getOutputs(), lstm.getOutputs() + 28), before);
    EXPECT_EQ (lstm.getWriteIndex(), 1);
}

TEST (StateDictLoader, TransposeMatrix)
{
    // Element (row, column) moves to (column, row): the 2 by 3 input becomes 3 by 2, and its first
    // row 1, 4 is the old first column.
    EXPECT_EQ (transposeMatrix ({ { 1, 2, 3 }, { 4, 5, 6 } }), (WeightMatrix { { 1, 4 }, { 2, 5 }, { 3, 6 } }));
    EXPECT_TRUE (transposeMatrix ({}).empty());
    // Rows of unequal length are refused, not padded.
    EXPECT_THROW (transposeMatrix ({ { 1, 2 }, { 3 } }), ModelLoadError);
}

TEST (StateDictLoader, ADenseBiasMayBeLongerOnlyWhenAsked)
{
    auto doc = ReferenceLstm::random (1, numUnits, 4).toDocument();
    // The 9.0 values are the surplus; they must not appear in the result.
    sd (doc)["lin.bias"] = { 0.25, 9.0, 9.0 };

    EXPECT_THROW (readLstmStateDict (doc, 1, numUnits), ModelLoadError);
    const auto weights = readLstmStateDict (doc, 1, numUnits, DenseBiasLength::atLeastOne);
    // The extra values are dropped while reading, so the vector has the one entry the single
    // output needs.
    EXPECT_EQ (weights.dense.bias, (WeightVector { 0.25f }));

    // atLeastOne lifts the upper limit only; an empty bias is still refused.
    sd (doc)["lin.bias"] = json::array();
    EXPECT_THROW (readLstmStateDict (doc, 1, numUnits, DenseBiasLength::atLeastOne), ModelLoadError);
}
