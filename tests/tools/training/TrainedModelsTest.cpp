#include <tools/training/ModelRunner.h>
#include <tools/training/TrainingTargets.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>

namespace
{
using namespace ferrox::training;

const std::string recordPath = std::string (FERROX_MODELS_DIR) + "/training_record.json";

/**
    Every shipped model against its target on the held-out render the
    trainer recorded: it loads through the product's strict readers, and its
    error-to-signal ratio stays below the recorded bound.
*/
TEST (TrainedModels, EveryShippedModelStaysBelowItsRecordedBound)
{
    if (! std::filesystem::exists (recordPath))
        GTEST_SKIP() << "no training record yet (" << recordPath << ")";

    const auto record = nlohmann::json::parse (readTextFile (recordPath));
    const auto& entries = record.at ("models");
    ASSERT_EQ (entries.size(), modelTargets().size());

    for (size_t i = 0; i < modelTargets().size(); ++i)
    {
        const auto& model = modelTargets()[i];
        SCOPED_TRACE (model.model);
        const auto& entry = entries.at (i);
        ASSERT_EQ (entry.at ("model").get<std::string>(), model.model) << "the record is in the listing's order";
        EXPECT_EQ (entry.at ("target").get<std::string>(), model.target) << "the model was trained on another target";

        const auto bound = entry.at ("esr_bound").get<double>();
        EXPECT_GE (bound, entry.at ("heldout_esr").get<double>());
        EXPECT_NE (entry.at ("heldout_seed").get<std::uint64_t>(), entry.at ("train_seed").get<std::uint64_t>());

        const auto render = renderTraining (model, entry.at ("heldout_seed").get<std::uint64_t>(), entry.at ("heldout_seconds").get<double>());
        const auto outputs = runModel (model, readTextFile (std::string (FERROX_MODELS_DIR) + "/" + model.model + ".json"), render);
        const auto esr = errorToSignalRatio (model, render, outputs);
        EXPECT_TRUE (std::isfinite (esr));
        EXPECT_LT (esr, bound);
    }
}
} // namespace
