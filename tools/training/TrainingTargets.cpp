#include "TrainingTargets.h"

#include <thrum/dsp/WDFOnePorts.h>
#include <thrum/dsp/WDFTriodePorts.h>
#include <thrum/processors/drive/BigMuffDrive.h>
#include <thrum/processors/drive/BrindleAmp.h>
#include <thrum/processors/drive/DediriDWDF.h>
#include <thrum/processors/drive/KiwiBassDrive.h>
#include <thrum/processors/drive/MouseDrive.h>
#include <thrum/processors/drive/MuffClipper.h>
#include <thrum/processors/drive/RangeBooster.h>
#include <thrum/processors/drive/TubeScreamer.h>
#include <thrum/processors/drive/Tweed.h>
#include <thrum/processors/drive/VavezudCircuit.h>
#include <thrum/processors/tone/BigMuffTone.h>
#include <thrum/processors/tone/KiwiBassTone.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>

namespace ferrox::training
{
namespace
{
/** Blocks the target processors run in: small, so the knob follows the conditioning closely. */
constexpr int blockSize = 64;
/** Playing run through the targets before the kept frames. */
constexpr double settleSeconds = 1.0;
/** Points of the triode map per second of a render. */
constexpr double triodePointsPerSecond = 48000.0;

using ProcessorFactory = std::function<std::unique_ptr<BaseProcessor>()>;

struct Setting
{
    const char* id;
    float value;
};

/** One processor of a target chain, its fixed settings and the parameter the conditioning turns (id empty: none). */
struct Stage
{
    ProcessorFactory make;
    std::vector<Setting> settings;
    const char* sweptId = nullptr;
    float sweptLow = 0.0f, sweptHigh = 1.0f;
};

struct TargetRecipe
{
    ModelTarget model;
    /** Gain from the playing to the network's input (the level the processor feeds its network). */
    float inputGain = 1.0f;
    /** A chain of processors; empty for the two built-in targets below. */
    std::vector<Stage> chain;
    /** Vavezud's gain stage at this gain (0..1), when >= 0. */
    float vavezudGain = -1.0f;
};

template <typename Processor>
ProcessorFactory make()
{
    return [] { return std::unique_ptr<BaseProcessor> (std::make_unique<Processor>()); };
}

ModelTarget lstm (const char* name, double rate, int inputs, int units, bool residual, const char* target, const char* conditioning)
{
    return { name, ModelFormat::lstmStateDict, rate, inputs, 1, { units }, residual, target, conditioning };
}

/** A built-in model of Brindle, which scales the network's output by the level it keeps for that model. */
ModelTarget brindle (const char* name, const char* target, const char* conditioning)
{
    const auto index = BrindleAmp::getBuiltInModelResources().indexOf (juce::String (name) + "_json");
    jassert (index >= 0);
    return { name, ModelFormat::brindleLstm, 44100.0, 2, 1, { 40 }, true, target, conditioning, BrindleAmp::getBuiltInOutputLevel (index) };
}

ModelTarget gru (const char* name, const char* target)
{
    return { name, ModelFormat::gruLayerList, 44100.0, 1, 1, { 8 }, false, target, "" };
}

/**
    Every model and its target. Rates, input counts and the residual add are
    those of the processor that runs the network: the conditioned LSTM amps
    (Zuro Vova, Vezuvoze Rude) and the Fuzz Machine take the network's
    output as it is and choose the 88.2 kHz training in the 44.1 kHz family,
    the 96 kHz one elsewhere; Ridir Ozod runs its network at 96 kHz;
    Brindle adds the input, takes a file without a rate as 44.1 kHz and
    halves the Mesa model's output, so that network learns twice its target;
    Vavezud's GRUs are 44.1 kHz networks that replace its gain stage.
*/
const std::vector<TargetRecipe>& recipes()
{
    static const std::vector<TargetRecipe> table = [] {
        std::vector<TargetRecipe> t;

        // Vavezud's neural mode stands for its own gain stage at five gains; the stage sees half the pedal's input.
        static constexpr const char* centaurNames[] = { "centaur_0", "centaur_25", "centaur_50", "centaur_75", "centaur_100" };
        static constexpr const char* centaurTargets[] = { "Vavezud gain stage (traditional mode), gain 0 %", "Vavezud gain stage (traditional mode), gain 25 %",
                                                          "Vavezud gain stage (traditional mode), gain 50 %", "Vavezud gain stage (traditional mode), gain 75 %",
                                                          "Vavezud gain stage (traditional mode), gain 100 %" };
        for (int i = 0; i < 5; ++i)
        {
            // The pedal's input gain of one half sits ahead of the stage.
            t.push_back ({ gru (centaurNames[i], centaurTargets[i]), 0.5f, {}, 0.25f * (float) i });
        }

        // The triode of Dediri D's stages: the triode laws as a wave map, see triodeWaveMap.
        t.push_back ({ { "junior_1_stage", ModelFormat::triodeLayerList, 96000.0, 2, 2, { 8, 8, 8, 8, 8 }, false,
                         "triode laws (grid-cathode and plate-cathode ports) driven from the Dediri D stage's grid and plate networks, reflecting at 1000 Ohm ports (96 kHz)", "" },
                       1.0f, {} });

        // A bass amp: the kiwi bass drive's drive knob is the amp's gain; its tone stack flat.
        {
            const Stage drive { make<KiwiBassDrive>(), {}, "drive" };
            const Stage tone { make<KiwiBassTone>(), { { "bass", 0.0f }, { "treble", 0.0f } } };
            const char* text = "Zode Vuzi Duzur (drive = gain) into Devi Vezo Zivu (bass 0, treble 0)";
            t.push_back ({ lstm ("boutique_bass_model_96k", 96000.0, 2, 24, false, text, "gain"), 1.0f, { drive, tone } });
            t.push_back ({ lstm ("boutique_bass_model_88_2k", 88200.0, 2, 24, false, text, "gain"), 1.0f, { drive, tone } });
        }

        // Fuzz Machine mode 1.5: the full Muff pedal, fuzz as its sustain, tone a little bright.
        {
            const Stage muff { make<BigMuffDrive>(), { { "harmonics", 0.65f }, { "smoothing", 0.0f } }, "sustain" };
            const Stage tone { make<BigMuffTone>(), { { "tone", 0.6f }, { "mids", 0.5f } } };
            const char* text = "Muff Drive (sustain = fuzz, harmonics 65 %) into Muff Tone (tone 60 %, mids 50 %)";
            t.push_back ({ lstm ("fuzz_15", 96000.0, 2, 24, false, text, "fuzz"), 1.0f, { muff, tone } });
            t.push_back ({ lstm ("fuzz_15_88", 88200.0, 2, 24, false, text, "fuzz"), 1.0f, { muff, tone } });
        }

        // Fuzz Machine mode 2: the bare Muff clipper, asymmetric and rawer than mode 1.5.
        {
            const Stage clipper { make<MuffClipper>(), { { "harmonics", 0.8f }, { "smoothing", 0.3f }, { "clip2", 1.0f }, { "clip1", 0.0f } }, "sustain" };
            const char* text = "Muff Clipper (sustain = fuzz, harmonics 80 %, smoothing 30 %, +clip 100 %)";
            t.push_back ({ lstm ("fuzz_2", 96000.0, 2, 24, false, text, "fuzz"), 1.0f, { clipper } });
            t.push_back ({ lstm ("fuzz_2_88", 88200.0, 2, 24, false, text, "fuzz"), 1.0f, { clipper } });
        }

        // Zuro Vova: a heavy bass chain, a treble boost pushing a Muff whose sustain is the gain knob.
        {
            const Stage booster { make<RangeBooster>(), { { "range", 2600.0f }, { "boost", 6.0f } } };
            const Stage muff { make<BigMuffDrive>(), { { "harmonics", 0.5f } }, "sustain" };
            const char* text = "Range Booster (range 2600 Hz, boost +6 dB) into Muff Drive (sustain = gain, harmonics 50 %)";
            t.push_back ({ lstm ("zuro_vova_model_96k", 96000.0, 2, 24, false, text, "gain"), 1.0f, { booster, muff } });
            t.push_back ({ lstm ("zuro_vova_model_88_2k", 88200.0, 2, 24, false, text, "gain"), 1.0f, { booster, muff } });
        }

        // Ridir Ozod: a fixed heavy chain, a treble booster pushing the mouse near the top. Its input gain
        // (-12 dB by default) sits ahead of the network, so the network hears the playing 6 dB down; the
        // mouse's volume brings the chain's saturated output near the dry playing's level.
        {
            const Stage booster { make<RangeBooster>(), { { "range", 2600.0f }, { "boost", 6.0f } } };
            const Stage mouse { make<MouseDrive>(), { { "distortion", 0.8f }, { "volume", 0.5f } } };
            t.push_back ({ lstm ("ridir_ozod_model", 96000.0, 1, 28, false, "Range Booster (range 2600 Hz, boost +6 dB) into Mouse Drive (distortion 80 %, volume 50 %), playing at -6 dB", ""), 0.5f,
                           { booster, mouse } });
        }

        // Brindle's three, in rising gain: a low-gain tube amp, the screamer, a boosted mouse (the Mouse Drive's volume keeps the chains near unit level).
        t.push_back ({ brindle ("BluesJrAmp_VolKnob", "Tweed (drive = volume, bias 50 %, tone 80 %)", "volume"), 1.0f,
                       { { make<Tweed>(), { { "bright_drive", 0.5f }, { "tone", 0.8f } }, "normal_drive" } } });
        t.push_back ({ brindle ("TS9_DriveKnob", "Tube Screamer (gain = drive)", "drive"), 1.0f, { { make<TubeScreamer>(), {}, "gain" } } });
        t.push_back ({ brindle ("MesaRecMini_ModernChannel_GainKnob", "Range Booster (range 2600 Hz, boost +12 dB) into Mouse Drive (distortion = gain, volume 25 %)", "gain"), 1.0f,
                       { { make<RangeBooster>(), { { "range", 2600.0f }, { "boost", 12.0f } } }, { make<MouseDrive>(), { { "volume", 0.25f } }, "distortion" } } });
        return t;
    }();
    return table;
}

const TargetRecipe& recipeFor (const ModelTarget& model)
{
    for (const auto& r : recipes())
        if (r.model.model == model.model)
            return r;
    throw std::invalid_argument ("unknown model \"" + model.model + "\"");
}

void setPlainValue (BaseProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.getVTS().getParameter (id);
    if (parameter == nullptr)
        throw std::logic_error (std::string ("no parameter \"") + id + "\"");
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** A target chain prepared at one rate; run() takes the audio and conditioning of one block. */
class TargetRunner
{
public:
    TargetRunner (const TargetRecipe& targetRecipe, double sampleRate) : recipe (targetRecipe), block (1, blockSize)
    {
        if (recipe.vavezudGain >= 0.0f)
        {
            gainStage = std::make_unique<ferrox::drive::gain_stage::GainStageCircuit>();
            gainStage->prepare ((float) sampleRate, blockSize);
            return;
        }

        for (const auto& stage : recipe.chain)
        {
            auto processor = stage.make();
            for (const auto& s : stage.settings)
                setPlainValue (*processor, s.id, s.value);
            processor->prepareProcessing (sampleRate, blockSize);
            processors.push_back (std::move (processor));
        }
    }

    /** Runs numSamples (at most blockSize) of audio in place, the knob at its plain value for the conditioning. */
    void run (float* audio, int numSamples, float conditioning)
    {
        block.setSize (1, numSamples, false, false, true);
        block.copyFrom (0, 0, audio, numSamples);

        if (gainStage != nullptr)
        {
            gainStage->process (block, recipe.vavezudGain);
        }
        else
        {
            for (size_t i = 0; i < processors.size(); ++i)
            {
                const auto& stage = recipe.chain[i];
                if (stage.sweptId != nullptr)
                    setPlainValue (*processors[i], stage.sweptId, stage.sweptLow + conditioning * (stage.sweptHigh - stage.sweptLow));
                processors[i]->processAudioBlock (block);
            }
        }
        std::copy (block.getReadPointer (0), block.getReadPointer (0) + numSamples, audio);
    }

private:
    const TargetRecipe& recipe;
    juce::AudioBuffer<float> block;
    std::vector<std::unique_ptr<BaseProcessor>> processors;
    std::unique_ptr<ferrox::drive::gain_stage::GainStageCircuit> gainStage;
};

bool isConditioned (const ModelTarget& model) { return model.inputs == 2 && model.format != ModelFormat::triodeLayerList; }

/** The conditioning held over each block, as the knob is set once per block. */
void holdPerBlock (std::vector<float>& conditioning)
{
    for (size_t start = 0; start < conditioning.size(); start += blockSize)
        std::fill (conditioning.begin() + (std::ptrdiff_t) start,
                   conditioning.begin() + (std::ptrdiff_t) std::min (conditioning.size(), start + blockSize), conditioning[start]);
}

std::vector<float> runChain (const TargetRecipe& recipe, const std::vector<float>& networkInput, const std::vector<float>& conditioning)
{
    TargetRunner runner (recipe, recipe.model.sampleRate);
    auto output = networkInput;
    for (size_t start = 0; start < output.size(); start += blockSize)
    {
        const auto n = (int) std::min<size_t> (blockSize, output.size() - start);
        runner.run (output.data() + start, n, conditioning.empty() ? 0.0f : conditioning[start]);
    }
    return output;
}

/** Uniform wave pairs over the region a Dediri D stage drives its triode through: grid wave first, then the plate's. */
Render renderTriode (const ModelTarget& model, std::uint64_t seed, double seconds)
{
    // Eight stages at full drive on playing peaking at 0 dBFS reach grid waves of about
    // -4..3 (the grid's source from -24 V to conduction) and plate waves of about 3.6..6.5
    // (the supply at rest gives 3.66); the box leaves a margin on every side.
    constexpr float gridLow = -8.0f, gridHigh = 5.0f;
    constexpr float plateLow = 2.0f, plateHigh = 9.0f;

    Render render;
    render.numColumns = 4;
    render.numFrames = framesFor (model, seconds);
    render.data.resize ((size_t) render.numFrames * 4);
    Random random (seed);
    for (int i = 0; i < render.numFrames; ++i)
    {
        const auto a0 = (float) random.uniform (gridLow, gridHigh);
        const auto a1 = (float) random.uniform (plateLow, plateHigh);
        render.at (i, 0) = a0;
        render.at (i, 1) = a1;
        triodeWaveMap (a0, a1, render.at (i, 2), render.at (i, 3));
    }
    return render;
}
} // namespace

const char* formatName (ModelFormat format) noexcept
{
    switch (format)
    {
        case ModelFormat::lstmStateDict: return "lstm_state_dict";
        case ModelFormat::brindleLstm: return "brindle_lstm";
        case ModelFormat::gruLayerList: return "gru_layer_list";
        case ModelFormat::triodeLayerList: return "triode_layer_list";
    }
    return "";
}

const std::vector<ModelTarget>& modelTargets()
{
    static const std::vector<ModelTarget> models = [] {
        std::vector<ModelTarget> m;
        for (const auto& r : recipes())
            m.push_back (r.model);
        return m;
    }();
    return models;
}

const ModelTarget& findModelTarget (const std::string& model)
{
    for (const auto& m : modelTargets())
        if (m.model == model)
            return m;
    throw std::invalid_argument ("unknown model \"" + model + "\"");
}

int framesFor (const ModelTarget& model, double seconds)
{
    const auto rate = model.format == ModelFormat::triodeLayerList ? triodePointsPerSecond : model.sampleRate;
    return std::max (0, (int) std::llround (seconds * rate));
}

namespace
{
/** Stands in for the network where only the junction's port resistances are wanted. */
struct NoTriode
{
    explicit NoTriode (int) {}
    void compute (const std::array<float, 2>&, std::array<float, 2>& reflected) noexcept { reflected = {}; }
};

/** The port resistances of the triode (both ports) and of the grid and plate networks, from the stage at its reference rate. */
struct TriodePortResistances
{
    float triode, grid, plate;
};

TriodePortResistances triodePortResistances()
{
    using Circuit = ferrox::drive::DediriDWDF<float, NoTriode>;
    int unused = 0;
    Circuit stage (unused);
    stage.prepare (Circuit::modelSampleRate);
    const auto ports = stage.getJunction().getPortResistances();
    return { Circuit::triodePortResistance (Circuit::modelSampleRate), ports[0], ports[2] };
}
} // namespace

void triodeWaveMap (float gridWave, float plateWave, float& gridReflected, float& plateReflected)
{
    // The stage's junction gives the triode the waves of the grid and plate networks alone,
    // a = 2 Rt / (R + Rt) E for a network of resistance R and open-circuit voltage E: the
    // triode's own reflection at its ports is left to the network. So the triode answers as
    // if driven from E through R (the cathode's bypassed port is a fraction of an ohm and
    // is left out), and reflects y = V - Rt I at each port.
    static const auto ports = triodePortResistances();
    const auto Rt = ports.triode;
    const auto gridSource = gridWave * (ports.grid + Rt) / (2.0f * Rt);
    const auto plateSource = plateWave * (ports.plate + Rt) / (2.0f * Rt);

    // The DSP library's laws, each port seen from its source: an incident wave E at the
    // source's resistance. Enough Newton steps for the solve to converge everywhere.
    ferrox::wdft::GridCathodePort<float, 30> grid;
    grid.wdf.R = ports.grid;
    grid.wdf.G = 1.0f / ports.grid;
    grid.scaledConductance = grid.currentScale * grid.wdf.G;

    ferrox::wdft::ResistorT<float> plateSourceResistance { ports.plate };
    ferrox::wdft::PlateCathodePort<float, decltype (plateSourceResistance)> plate { grid.wdf, plateSourceResistance };

    grid.incident (gridSource);
    plate.incident<30> (plateSource);

    const auto gridVoltage = (gridSource + grid.reflected()) / 2.0f;
    const auto gridCurrent = (gridSource - grid.reflected()) / (2.0f * ports.grid);
    const auto plateVoltage = (plateSource + plate.reflected()) / 2.0f;
    const auto plateCurrent = (plateSource - plate.reflected()) / (2.0f * ports.plate);
    gridReflected = gridVoltage - Rt * gridCurrent;
    plateReflected = plateVoltage - Rt * plateCurrent;
}

std::vector<float> runTargetChain (const ModelTarget& model, const std::vector<float>& audio, const std::vector<float>& conditioning)
{
    const auto& recipe = recipeFor (model);
    auto input = audio;
    for (auto& x : input)
        x *= recipe.inputGain;
    return runChain (recipe, input, conditioning);
}

namespace
{
/** The render of renderTraining; a knob value of 0 or more holds the conditioning there. */
Render renderPlaying (const ModelTarget& model, std::uint64_t seed, double seconds, float heldKnob)
{
    if (model.format == ModelFormat::triodeLayerList)
        return renderTriode (model, seed, seconds);

    const auto& recipe = recipeFor (model);
    const auto numFrames = framesFor (model, seconds);
    const auto settleFrames = (int) std::llround (settleSeconds * model.sampleRate);
    auto playing = makePlaying (seed, model.sampleRate, settleFrames + numFrames);
    if (heldKnob >= 0.0f)
        std::fill (playing.conditioning.begin(), playing.conditioning.end(), heldKnob);
    holdPerBlock (playing.conditioning);
    for (auto& x : playing.audio)
        x *= recipe.inputGain;

    const auto conditioned = isConditioned (model);
    const auto target = runChain (recipe, playing.audio, conditioned ? playing.conditioning : std::vector<float> {});

    Render render;
    render.numColumns = model.inputs + model.outputs;
    render.numFrames = numFrames;
    render.data.resize ((size_t) numFrames * (size_t) render.numColumns);
    for (int i = 0; i < numFrames; ++i)
    {
        const auto source = (size_t) (settleFrames + i);
        int column = 0;
        render.at (i, column++) = playing.audio[source];
        if (conditioned)
            render.at (i, column++) = playing.conditioning[source];
        render.at (i, column) = target[source];
    }
    return render;
}
} // namespace

Render renderTraining (const ModelTarget& model, std::uint64_t seed, double seconds)
{
    return renderPlaying (model, seed, seconds, -1.0f);
}

Render renderAtKnob (const ModelTarget& model, std::uint64_t seed, double seconds, float knob)
{
    return renderPlaying (model, seed, seconds, std::clamp (knob, 0.0f, 1.0f));
}
} // namespace ferrox::training
