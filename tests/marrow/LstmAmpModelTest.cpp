/*
 * Holds the LSTM amplifier model to a double-precision reference, and its file loader to a strict
 * contract: a file is taken whole, or refused with ModelFileError while the loaded model plays on.
 * Tests that need a model write its description as JSON into a temporary folder and load it by
 * path, so the real reader is part of what they check. responseOf gives the fingerprint by which
 * two states of a model are compared. The network's output is added to the dry input, which is why
 * expected values end in + x.
 */
#include <marrow/LstmAmpModel.h>

#include "marrow/support/ReferenceLstm.h"
#include "marrow/support/TestModels.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace
{
using marrow::test::ModelSpec;
using marrow::test::ReferenceLstm;
using marrow::test::toDocument;
using Json = nlohmann::json;

/** A folder of model files that goes away with the test. */
class ModelFolder
{
public:
    // createTempFile only picks an unused name; the folder itself is made here.
    ModelFolder() : folder (juce::File::createTempFile ("marrow-models")) { folder.createDirectory(); }
    ~ModelFolder() { folder.deleteRecursively(); }

    // Returns the full path, ready for loadFromJsonFile.
    std::string write (const std::string& name, const Json& document) const
    {
        const auto file = folder.getChildFile (name);
        marrow::test::writeDocument (document, file.getFullPathName().toStdString());
        return file.getFullPathName().toStdString();
    }

    // Takes raw text, so it can also write files that no JSON library would produce. An existing
    // file of that name is replaced, which lets one name serve many cases.
    std::string writeText (const std::string& name, const std::string& text) const
    {
        const auto file = folder.getChildFile (name);
        file.replaceWithText (text);
        return file.getFullPathName().toStdString();
    }

    juce::File folder;
};

// Two sines with a peak below 0.8. Sample i depends on i alone, so two calls with the same n give
// identical input and outputs can be compared exactly.
std::vector<float> probeSignal (int n)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = 0.6f * std::sin (0.07f * (float) i) + 0.2f * std::sin (0.31f * (float) i);
    return x;
}

/** What the model does to the probe signal from a cleared state. */
std::vector<float> responseOf (LstmAmpModel& model, float conditioning = 0.5f)
{
    // Without the reset the result would depend on what the model played before, and comparing two
    // responses would mean nothing.
    model.reset();
    auto x = probeSignal (256);
    // The loaded input size decides which entry point applies: one input takes audio alone, two
    // take audio and the conditioning value. Both run in place here.
    if (model.getInputSize() == 1)
        model.process (x.data(), x.data(), (int) x.size());
    else
        model.processConditioned (x.data(), conditioning, x.data(), (int) x.size());
    return x;
}

class LstmAmpModelTest : public ::testing::Test
{
protected:
    // Built anew for each test, so no test sees another's files.
    ModelFolder models;
};
} // namespace

TEST_F (LstmAmpModelTest, NewModelPassesItsInput)
{
    LstmAmpModel model;
    EXPECT_EQ (model.getInputSize(), 1);
    const auto x = probeSignal (256);
    // Exact equality: without a loaded file the samples must come through bit for bit.
    EXPECT_EQ (responseOf (model), x);
}

TEST_F (LstmAmpModelTest, StepEqualsDoublePrecisionReference)
{
    for (const auto inputSize : { 1, 2 })
        for (const auto seed : { 1u, 2u, 3u })
        {
            // The seed fixes the weights, so a failure reported with its seed can be repeated.
            const auto spec = marrow::test::randomModel (seed, inputSize);
            LstmAmpModel model;
            model.loadFromJsonFile (models.write ("random.json", toDocument (spec)));
            ASSERT_EQ (model.getInputSize(), inputSize);

            // Model and reference both start from zero state and get the same samples in the same
            // order. Neither is reset inside the loop, so small errors in the state may add up
            // over 400 steps and still have to stay under the limit.
            ReferenceLstm reference (spec);
            const auto x = probeSignal (400);
            double worst = 0.0;
            for (size_t i = 0; i < x.size(); ++i)
            {
                float y = 0.0f;
                double expected = 0.0;
                if (inputSize == 1)
                {
                    model.process (&x[i], &y, 1);
                    expected = reference.step ({ x[i] }) + x[i];
                }
                else
                {
                    // The block is one sample long, so a ramp reaches its target on that very
                    // sample and the reference can be given 0.3 from the start.
                    model.processConditioned (&x[i], 0.3f, &y, 1);
                    // The first step ramps the conditioning from 0 to its value.
                    expected = reference.step ({ x[i], 0.3 }) + x[i];
                }
                worst = std::max (worst, std::abs ((double) y - expected));
            }
            EXPECT_LT (worst, 2.0e-5) << "inputs " << inputSize << ", seed " << seed;
        }
}

