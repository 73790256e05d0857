/*
 * Checks the committed models against the committed training record. The record must name the same
 * models in the same order as modelTargets(), and each model, run on a render regenerated from the
 * seed and length in its entry, must keep its error-to-signal ratio under the entry's bound. Each
 * test parses the record afresh, so the tests share nothing but the constant path.
 */
#include <tools/training/ModelRunner.h>
#include <tools/training/TrainingTargets.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>

namespace
{
using namespace ferrox::training;

const std::string recordPath = std::string (FERROX_MODELS_DIR) + "/training_record.json";

/** The committed training record; a missing or unreadable record fails the test that asks. */
nlohmann::json readRecord()
{
    // With exceptions switched off, parse() marks malformed text as discarded, so bad JSON leaves
    // here as the ModelFileError that an unreadable file also raises.
    const auto record = nlohmann::json::parse (readTextFile (recordPath), nullptr, false);
    if (record.is_discarded())
        throw ModelFileError ("the training record is not JSON");
    return record;
}

TEST (TrainingRecord, ListsEveryShippedModelInTheListingsOrder)
{
    nlohmann::json record;
    ASSERT_NO_THROW (record = readRecord()) << "the training record " << recordPath << " is committed with the models";
    const auto& entries = record.at ("models");
    // Fatal, because the loop indexes both lists with the same i.
    ASSERT_EQ (entries.size(), modelTargets().size());
    for (size_t i = 0; i < modelTargets().size(); ++i)
        EXPECT_EQ (entries.at (i).at ("model").get<std::string>(), modelTargets()[i].model);
}

class TrainedModels : public testing::TestWithParam<std::string>
{
};

/**
    A shipped model against its target on the held-out render the trainer
    recorded: it loads through the product's strict readers, and its
    error-to-signal ratio stays below the recorded bound.
*/
TEST_P (TrainedModels, StaysBelowItsRecordedBoundOnTheHeldOutRender)
{
    const auto& model = findModelTarget (GetParam());
    nlohmann::json record;
    ASSERT_NO_THROW (record = readRecord()) << "the training record " << recordPath << " is committed with the models";

    // Points into record, which must outlive it. If a name appeared twice, the last entry would
    // win.
    const nlohmann::json* entry = nullptr;
    for (const auto& e : record.at ("models"))
        if (e.at ("model").get<std::string>() == model.model)
            entry = &e;
    ASSERT_NE (entry, nullptr) << "the record has no entry for " << model.model;
    EXPECT_EQ (entry->at ("target").get<std::string>(), model.target) << "the model was trained on another target";

    const auto bound = entry->at ("esr_bound").get<double>();
    EXPECT_GE (bound, entry->at ("heldout_esr").get<double>());
    // With equal seeds the held-out render would repeat the playing the model was trained on.
    EXPECT_NE (entry->at ("heldout_seed").get<std::uint64_t>(), entry->at ("train_seed").get<std::uint64_t>());

    const auto render = renderTraining (model, entry->at ("heldout_seed").get<std::uint64_t>(), entry->at ("heldout_seconds").get<double>());
    const auto outputs = runModel (model, readTextFile (std::string (FERROX_MODELS_DIR) + "/" + model.model + ".json"), render);
    const auto esr = errorToSignalRatio (model, render, outputs);
    EXPECT_TRUE (std::isfinite (esr));
    EXPECT_LT (esr, bound);
}

std::vector<std::string> modelNames()
{
    std::vector<std::string> names;
    for (const auto& m : modelTargets())
        names.push_back (m.model);
    return names;
}

// The name becomes the test's suffix, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P (ShippedModels, TrainedModels, testing::ValuesIn (modelNames()), [] (const auto& info) { return info.param; });
} // namespace
