/*
 * Tests the tools that make training data and evaluate model files: the target list against the
 * model folder, the seeded playing and renders, their npy bytes, the target processors behind
 * them, and runModel() with its errors. An entry from findModelTarget() fixes the sample rate,
 * columns and format that the renders and runModel() go by. A render's frame holds the model's
 * inputs first and its targets after them, so for the knob models checked here column 0 is the
 * audio, 1 the knob and 2 the target.
 */
#include <tools/training/ModelRunner.h>
#include <tools/training/NpyFile.h>
#include <tools/training/TrainingTargets.h>

#include <thrum/processors/drive/MuffClipper.h>
#include <thrum/processors/drive/TubeScreamer.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace
{
using namespace ferrox::training;

std::string committedModel (const std::string& model)
{
    return readTextFile (std::string (FERROX_MODELS_DIR) + "/" + model + ".json");
}

TEST (TrainingTargets, EveryCommittedModelHasOneTargetWithItsShape)
{
    std::vector<std::string> stems;
    for (const auto& entry : std::filesystem::directory_iterator (FERROX_MODELS_DIR))
        if (entry.path().extension() == ".json" && entry.path().stem() != "training_record")
            stems.push_back (entry.path().stem().string());
    // File stems are distinct and findModelTarget() throws on an unknown one, so equal counts plus
    // the lookups below also show that no target lacks a file, provided no model is listed twice.
    ASSERT_EQ (stems.size(), modelTargets().size());

    for (const auto& stem : stems)
    {
        SCOPED_TRACE (stem);
        const auto& model = findModelTarget (stem);
        EXPECT_FALSE (model.target.empty());
        // A second input is a knob except in the triode format, where both inputs are waves and
        // there is no conditioning.
        EXPECT_EQ (model.conditioning.empty(), model.inputs == 1 || model.format == ModelFormat::triodeLayerList);
    }
    EXPECT_THROW (findModelTarget ("no_such_model"), std::invalid_argument);
}

TEST (TrainingTargets, RenderIsDeterminedByItsSeed)
{
    for (const auto* name : { "centaur_50", "TS9_DriveKnob", "junior_1_stage" })
    {
        SCOPED_TRACE (name);
        const auto& model = findModelTarget (name);
        const auto first = npyBytes (renderTraining (model, 7, 0.25));
        EXPECT_EQ (first, npyBytes (renderTraining (model, 7, 0.25)));
        // Catches a render that ignores its seed, which the equality above would let pass.
        EXPECT_NE (first, npyBytes (renderTraining (model, 8, 0.25)));
    }
}

TEST (TrainingTargets, PlayingCoversLevelsAndTheWholeKnob)
{
    const auto playing = makePlaying (3, 48000.0, 48000 * 60);
    float low = 1.0f, high = 0.0f, peak = 0.0f;
    int quietBlocks = 0;
    for (auto c : playing.conditioning)
    {
        low = std::min (low, c);
        high = std::max (high, c);
    }
    // A block of 4800 samples lasts 0.1 s at 48 kHz, so the minute gives 600 blocks, of which more
    // than 10 must be quiet.
    for (size_t start = 0; start + 4800 <= playing.audio.size(); start += 4800)
    {
        float blockPeak = 0.0f;
        for (size_t n = start; n < start + 4800; ++n)
            blockPeak = std::max (blockPeak, std::abs (playing.audio[n]));
        peak = std::max (peak, blockPeak);
        quietBlocks += blockPeak > 0.0f && blockPeak < 0.03f ? 1 : 0; // below -30 dBFS but not silent
    }
    // Exact on purpose: the knob has to reach both ends of its range, not just come near them.
    EXPECT_EQ (low, 0.0f);
    EXPECT_EQ (high, 1.0f);
    EXPECT_LE (peak, 1.0f);
    EXPECT_GT (peak, 0.7f);
    EXPECT_GT (quietBlocks, 10);
}

TEST (TrainingTargets, RenderHasTheInterfaceColumnsAndNpyLayout)
{
    const auto& model = findModelTarget ("fuzz_15_88");
    const auto render = renderTraining (model, 1, 0.5);
    // Half a second at 88.2 kHz is 44100 frames.
    EXPECT_EQ (render.numFrames, 44100);
    EXPECT_EQ (render.numColumns, 3);

    const auto bytes = npyBytes (render);
    // The explicit length keeps the trailing zero byte, at which a plain C string would end.
    ASSERT_EQ (bytes.substr (0, 8), std::string ("\x93NUMPY\x01\x00", 8));
    // The header length is a little-endian 16-bit number after the 8 bytes of magic and version.
    // The casts keep bytes above 127 from turning negative where char is signed. A length of 118,
    // for example, puts the first sample at byte 10 + 118 = 128, a multiple of 64.
    const auto headerLength = (size_t) (unsigned char) bytes[8] + 256 * (size_t) (unsigned char) bytes[9];
    EXPECT_EQ ((10 + headerLength) % 64, 0u);
    EXPECT_NE (bytes.find ("'shape': (44100, 3)"), std::string::npos);
    // Each value is a 4-byte float, so the data here takes 44100 * 3 * 4 = 529200 bytes.
    EXPECT_EQ (bytes.size(), 10 + headerLength + render.data.size() * 4);

    for (int i = 0; i < render.numFrames; ++i)
    {
        ASSERT_GE (render.at (i, 1), 0.0f);
        ASSERT_LE (render.at (i, 1), 1.0f);
        ASSERT_TRUE (std::isfinite (render.at (i, 2)));
    }
}

/** The kept frames of a render are the target processor's output for the same playing, run directly. */
template <typename Processor>
void expectTargetIsTheProcessor (const char* name, const char* knobId)
{
    SCOPED_TRACE (name);
    const auto& model = findModelTarget (name);
    const auto rate = model.sampleRate;
    const auto render = renderTraining (model, 11, 0.5);
    // A render drops the first second of its playing, in which the processor settles, so its frame
    // i is sample settle + i of the playing. At 88.2 kHz a 0.5 s render needs 88200 + 44100
    // samples.
    const auto settle = (int) std::llround (rate);
    auto playing = makePlaying (11, rate, settle + render.numFrames);

    Processor processor;
    if constexpr (std::is_same_v<Processor, MuffClipper>)
    {
        // Held fixed while only knobId moves. They must match the target chain's own settings,
        // since the outputs are compared for equality. setValueNotifyingHost() takes a normalised
        // value, hence convertTo0to1().
        for (const auto& [id, value] : { std::pair { "harmonics", 0.8f }, { "smoothing", 0.3f }, { "clip2", 1.0f }, { "clip1", 0.0f } })
            processor.getVTS().getParameter (id)->setValueNotifyingHost (processor.getVTS().getParameter (id)->convertTo0to1 (value));
    }
    processor.prepareProcessing (rate, 64);
    juce::AudioBuffer<float> block (1, 64);
    std::vector<float> output (playing.audio.size());
    for (size_t start = 0; start < output.size(); start += 64)
    {
        const auto n = (int) std::min<size_t> (64, output.size() - start);
        // Only the last block can be shorter than 64; the final argument avoids reallocating for
        // it.
        block.setSize (1, n, false, false, true);
        block.copyFrom (0, 0, playing.audio.data() + start, n);
        auto* knob = processor.getVTS().getParameter (knobId);
        // The knob moves once per block, to its value at the block's first sample. The block size
        // and this step are part of the comparison: changing either here can alter the output.
        knob->setValueNotifyingHost (knob->convertTo0to1 (playing.conditioning[start]));
        processor.processAudioBlock (block);
        std::copy (block.getReadPointer (0), block.getReadPointer (0) + n, output.begin() + (std::ptrdiff_t) start);
    }

    for (int i = 0; i < render.numFrames; ++i)
    {
        // Checking the input first shows that the two runs are aligned, so a mismatch in column 2
        // comes from the processing.
        ASSERT_EQ (render.at (i, 0), playing.audio[(size_t) (settle + i)]) << i;
        ASSERT_EQ (render.at (i, 2), output[(size_t) (settle + i)]) << i;
    }
}

TEST (TrainingTargets, TargetEqualsItsProcessorRunDirectly)
{
    expectTargetIsTheProcessor<TubeScreamer> ("TS9_DriveKnob", "gain");
    expectTargetIsTheProcessor<MuffClipper> ("fuzz_2_88", "sustain");
}

TEST (TrainingTargets, TriodeWaveMapObeysTheTriodeLaws)
{
    // The stage's networks at 96 kHz (a capacitor's port is 1 / (2 fs C)), the triode ports at 1 kOhm,
    // and the laws in closed form with the constants of the DSP library.
    const auto cap = [] (double farads) { return 1.0 / (2.0 * 96000.0 * farads); };
    const auto parallel = [] (double a, double b) { return a * b / (a + b); };
    const auto Rt = 1000.0;
    // At 96 kHz the 220 pF capacitor counts as about 23.7 kOhm, which makes Rg about 10.8 kOhm. Rp
    // comes to about 73.7 kOhm in the same way.
    const auto Rg = parallel (parallel (1.0e3, cap (220.0e-12)) + 10.0e3, 1.0e6);
    const auto Rp = parallel (125.0e3, cap (22.0e-9) + parallel (470.0e3, cap (22.0e-12)) + 22.0e3);
    constexpr double Cg = 11.99, Kh = 1837.2663193380326, offset = 3.917e-8;
    constexpr double cg = 4.56, mu = 86.9, Kk = 3326.0393873085336;

    // Through the scaling below, a0 = -8 means about -47 V open-circuit at the grid and a0 = 5
    // about +30 V; a1 = 2 and 9 mean about 75 V and 336 V at the plate. The pairs thus cover a
    // grid far below zero, near it and driven positive.
    for (const auto& [a0, a1] : { std::pair { -8.0f, 2.0f }, { -8.0f, 9.0f }, { 5.0f, 2.0f }, { 5.0f, 9.0f }, { -0.2f, 3.66f }, { 1.0f, 5.0f } })
    {
        SCOPED_TRACE (testing::Message() << a0 << ", " << a1);
        float y0 = 0.0f, y1 = 0.0f;
        triodeWaveMap (a0, a1, y0, y1);

        // Each port driven from its network's open-circuit voltage through the network's resistance,
        // reflecting y = V - Rt I at the triode's port.
        const auto Eg = a0 * (Rg + Rt) / (2.0 * Rt), Ep = a1 * (Rp + Rt) / (2.0 * Rt);
        const auto ig = (Eg - y0) / (Rg + Rt), ip = (Ep - y1) / (Rp + Rt);
        const auto vg = Eg - Rg * ig, vp = Ep - Rp * ip;
        const auto gridCurrent = (std::log1p (std::exp (Cg * vg)) + offset) / (2.0 * Kh);
        const auto cathodeCurrent = std::log1p (std::exp (cg * (vg + vp / mu))) / Kk;
        // The relative part allows 0.2 %; the absolute 0.1 uA keeps the tolerance usable when the
        // grid is cut off and the current is almost zero.
        EXPECT_NEAR (ig, gridCurrent, 2.0e-3 * gridCurrent + 1.0e-7);
        // The cathode carries the plate and grid currents together, so the law is checked on their
        // sum.
        EXPECT_NEAR (ip + ig, cathodeCurrent, 2.0e-3 * cathodeCurrent + 1.0e-7);
        EXPECT_GE (vp, 0.0); // the plate never swings below the cathode
    }
}

TEST (TrainingTargets, EvaluatingACommittedModelGivesAFiniteError)
{
    for (const auto* name : { "centaur_50", "junior_1_stage", "fuzz_15", "ridir_ozod_model", "MesaRecMini_ModernChannel_GainKnob" })
    {
        SCOPED_TRACE (name);
        const auto& model = findModelTarget (name);
        const auto render = renderTraining (model, 5, 0.5);
        const auto outputs = runModel (model, committedModel (name), render);
        ASSERT_EQ (outputs.size(), (size_t) render.numFrames * (size_t) model.outputs);
        const auto esr = errorToSignalRatio (model, render, outputs);
        EXPECT_TRUE (std::isfinite (esr));
        // An error of exactly zero would suggest the target was compared with itself.
        EXPECT_GT (esr, 0.0);
    }
}

TEST (TrainingTargets, EvaluatingABadFileFailsClearly)
{
    const auto& fuzz = findModelTarget ("fuzz_15");
    const auto render = renderTraining (fuzz, 5, 0.1);
    // Returns the error's text, or "accepted" if the file runs. Another exception type is not
    // caught and fails the test.
    const auto messageOf = [&] (const ModelTarget& model, const std::string& text) {
        try
        {
            (void) runModel (model, text, render);
        }
        catch (const ModelFileError& e)
        {
            return std::string (e.what());
        }
        return std::string ("accepted");
    };

    EXPECT_EQ (messageOf (fuzz, "{ not json"), "the model file is not JSON");
    EXPECT_NE (messageOf (fuzz, committedModel ("ridir_ozod_model")).find ("rejected"), std::string::npos); // one input, 28 units
    EXPECT_NE (messageOf (fuzz, committedModel ("centaur_0")).find ("rejected"), std::string::npos);
    EXPECT_NE (messageOf (findModelTarget ("TS9_DriveKnob"), committedModel ("fuzz_15")).find ("Brindle rejects"), std::string::npos); // 24 units
    EXPECT_NE (messageOf (findModelTarget ("junior_1_stage"), committedModel ("centaur_0")), "accepted");
    // A missing file raises the same type as a malformed one, so one handler covers both.
    EXPECT_THROW (readTextFile ("/nonexistent/model.json"), ModelFileError);
}
} // namespace
