// The neural models Thrum ships, read from the embedded resources through the
// loaders their processors use, and what they do to signals: each is a
// bounded, audible clipper whose drive follows its conditioning input, and the
// triode network behaves as a triode.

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

/** The gain for a sine of 1e-3, from its settled peak-to-peak swing (an offset at silence does not count). */
double smallSignalGain (const ModelFile& file, float conditioning)
{
    constexpr double amplitude = 1.0e-3;
    auto model = load (file);
    const auto y = run (*model, sine (4096, amplitude), conditioning);
    const auto [low, high] = std::minmax_element (y.begin() + 2048, y.end());
    return ((double) *high - (double) *low) / (2.0 * amplitude);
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
            EXPECT_LE (peakOf (y), 1.0f) << file.resource << " at " << c;
            EXPECT_GT (rmsOf (y), 0.1) << file.resource << " at " << c;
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
            EXPECT_LT (std::abs (y.back()), 0.02f) << file.resource << " at " << c;
        }
    }
}

TEST (BuiltInModels, SmallSignalGainRisesWithTheConditioningValue)
{
    for (const auto& file : modelFiles)
    {
        if (! isConditioned (file.kind))
            continue;

        std::vector<double> gains;
        for (const auto c : conditioningValues (file))
            gains.push_back (smallSignalGain (file, c));

        EXPECT_GT (gains.front(), 0.5) << file.resource;
        for (size_t i = 1; i < gains.size(); ++i)
            EXPECT_GT (gains[i], gains[i - 1] * 1.3) << file.resource << " from step " << i - 1 << " to " << i;
        EXPECT_GT (gains.back(), 8.0 * gains.front()) << file.resource;
    }
}

