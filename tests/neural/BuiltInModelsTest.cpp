// The neural models Thrum ships, read from the embedded resources through the
// loaders their processors use, and what any of them must do to signals: stay
// finite, bounded and audible, and settle on silence. How closely each follows
// the processors it was trained on is measured in tests/tools/training.

#include <BinaryData.h>
#include <gtest/gtest.h>
#include <thrum/neural/LayerListLoader.h>
#include <thrum/neural/LstmModels.h>
#include <thrum/neural/ResampledRNN.h>
#include <thrum/neural/TriodeModel.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

using namespace ferrox::neural;

namespace
{
std::string resourceText (const char* name)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (name, size);
    EXPECT_NE (data, nullptr) << name << " is not embedded";
    return data != nullptr ? std::string (data, (size_t) size) : std::string();
}

nlohmann::json resourceDocument (const char* name) { return nlohmann::json::parse (resourceText (name)); }

/** One model loaded the way its processor loads it, run over blocks with a constant conditioning value. */
class ModelRunner
{
public:
    virtual ~ModelRunner() = default;
    virtual void process (float* samples, int numSamples, float conditioning) = 0;
};

constexpr int blockSize = 256;

/** 1-28 and 2-24 models in their resampled wrapper, at the rate they were made for (no resampling). */
template <typename Rnn>
class ResampledLstmRunner : public ModelRunner
{
public:
    ResampledLstmRunner (const std::string& text, double modelRate, bool addsInputIn) : addsInput (addsInputIn)
    {
        rnn.loadModel (text.data(), text.size(), modelRate);
        rnn.prepare (modelRate, blockSize);
        EXPECT_FALSE (rnn.needsResampling);
    }

    void process (float* samples, int numSamples, float conditioning) override
    {
        if constexpr (std::is_same_v<Rnn, ResampledLstm1x28>)
        {
            rnn.process (samples, numSamples);
        }
        else
        {
            const std::vector<float> values ((size_t) numSamples, conditioning);
            rnn.process (samples, numSamples, values.data(), numSamples, addsInput);
        }
    }

private:
    Rnn rnn;
    bool addsInput;
};

/** The conditioned 40-unit network as the selectable-model amplifier runs it: the sample added to its output. */
class AmpModelRunner : public ModelRunner
{
public:
    explicit AmpModelRunner (const std::string& text)
    {
        model.selectBuild();
        model.loadLstmStateDict (nlohmann::json::parse (text));
        model.prepare (1.0f);
    }

    void process (float* samples, int numSamples, float conditioning) override
    {
        const std::vector<float> values ((size_t) numSamples, conditioning);
        model.processBlock (samples, values.data(), numSamples, true);
    }

private:
    DispatchedLstmModel<LstmModel2x40> model;
};

/** The GRU networks of the five gain settings, at their fixed rate of 44100 Hz. */
class GruRunner : public ModelRunner
{
public:
    explicit GruRunner (const std::string& text)
    {
        rnn.loadModel (text.data(), text.size());
        rnn.prepare (44100.0, blockSize);
        EXPECT_FALSE (rnn.needsResampling);
    }

    void process (float* samples, int numSamples, float) override { rnn.process (samples, numSamples); }

private:
    ResampledGru1x8 rnn;
};

enum class Kind
{
    lstm1x28,
    lstm2x24,
    lstm2x40,
    gru1x8
};

struct ModelFile
{
    const char* resource;
    Kind kind;
    double modelRate;
    bool addsInput; ///< the processor adds the input to the network's output
};