TEST_F (LstmAmpModelTest, OutputBiasAloneAddsItToEverySample)
{
    // Apart from the bias the default description adds nothing to the output, so y = x + 0.25
    // shows the bias path by itself.
    ModelSpec spec;
    spec.linBias = { 0.25f, 7.0f }; // only the first value counts
    LstmAmpModel model;
    model.loadFromJsonFile (models.write ("bias.json", toDocument (spec)));

    const auto x = probeSignal (64);
    const auto y = responseOf (model);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_FLOAT_EQ (y[i], x[i] + 0.25f) << i;
}

TEST_F (LstmAmpModelTest, SaturatedGatesStayFinite)
{
    // Weights and biases of 1e30 drive the sums to values such as -2e30 for x = -1. That still
    // fits a float (up to about 3.4e38), so the strain is on the activations: one written as a
    // ratio of exponentials would end in inf / inf = NaN.
    ModelSpec spec;
    for (auto& r : spec.weightIh)
        r[0] = 1.0e30f;
    for (auto& b : spec.biasIh)
        b = -1.0e30f;
    // Each unit's output is a gate of at most 1 times a tanh of at most 1 in size. Forty of them
    // with weight 1 give the limit of 40 used below.
    spec.linWeight[0].assign (40, 1.0f);
    LstmAmpModel model;
    model.loadFromJsonFile (models.write ("huge.json", toDocument (spec)));

    for (const auto x : { 0.0f, 1.0f, -1.0f, 1.0e-3f })
    {
        float y = 0.0f;
        model.process (&x, &y, 1);
        ASSERT_TRUE (std::isfinite (y)) << x;
        // Every gate is 0 or 1 and every tanh +-1: |network output| <= 40.
        EXPECT_LE (std::abs (y - x), 40.0f);
    }
}

TEST_F (LstmAmpModelTest, ResetRepeatsTheResponse)
{
    LstmAmpModel model;
    model.loadFromJsonFile (models.write ("random.json", toDocument (marrow::test::randomModel (5, 1))));
    const auto first = responseOf (model);
    EXPECT_EQ (responseOf (model), first);
    // Guards the check above: a model that merely passed its input would repeat itself too.
    EXPECT_NE (first, probeSignal (256));
}

TEST_F (LstmAmpModelTest, ResetClearsTheNetworkOfTheLoadedInputSize)
{
    LstmAmpModel model;
    model.loadFromJsonFile (models.write ("two.json", toDocument (marrow::test::randomModel (9, 2))));
    // Run some audio first, so that there is state for the reset to clear.
    auto x = probeSignal (32);
    model.processConditioned (x.data(), 0.4f, x.data(), (int) x.size());
    model.reset();
    // The two-input network is a separate object from the one-input one. A reset that cleared just
    // the latter would leave the old note ringing in this model.
    const auto* h = model.getTwoInputNetwork().getLayer<0>().getOutputs();
    const auto* c = model.getTwoInputNetwork().getLayer<0>().getCellState();
    for (int u = 0; u < 40; ++u)
    {
        EXPECT_EQ (h[u], 0.0f);
        EXPECT_EQ (c[u], 0.0f);
    }
}

TEST_F (LstmAmpModelTest, ConditioningRampsToItsNewValueAcrossTheBlock)
{
    const auto spec = marrow::test::randomModel (11, 2);
    LstmAmpModel model;
    model.loadFromJsonFile (models.write ("two.json", toDocument (spec)));
    ReferenceLstm reference (spec);

    // Runs one block through the model and the same samples, with the conditioning written out per
    // sample, through the reference. Both keep their state from call to call, so the calls below
    // form one sequence and their order matters.
    const auto check = [&] (float value, int n, const std::vector<double>& conditioning)
    {
        const auto x = probeSignal (n);
        std::vector<float> y ((size_t) n);
        model.processConditioned (x.data(), value, y.data(), n);
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR (y[(size_t) i], reference.step ({ x[(size_t) i], conditioning[(size_t) i] }) + x[(size_t) i], 2.0e-5)
                << "value " << value << ", sample " << i;
    };

    check (0.5f, 4, { 0.125, 0.25, 0.375, 0.5 }); // up from 0 after loading
    check (0.5f, 4, { 0.5, 0.5, 0.5, 0.5 });      // unchanged: no ramp
    // The ramp starts from the last value, not from 0: (0.7 - 0.5) / 4 = 0.05 per sample gives
    // 0.55, 0.6, 0.65, 0.7.
    check (0.7f, 4, { 0.55, 0.6, 0.65, 0.7 });
}

