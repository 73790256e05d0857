#include <tools/training/ModelRunner.h>
#include <tools/training/TrainingTargets.h>

#include <thrum/processors/drive/BrindleAmp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
using namespace ferrox::training;

/**
    Models whose targets are triode circuits under rework: their files are
    retrained once those circuits settle, and checked here from then on.
*/
const std::set<std::string> awaitingRetraining { "BluesJrAmp_VolKnob", "boutique_bass_model_96k", "boutique_bass_model_88_2k" };

constexpr std::uint64_t playingSeed = 4242;
constexpr double seconds = 3.0;
/** Left out of the level: the network leaving its zero state, the processor its warm-up. */
constexpr double warmUpSeconds = 0.5;
constexpr float knobPositions[] = { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f };

double rmsDb (const std::vector<float>& values, size_t from)
{
    double sum = 0.0;
    for (auto i = from; i < values.size(); ++i)
        sum += (double) values[i] * values[i];
    return 10.0 * std::log10 (sum / (double) (values.size() - from) + 1.0e-30);
}

std::vector<float> targetColumn (const ModelTarget& model, const Render& render)
{
    std::vector<float> t ((size_t) render.numFrames);
    for (int i = 0; i < render.numFrames; ++i)
        t[(size_t) i] = render.at (i, model.inputs);
    return t;
}

/** The render's input through Brindle playing the built-in model, its knob held at knob. */
std::vector<float> throughBrindle (const ModelTarget& model, const Render& render, float knob)
{
    BrindleAmp amp;
    amp.loadModel (BrindleAmp::getBuiltInModelResources().indexOf (juce::String (model.model) + "_json"));
    auto* condition = amp.getVTS().getParameter ("condition");
    condition->setValueNotifyingHost (condition->convertTo0to1 (knob));
    constexpr int blockSize = 256;
    amp.prepareProcessing (model.sampleRate, blockSize);

    std::vector<float> out ((size_t) render.numFrames);
    juce::AudioBuffer<float> block (1, blockSize);
    for (int start = 0; start < render.numFrames; start += blockSize)
    {
        const auto n = std::min (blockSize, render.numFrames - start);
        block.setSize (1, n, false, false, true);
        for (int i = 0; i < n; ++i)
            block.setSample (0, i, render.at (start + i, 0));
        amp.processAudioBlock (block);
        std::copy (block.getReadPointer (0), block.getReadPointer (0) + n, out.begin() + start);
    }
    return out;
}

class ModelLevels : public testing::TestWithParam<std::string>
{
};

/**
    Every shipped model played as the product plays it, against its target
    through the target processors, on the same playing at each knob position:
    their levels agree within 1 dB. Brindle's built-in models run through the
    amp itself (its output level, smoothing and DC blocker included); the
    others through the product's reader and network classes as their
    processors run them.
*/
TEST_P (ModelLevels, FollowTheTargetsLevelAtEveryKnobPosition)
{
    const auto& model = findModelTarget (GetParam());
    if (model.format == ModelFormat::triodeLayerList)
        GTEST_SKIP() << "a stateless map of wave pairs, held to its target by its error alone";
    if (awaitingRetraining.count (model.model) != 0)
        GTEST_SKIP() << model.model << " awaits retraining against its reworked target";

    const auto text = readTextFile (std::string (FERROX_MODELS_DIR) + "/" + model.model + ".json");
    const auto from = (size_t) std::llround (warmUpSeconds * model.sampleRate);
    const auto positions = model.conditioning.empty() ? std::vector<float> { 0.0f } : std::vector<float> (std::begin (knobPositions), std::end (knobPositions));
    for (const auto knob : positions)
    {
        SCOPED_TRACE (testing::Message() << "knob " << knob);
        const auto render = model.conditioning.empty() ? renderTraining (model, playingSeed, seconds) : renderAtKnob (model, playingSeed, seconds, knob);
        const auto played = model.format == ModelFormat::brindleLstm ? throughBrindle (model, render, knob) : runModel (model, text, render);
        EXPECT_NEAR (rmsDb (played, from), rmsDb (targetColumn (model, render), from), 1.0);
    }
}

std::vector<std::string> modelNames()
{
    std::vector<std::string> names;
    for (const auto& m : modelTargets())
        names.push_back (m.model);
    return names;
}

INSTANTIATE_TEST_SUITE_P (ShippedModels, ModelLevels, testing::ValuesIn (modelNames()), [] (const auto& info) { return info.param; });
} // namespace