const ModelFile modelFiles[] = {
    { "BluesJrAmp_VolKnob_json", Kind::lstm2x40, 44100.0, true },
    { "TS9_DriveKnob_json", Kind::lstm2x40, 44100.0, true },
    { "MesaRecMini_ModernChannel_GainKnob_json", Kind::lstm2x40, 44100.0, true },
    { "ridir_ozod_model_json", Kind::lstm1x28, 96000.0, false },
    { "zuro_vova_model_88_2k_json", Kind::lstm2x24, 88200.0, false },
    { "zuro_vova_model_96k_json", Kind::lstm2x24, 96000.0, false },
    { "fuzz_15_json", Kind::lstm2x24, 96000.0, true },
    { "fuzz_2_json", Kind::lstm2x24, 96000.0, true },
    { "fuzz_15_88_json", Kind::lstm2x24, 88200.0, true },
    { "fuzz_2_88_json", Kind::lstm2x24, 88200.0, true },
    { "boutique_bass_model_96k_json", Kind::lstm2x24, 96000.0, false },
    { "boutique_bass_model_88_2k_json", Kind::lstm2x24, 88200.0, false },
    { "centaur_0_json", Kind::gru1x8, 44100.0, false },
    { "centaur_25_json", Kind::gru1x8, 44100.0, false },
    { "centaur_50_json", Kind::gru1x8, 44100.0, false },
    { "centaur_75_json", Kind::gru1x8, 44100.0, false },
    { "centaur_100_json", Kind::gru1x8, 44100.0, false },
};

bool isConditioned (Kind kind) { return kind == Kind::lstm2x24 || kind == Kind::lstm2x40; }

std::unique_ptr<ModelRunner> load (const ModelFile& file)
{
    const auto text = resourceText (file.resource);
    switch (file.kind)
    {
        case Kind::lstm1x28: return std::make_unique<ResampledLstmRunner<ResampledLstm1x28>> (text, file.modelRate, file.addsInput);
        case Kind::lstm2x24: return std::make_unique<ResampledLstmRunner<ResampledLstm2x24>> (text, file.modelRate, file.addsInput);
        case Kind::lstm2x40: return std::make_unique<AmpModelRunner> (text);
        case Kind::gru1x8: return std::make_unique<GruRunner> (text);
    }
    return {};
}

std::vector<float> run (ModelRunner& model, std::vector<float> x, float conditioning)
{
    for (size_t start = 0; start < x.size(); start += blockSize)
        model.process (x.data() + start, (int) std::min ((size_t) blockSize, x.size() - start), conditioning);
    return x;
}

std::vector<float> sine (size_t n, double amplitude, double period = 96.0)
{
    std::vector<float> x (n);
    for (size_t i = 0; i < n; ++i)
        x[i] = (float) (amplitude * std::sin (2.0 * M_PI * (double) i / period));
    return x;
}

float peakOf (const std::vector<float>& x, size_t from = 0)
{
    float peak = 0.0f;
    for (size_t i = from; i < x.size(); ++i)
        peak = std::max (peak, std::abs (x[i]));
    return peak;
}

double rmsOf (const std::vector<float>& x, size_t from = 0)
{
    double sum = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / (double) (x.size() - from));
}

std::vector<float> conditioningValues (const ModelFile& file)
{
    if (isConditioned (file.kind))
        return { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f };
    return { 0.0f };
}

/** A full-scale sine, then a sine with noise (within [-1, 1]), then a quieter, slower sine. */
std::vector<float> loudSignal()
{
    auto x = sine (4096, 1.0);
    std::mt19937 engine (17);
    std::uniform_real_distribution<double> noise (-0.25, 0.25);
    for (size_t i = 0; i < 4096; ++i)
        x.push_back ((float) std::clamp (0.75 * std::sin (0.031 * (double) i) + noise (engine), -1.0, 1.0));
    const auto quiet = sine (4096, 0.3, 441.0);
    x.insert (x.end(), quiet.begin(), quiet.end());
    return x;
}
} // namespace