TEST_F (LstmAmpModelTest, TransposeSwapsRowsAndColumns)
{
    // Two rows of three become three rows of two; the 2 at row 0, column 1 moves to row 1, column
    // 0. A square matrix would not show a mix-up of the dimensions.
    const ferrox::neural::WeightMatrix m { { 1.0f, 2.0f, 3.0f }, { 4.0f, 5.0f, 6.0f } };
    const ferrox::neural::WeightMatrix expected { { 1.0f, 4.0f }, { 2.0f, 5.0f }, { 3.0f, 6.0f } };
    EXPECT_EQ (LstmAmpModel::transposeMatrix (m), expected);
}

// Model files come from users and projects: whatever is wrong with one, it is
// refused with a reason and the loaded model keeps working unchanged.
TEST_F (LstmAmpModelTest, MalformedFilesAreRejectedAndChangeNothing)
{
    const auto valid = toDocument (marrow::test::randomModel (21, 1));
    // Each edit works on a fresh copy of the valid document, so a case has exactly the defect it
    // names and a refusal can have no other cause.
    const auto edited = [&valid] (const std::function<void (Json&)>& edit)
    {
        auto document = valid;
        edit (document);
        return document.dump();
    };
    // The return type has to be spelled out as Json&. Left to deduction the lambda would return a
    // copy, the edit would be lost and the file would stay valid.
    const auto at = [] (const char* key) { return [key] (Json& d) -> Json& { return d["state_dict"][key]; }; };

    // Holds finished text instead of a Json value, since some of the cases are not JSON at all.
    struct Case
    {
        const char* name;
        std::string text;
    };
    // Sizes are missed by one in both directions: 160 rows are expected, so 159 and 161 are tried,
    // and a row of 40 is cut to 39. 1.0e39 is a fine double but beyond the float range, so it must
    // be caught before or during narrowing.
    const std::vector<Case> cases {
        { "empty file", "" },
        { "not JSON", "{\"model_data\": " },
        { "root is an array", "[1, 2, 3]" },
        { "no model_data", edited ([] (Json& d) { d.erase ("model_data"); }) },
        { "model_data not an object", edited ([] (Json& d) { d["model_data"] = 4; }) },
        { "no input_size", edited ([] (Json& d) { d["model_data"].erase ("input_size"); }) },
        { "input_size text", edited ([] (Json& d) { d["model_data"]["input_size"] = "1"; }) },
        { "input_size boolean", edited ([] (Json& d) { d["model_data"]["input_size"] = true; }) },
        { "input_size 0", edited ([] (Json& d) { d["model_data"]["input_size"] = 0; }) },
        { "input_size 3", edited ([] (Json& d) { d["model_data"]["input_size"] = 3; }) },
        { "input_size -1", edited ([] (Json& d) { d["model_data"]["input_size"] = -1; }) },
        { "input_size huge", edited ([] (Json& d) { d["model_data"]["input_size"] = 1.0e300; }) },
        { "input_size 2 with one column", edited ([] (Json& d) { d["model_data"]["input_size"] = 2; }) },
        { "no state_dict", edited ([] (Json& d) { d.erase ("state_dict"); }) },
        { "state_dict an array", edited ([] (Json& d) { d["state_dict"] = Json::array(); }) },
        { "no weight_ih", edited ([] (Json& d) { d["state_dict"].erase ("rec.weight_ih_l0"); }) },
        { "weight_ih 159 rows", edited ([&] (Json& d) { at ("rec.weight_ih_l0") (d).erase (159); }) },
        { "weight_ih 161 rows", edited ([&] (Json& d) { at ("rec.weight_ih_l0") (d).push_back ({ 0.1 }); }) },
        { "weight_ih wide row", edited ([&] (Json& d) { at ("rec.weight_ih_l0") (d)[7].push_back (0.1); }) },
        { "weight_ih empty row", edited ([&] (Json& d) { at ("rec.weight_ih_l0") (d)[0] = Json::array(); }) },
        { "weight_ih a number", edited ([&] (Json& d) { at ("rec.weight_ih_l0") (d) = 1.0; }) },
        { "weight_ih rows of numbers", edited ([&] (Json& d) { at ("rec.weight_ih_l0") (d) = Json (std::vector<float> (160, 0.1f)); }) },
        { "weight_ih text element", edited ([&] (Json& d) { at ("rec.weight_ih_l0") (d)[3][0] = "0.5"; }) },
        { "weight_hh empty", edited ([&] (Json& d) { at ("rec.weight_hh_l0") (d) = Json::array(); }) },
        { "weight_hh short row", edited ([&] (Json& d) { at ("rec.weight_hh_l0") (d)[100].erase (39); }) },
        { "weight_hh 161 rows", edited ([&] (Json& d) { at ("rec.weight_hh_l0") (d).push_back (Json (std::vector<float> (40, 0.0f))); }) },
        { "weight_hh null element", edited ([&] (Json& d) { at ("rec.weight_hh_l0") (d)[0][0] = nullptr; }) },
        { "bias_ih 159", edited ([&] (Json& d) { at ("rec.bias_ih_l0") (d).erase (0); }) },
        { "bias_hh 161", edited ([&] (Json& d) { at ("rec.bias_hh_l0") (d).push_back (0.0); }) },
        { "bias_hh matrix", edited ([&] (Json& d) { at ("rec.bias_hh_l0") (d) = Json { Json { 0.0 } }; }) },
        { "no lin.weight", edited ([] (Json& d) { d["state_dict"].erase ("lin.weight"); }) },
        { "lin.weight two rows", edited ([&] (Json& d) { at ("lin.weight") (d).push_back (at ("lin.weight") (d)[0]); }) },
        { "lin.weight 39 values", edited ([&] (Json& d) { at ("lin.weight") (d)[0].erase (0); }) },
        { "lin.weight flat", edited ([&] (Json& d) { at ("lin.weight") (d) = Json (std::vector<float> (40, 0.0f)); }) },
        { "lin.bias empty", edited ([&] (Json& d) { at ("lin.bias") (d) = Json::array(); }) },
        { "lin.bias a number", edited ([&] (Json& d) { at ("lin.bias") (d) = 0.5; }) },
        { "weight beyond float range", edited ([&] (Json& d) { at ("rec.weight_hh_l0") (d)[5][5] = 1.0e39; }) },
        { "infinite bias", "" },
    };

    // One model goes through all the cases. Damage done by any refused file shows up at once in
    // the comparison with this first response.
    LstmAmpModel model;
    model.loadFromJsonFile (models.write ("good.json", valid));
    const auto before = responseOf (model);

    for (const auto& c : cases)
    {
        auto text = c.text;
        if (std::string (c.name) == "infinite bias")
        {
            // The JSON library writes an infinite number as null, so the value has to be put in as
            // text. The search string is 12 characters long, hence key + 12 lands just behind the
            // bracket and 1e400, too large even for a double, becomes the first bias, the one that
            // counts.
            text = valid.dump();
            const auto key = text.find ("\"lin.bias\":[");
            ASSERT_NE (key, std::string::npos);
            text.insert (key + 12, "1e400,");
        }

        const auto path = models.writeText ("bad.json", text);
        try
        {
            // Acceptance is recorded without stopping the test, so the remaining cases still run.
            // An exception of another type is not caught here and fails the test.
            model.loadFromJsonFile (path);
            ADD_FAILURE() << c.name << ": accepted";
        }
        catch (const ModelFileError& e)
        {
            // The user has to learn which file was refused, so the message must name it.
            EXPECT_NE (std::string (e.what()).find ("bad.json"), std::string::npos) << c.name << ": " << e.what();
        }
        EXPECT_EQ (model.getInputSize(), 1) << c.name;
        EXPECT_EQ (responseOf (model), before) << c.name;
    }

    // A path that cannot be opened is reported with the same exception type as bad content, so
    // callers need one handler.
    EXPECT_THROW (model.loadFromJsonFile (models.folder.getChildFile ("missing.json").getFullPathName().toStdString()), ModelFileError);
    EXPECT_EQ (responseOf (model), before);
}

TEST_F (LstmAmpModelTest, AcceptsTheHeaderVariantsOfRealFiles)
{
    // A fractional input size is truncated, extra keys are ignored, and a
    // second output bias is not read.
    auto document = toDocument (marrow::test::randomModel (4, 2));
    // Stored as a floating-point number, unlike the integer 2, so a reader that insisted on the
    // integer type would refuse the file.
    document["model_data"]["input_size"] = 2.0;
    document["model_data"]["sample_rate"] = 48000.0;
    document["thrum_brindle_model_name"] = "x";
    document["state_dict"]["lin.bias"].push_back (3.0);

    LstmAmpModel model;
    model.loadFromJsonFile (models.write ("variant.json", document));
    EXPECT_EQ (model.getInputSize(), 2);
}