TEST (BuiltInModels, TheModelsOfOneProcessorDifferInDrive)
{
    const auto gainOf = [] (const char* resource, float c)
    {
        const auto file = std::find_if (std::begin (modelFiles), std::end (modelFiles),
                                        [resource] (const ModelFile& f) { return std::string (f.resource) == resource; });
        return smallSignalGain (*file, c);
    };

    // The amplifier's three models, in rising drive: Blues Jr., TS9, Mesa.
    for (const auto c : { 0.0f, 0.5f, 1.0f })
    {
        EXPECT_GT (gainOf ("TS9_DriveKnob_json", c), 1.5 * gainOf ("BluesJrAmp_VolKnob_json", c)) << c;
        EXPECT_GT (gainOf ("MesaRecMini_ModernChannel_GainKnob_json", c), 1.5 * gainOf ("TS9_DriveKnob_json", c)) << c;
    }

    // The fuzz's "Mode 2" drives harder than "Mode 1.5", at both model rates.
    for (const auto c : { 0.0f, 0.5f, 1.0f })
    {
        EXPECT_GT (gainOf ("fuzz_2_json", c), 1.5 * gainOf ("fuzz_15_json", c)) << c;
        EXPECT_GT (gainOf ("fuzz_2_88_json", c), 1.5 * gainOf ("fuzz_15_88_json", c)) << c;
    }

    // The five networks of the gain settings 0 to 100 %, each driving harder than the one before.
    const char* gainSettings[] = { "centaur_0_json", "centaur_25_json", "centaur_50_json", "centaur_75_json", "centaur_100_json" };
    for (size_t i = 1; i < std::size (gainSettings); ++i)
        EXPECT_GT (gainOf (gainSettings[i], 0.0f), 1.5 * gainOf (gainSettings[i - 1], 0.0f)) << gainSettings[i];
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

double parallel (double a, double b) { return a * b / (a + b); }
double capacitor (double farads, double rate) { return 1.0 / (2.0 * rate * farads); }

/** Port resistances of the triode stage the network is made for, at 96 kHz. */
constexpr double stageRate = 96000.0;
constexpr double triodePort = 1000.0;
const double gridPort = parallel (parallel (1.0e3, capacitor (220.0e-12, stageRate)) + 10.0e3, 1.0e6);
const double platePort = parallel (125.0e3, capacitor (22.0e-9, stageRate) + parallel (470.0e3, capacitor (22.0e-12, stageRate)) + 22.0e3);

struct PortState
{
    double voltage, current; ///< across the triode's port, and into it
};

/**
    The triode network as its processor loads it (the "unknown" placeholder
    dropped first), driven as the stage's adaptor drives it: each port's wave
    comes from a network of the port's resistance R and open-circuit voltage E,
    without the reflection of the triode's own wave (2 Rt / (R + Rt) E), which
    the network accounts for itself. What it answers is turned back into the
    port's voltage and current.
*/
class Triode
{
public:
    Triode()
    {
        auto document = resourceDocument ("junior_1_stage_json");
        auto& layers = document.at ("layers");
        layers.erase (std::remove_if (layers.begin(), layers.end(), [] (const auto& l) { return l.at ("type") == "unknown"; }), layers.end());
        loadLayerListJson (document, *model, false, {});
    }

    /** Grid driven from gridSource (grid to cathode), plate from plateSource, both in volts. */
    std::pair<PortState, PortState> drive (double gridSource, double plateSource)
    {
        const auto gridWave = 2.0 * triodePort / (gridPort + triodePort) * gridSource;
        const auto plateWave = 2.0 * triodePort / (platePort + triodePort) * plateSource;
        model->forward ((float) gridWave, (float) plateWave);
        return { port (gridWave, model->getOutputs()[0], gridPort), port (plateWave, model->getOutputs()[1], platePort) };
    }

    /** The plate voltage with the plate fed from the 232 V supply through the plate network. */
    double plateVoltage (double gridSource) { return drive (gridSource, 232.0).second.voltage; }

private:
    static PortState port (double incoming, double reflected, double networkResistance)
    {
        // The whole incident wave includes the network's reflection of the triode's own wave.
        const auto incident = incoming + (networkResistance - triodePort) / (networkResistance + triodePort) * reflected;
        return { 0.5 * (incident + reflected), (incident - reflected) / (2.0 * triodePort) };
    }

    std::unique_ptr<TriodeModel> model = std::make_unique<TriodeModel>();
};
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

TEST (BuiltInModels, TriodeGridDrawsCurrentOnlyWhenPositive)
{
    Triode triode;
    for (double source = -20.0; source <= -0.5; source += 0.5)
    {
        const auto grid = triode.drive (source, 232.0).first;
        EXPECT_NEAR (grid.voltage, source, 0.01) << source;
        EXPECT_NEAR (grid.current, 0.0, 1.0e-6) << source;
    }

    // Above 0 V the grid conducts ever more and holds its voltage down.
    double previousCurrent = 0.0;
    for (const auto source : { 1.0, 2.0, 5.0, 20.0, 60.0 })
    {
        const auto grid = triode.drive (source, 232.0).first;
        EXPECT_GT (grid.current, previousCurrent) << source;
        EXPECT_NEAR (grid.voltage, source - gridPort * grid.current, 0.02) << source;
        EXPECT_LT (grid.voltage, 3.0) << source;
        previousCurrent = grid.current;
    }
}

TEST (BuiltInModels, TriodePlateCurrentIsCutOffAndRisesWithGridAndPlate)
{
    Triode triode;
    for (const auto supply : { 100.0, 232.0, 350.0 })
    {
        // Far below cut-off no current flows and the plate sits at the supply.
        const auto cutOff = triode.drive (-supply / 100.0 - 1.0, supply).second;
        EXPECT_NEAR (cutOff.current, 0.0, 1.0e-6) << supply;
        EXPECT_NEAR (cutOff.voltage, supply, 0.05) << supply;

        double previous = -1.0;
        for (double grid = -4.0; grid <= 2.0; grid += 0.25)
        {
            const auto plate = triode.drive (grid, supply).second;
            EXPECT_GE (plate.current, previous) << grid << ", " << supply;
            // The plate network's own law: its voltage falls by its resistance times the current.
            EXPECT_NEAR (plate.voltage, supply - platePort * plate.current, 0.05) << grid << ", " << supply;
            previous = plate.current;
        }
    }
    EXPECT_GT (triode.drive (-1.0, 300.0).second.current, triode.drive (-1.0, 200.0).second.current);
}

TEST (BuiltInModels, TriodeStageAmplifiesInvertsAndClipsWithinItsSupply)
{
    Triode triode;
    constexpr double supply = 232.0;

    // Small-signal gain at a bias of -1 V: a high-gain triode.
    const auto gain = (triode.plateVoltage (-0.95) - triode.plateVoltage (-1.05)) / 0.1;
    EXPECT_LT (gain, -30.0);
    EXPECT_GT (gain, -100.0);

    // Driven hard around the bias, the plate swings widely but stays within
    // the supply: cut-off on the negative half, grid current on the positive.
    double low = supply, high = 0.0;
    for (int i = 0; i < 48; ++i)
    {
        const auto v = triode.plateVoltage (-1.0 + 4.0 * std::sin (2.0 * M_PI * i / 48.0));
        low = std::min (low, v);
        high = std::max (high, v);
    }
    EXPECT_GT (high - low, 120.0);
    EXPECT_GT (low, 0.0);
    EXPECT_NEAR (high, supply, 0.05);
}