TEST (BuiltInModels, EveryModelStaysBoundedAndAudibleOnFullScaleSignals)
{
    const auto x = loudSignal();
    for (const auto& file : modelFiles)
    {
        for (const auto c : conditioningValues (file))
        {
            auto model = load (file);
            const auto y = run (*model, x, c);
            // The trained models play at their targets' levels, some well above full scale.
            EXPECT_LE (peakOf (y), 16.0f) << file.resource << " at " << c;
            EXPECT_GT (rmsOf (y), 0.005) << file.resource << " at " << c;
        }
    }
}

TEST (BuiltInModels, EveryModelSettlesOnSilence)
{
    // After a loud passage the state returns to a fixed rest: no ringing or
    // oscillation, and at most a small offset (the processors block DC).
    auto x = loudSignal();
    const auto loudLength = x.size();
    x.resize (loudLength + 8192, 0.0f);
    for (const auto& file : modelFiles)
    {
        for (const auto c : conditioningValues (file))
        {
            auto model = load (file);
            const auto y = run (*model, x, c);
            const auto tail = y.end() - 1024;
            const auto [low, high] = std::minmax_element (tail, y.end());
            EXPECT_LT (*high - *low, 1.0e-5f) << file.resource << " at " << c;
            EXPECT_LT (std::abs (y.back()), 0.05f) << file.resource << " at " << c;
        }
    }
}

TEST (BuiltInModels, LstmHeadersDeclareTheirShapes)
{
    struct Header
    {
        const char* resource;
        int inputSize, hiddenSize, skip;
    };
    const Header headers[] = {
        { "BluesJrAmp_VolKnob_json", 2, 40, 1 },
        { "TS9_DriveKnob_json", 2, 40, 1 },
        { "MesaRecMini_ModernChannel_GainKnob_json", 2, 40, 1 },
        { "ridir_ozod_model_json", 1, 28, 0 },
        { "zuro_vova_model_88_2k_json", 2, 24, 0 },
        { "zuro_vova_model_96k_json", 2, 24, 0 },
        { "fuzz_15_json", 2, 24, 1 },
        { "fuzz_2_json", 2, 24, 1 },
        { "fuzz_15_88_json", 2, 24, 1 },
        { "fuzz_2_88_json", 2, 24, 1 },
        { "boutique_bass_model_96k_json", 2, 24, 1 },
        { "boutique_bass_model_88_2k_json", 2, 24, 1 },
    };
    for (const auto& h : headers)
    {
        const auto header = resourceDocument (h.resource).at ("model_data");
        EXPECT_EQ (header.at ("input_size"), h.inputSize) << h.resource;
        EXPECT_EQ (header.at ("hidden_size"), h.hiddenSize) << h.resource;
        EXPECT_EQ (header.at ("skip"), h.skip) << h.resource;
        EXPECT_EQ (header.at ("model"), "SimpleRNN") << h.resource;
        EXPECT_EQ (header.at ("unit_type"), "LSTM") << h.resource;
        EXPECT_EQ (header.at ("num_layers"), 1) << h.resource;
        EXPECT_EQ (header.at ("output_size"), 1) << h.resource;
        EXPECT_EQ (header.at ("bias_fl"), true) << h.resource;
        // No rate: the amplifier's models are taken as 44100 Hz, the others get theirs from the processor.
        EXPECT_FALSE (header.contains ("sample_rate")) << h.resource;
    }
}

namespace
{
using TriodeModel = TriodeModelType<float, 4, 8, ELuActivationApproxT<float, 8>>;
} // namespace

TEST (BuiltInModels, TriodeDocumentStartsWithThePlaceholderItsProcessorDrops)
{
    const auto document = resourceDocument ("junior_1_stage_json");
    const auto& first = document.at ("layers").at (0);
    EXPECT_EQ (first.at ("type"), "unknown");
    EXPECT_TRUE (first.at ("weights").empty());

    // Left in, the placeholder's nested shape is not a size.
    auto model = std::make_unique<TriodeModel>();
    EXPECT_THROW (loadLayerListJson (document, *model, false, {}), nlohmann::json::type_error);
}

