/*
 * Tests the Brindle amp's model loading, network output, rate handling, gain staging, saved state
 * and locking. Models are JSON documents, made from seeded random LSTM weights and altered where a
 * test needs a special or broken one. A typical test loads a document, calls prepare, which also
 * runs a silent warm-up, then processes a block and compares the samples or the reported settings.
 * The network itself is compared with a reference LSTM run on the same weights, on the SSE and the
 * AVX build. Where exact equality is expected, both sides must have gone through the same number
 * of prepares, because the first one ramps the input gain.
 */
#include <support/CapturingLogger.h>
#include <support/ProcessorBench.h>

#include <neural/ReferenceNetworks.h>

#include <thrum/neural/CpuFeatures.h>
#include <thrum/processors/drive/BrindleAmp.h>

#include <gtest/gtest.h>

#include <complex>
#include <functional>
#include <thread>

using namespace ferrox::test;
using ferrox::neural::test::ReferenceLstm;

namespace
{
// A tenth of a second is 4410 samples, or 8.6 passes of 512, which is rounded up to 9 * 512 =
// 4608.
constexpr int warmUpSamples = 4608; // a tenth of a second at 44.1 kHz in silent passes of 512: nine

// The same seed gives the same weights, so two calls with equal arguments describe the same
// network.
nlohmann::json makeModel (int numInputs, unsigned seed)
{
    return ReferenceLstm::random (numInputs, 40, seed).toDocument();
}

/** A network whose output is lin.bias alone: the processor's output is then the (gained) input plus that constant. */
nlohmann::json makeSilentNetwork (int numInputs)
{
    auto document = makeModel (numInputs, 5);
    // The output layer has a single row, one weight for each of the 40 hidden values. With all of
    // them zero the recurrent state still runs but no longer reaches the output.
    auto& linWeight = document["state_dict"]["lin.weight"][0];
    for (auto& w : linWeight)
        w = 0.0;
    return document;
}

// A fixed seed makes the signal repeatable, so outputs from separate processors can be compared
// sample by sample.
std::vector<float> noise (int numSamples, unsigned seed)
{
    std::mt19937 engine (seed);
    std::uniform_real_distribution<float> dist (-0.3f, 0.3f);
    std::vector<float> x ((size_t) numSamples);
    for (auto& v : x)
        v = dist (engine);
    return x;
}

/** Processes the signal in one block on both channels; returns channel 0. */
std::vector<float> processSignal (BrindleAmp& amp, const std::vector<float>& x)
{
    // The whole signal goes through as one block, so callers prepare with a block size at least as
    // long as the signal.
    juce::AudioBuffer<float> buffer (2, (int) x.size());
    for (int ch = 0; ch < 2; ++ch)
        std::copy (x.begin(), x.end(), buffer.getWritePointer (ch));
    amp.processAudio (buffer);
    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples() };
}

/** What the processor plays after a fresh prepare: its weights, shape, delay and filter all show in it. */
std::vector<float> freshOutput (BrindleAmp& amp, double rate = 96000.0)
{
    // At the default 96 kHz a 44.1 kHz model gets a state delay of 2.18 samples, so a change of
    // delay shows in the output as well as a change of weights.
    amp.prepare (rate, 256);
    return processSignal (amp, noise (256, 3));
}

// Overwrites the version in a freshly saved state, which imitates a project saved by another
// release.
std::unique_ptr<juce::XmlElement> stateWithVersion (BrindleAmp& amp, const juce::String& version)
{
    auto xml = amp.toXML();
    xml->setAttribute ("state_plugin_version", version);
    return xml;
}
} // namespace

//==============================================================================
TEST (BrindleAmpReader, AcceptsBothShapesAndReadsTheHeader)
{
    BrindleAmp amp;
    EXPECT_EQ (amp.getModelInputKind(), BrindleAmp::ModelInputKind::Conditioned);
    EXPECT_EQ (amp.getModelName(), "Blues Jr.");

    amp.loadModelFromJson (makeModel (1, 1), "One");
    EXPECT_EQ (amp.getModelInputKind(), BrindleAmp::ModelInputKind::Unconditioned);
    EXPECT_EQ (amp.getModelName(), "One");

    // No "input_size" means one input.
    auto withoutInputSize = makeModel (1, 2);
    withoutInputSize["model_data"].erase ("input_size");
    // A two-input model is loaded in between, so that the one-input result below cannot be left
    // over from the model before it.
    amp.loadModelFromJson (makeModel (2, 1), "Two");
    amp.loadModelFromJson (withoutInputSize, "Default");
    EXPECT_EQ (amp.getModelInputKind(), BrindleAmp::ModelInputKind::Unconditioned);

    // Extra keys change nothing; a longer "lin.bias" is cut to its first value.
    auto extras = makeModel (2, 3);
    extras["model_data"]["skip"] = 0;
    extras["something"] = { 1, 2 };
    auto longerBias = extras;
    // The second value, 7.0, would shift the output visibly if it were used.
    longerBias["state_dict"]["lin.bias"] = { extras["state_dict"]["lin.bias"][0], 7.0 };
    amp.loadModelFromJson (extras);
    const auto reference = freshOutput (amp);
    amp.loadModelFromJson (longerBias);
    EXPECT_EQ (freshOutput (amp), reference);

    // The name in a file is replaced by the given one, and kept when none is given.
    auto named = makeModel (2, 4);
    named[BrindleAmp::modelNameKey] = "Stored";
    amp.loadModelFromJson (named, "From File");
    EXPECT_EQ (amp.getModelName(), "From File");
    // The same document is loaded again without a name, so the stored name has to replace "From
    // File".
    amp.loadModelFromJson (named);
    EXPECT_EQ (amp.getModelName(), "Stored");
}

TEST (BrindleAmpReader, RejectionsLeaveTheModelAsItWas)
{
    using Edit = std::function<void (nlohmann::json&)>;
    // The explicit reference return type matters: without it the lambda would return a copy and
    // the edits would never reach the document.
    const auto dict = [] (nlohmann::json& d) -> nlohmann::json& { return d["state_dict"]; };
    // Each edit breaks one thing in a valid two-input model with 40 hidden values. The four gate
    // blocks make 4 * 40 = 160 rows, so index 159 is the last bias, and index 39 is the last
    // output weight. Together the cases cover missing keys, wrong types, and arrays that are too
    // short, too long or uneven.
    const std::vector<std::pair<const char*, Edit>> cases {
        { "no model_data", [] (auto& d) { d.erase ("model_data"); } },
        { "model_data not an object", [] (auto& d) { d["model_data"] = 40; } },
        { "root not an object", [] (auto& d) { d = nlohmann::json::array ({ 1, 2 }); } },
        { "no hidden_size", [] (auto& d) { d["model_data"].erase ("hidden_size"); } },
        { "hidden_size 24", [] (auto& d) { d["model_data"]["hidden_size"] = 24; } },
        { "input_size 3", [] (auto& d) { d["model_data"]["input_size"] = 3; } },
        { "input_size a string", [] (auto& d) { d["model_data"]["input_size"] = "2"; } },
        { "sample_rate a string", [] (auto& d) { d["model_data"]["sample_rate"] = "48000"; } },
        { "sample_rate 0", [] (auto& d) { d["model_data"]["sample_rate"] = 0.0; } },
        { "sample_rate tiny", [] (auto& d) { d["model_data"]["sample_rate"] = 1.0e-300; } },
        { "no state_dict", [] (auto& d) { d.erase ("state_dict"); } },
        { "no weight_hh", [dict] (auto& d) { dict (d).erase ("rec.weight_hh_l0"); } },
        { "no lin.bias", [dict] (auto& d) { dict (d).erase ("lin.bias"); } },
        { "a weight that is text", [dict] (auto& d) { dict (d)["rec.weight_ih_l0"][3][1] = "x"; } },
        { "weight_ih short", [dict] (auto& d) { dict (d)["rec.weight_ih_l0"].erase (0); } },
        { "weight_ih long", [dict] (auto& d) { dict (d)["rec.weight_ih_l0"].push_back ({ 0.1, 0.2 }); } },
        { "weight_ih ragged", [dict] (auto& d) { dict (d)["rec.weight_ih_l0"][7].push_back (0.5); } },
        { "weight_ih one column", [dict] (auto& d) { for (auto& row : dict (d)["rec.weight_ih_l0"]) row.erase (1); } },
        { "weight_hh ragged", [dict] (auto& d) { dict (d)["rec.weight_hh_l0"][100].erase (3); } },
        { "bias_ih short", [dict] (auto& d) { dict (d)["rec.bias_ih_l0"].erase (159); } },
        { "bias_hh long", [dict] (auto& d) { dict (d)["rec.bias_hh_l0"].push_back (0.0); } },
        { "lin.weight empty", [dict] (auto& d) { dict (d)["lin.weight"] = nlohmann::json::array(); } },
        { "lin.weight empty row", [dict] (auto& d) { dict (d)["lin.weight"] = nlohmann::json::array ({ nlohmann::json::array() }); } },
        { "lin.weight short row", [dict] (auto& d) { dict (d)["lin.weight"][0].erase (39); } },
        { "lin.bias empty", [dict] (auto& d) { dict (d)["lin.bias"] = nlohmann::json::array(); } },
    };

    BrindleAmp amp;
    // The model in use has one input while the rejected documents have two, so even a partly
    // applied load would show in the input kind.
    amp.loadModelFromJson (makeModel (1, 11), "Current");
    freshOutput (amp); // the first prepare ramps the input gain up from 0
    // Taken from the second prepare on, when the input gain no longer ramps; otherwise the later
    // outputs would differ from it without any change of model.
    const auto before = freshOutput (amp);
    const auto filter = amp.getCorrectionFilter();
    const auto delay = amp.getStateDelay();

    for (const auto& [what, edit] : cases)
    {
        SCOPED_TRACE (what);
        // Built anew for each case so that the edits do not add up.
        auto document = makeModel (2, 12);
        edit (document);
        EXPECT_ANY_THROW (amp.loadModelFromJson (document, "Rejected"));

        EXPECT_EQ (amp.getModelInputKind(), BrindleAmp::ModelInputKind::Unconditioned);
        EXPECT_EQ (amp.getModelName(), "Current");
        EXPECT_EQ (amp.getStateDelay(), delay);
        EXPECT_EQ (amp.getCorrectionFilter().b0, filter.b0);
        EXPECT_EQ (amp.getCorrectionFilter().a1, filter.a1);
        // The samples must match exactly, which covers the weights that no getter reports.
        EXPECT_EQ (freshOutput (amp), before);
    }
}

// A size without a built network is told apart from a malformed file by the exception type. Its
// text is that of a plain std::exception, so a message built from it names no weight.
TEST (BrindleAmpReader, UnsupportedSizesThrowWithoutAMessageOfTheirOwn)
{
    BrindleAmp amp;
    auto document = makeModel (2, 1);
    document["model_data"]["hidden_size"] = 24;
    try
    {
        amp.loadModelFromJson (document);
        FAIL();
    }
    catch (const ferrox::neural::ModelLoadError&)
    {
        FAIL() << "a shape error";
    }
    catch (const std::exception& e)
    {
        EXPECT_STREQ (e.what(), std::exception().what());
    }
}

//==============================================================================
/**
    The network of a loaded file against a double-precision run of the LSTM
    equations on the same weights (random per row, so a gate block read in the
    wrong order gives another output), plus the input: at 44.1 kHz the state
    delay is one step and the shelf is the identity, so only the DC blocker
    follows, which the reference applies with the same warm-up.
*/
struct BrindleAmpNetworkTest : ::testing::TestWithParam<bool>
{
    // The parameter is true for the AVX build. Skipping here keeps the test body from running
    // instructions that the processor lacks.
    void SetUp() override
    {
        if (GetParam() && ! ferrox::neural::CpuFeatures::ofThisProcessor().choosesAvxBuild())
            GTEST_SKIP() << "no AVX and FMA3 on this processor";
    }

    // The build is chosen before the model is loaded and prepared, so the warm-up runs on it too.
    // The rate equals the model's, which gives a state delay of exactly one step.
    std::vector<float> playOnBuild (const nlohmann::json& document, const std::vector<float>& x)
    {
        BrindleAmp amp;
        amp.useSimdBuild (GetParam());
        amp.loadModelFromJson (document);
        amp.prepare (44100.0, (int) x.size());
        return processSignal (amp, x);
    }
};

TEST_P (BrindleAmpNetworkTest, MatchesTheReferenceWithTheInputAdded)
{
    for (const int numInputs : { 1, 2 })
    {
        SCOPED_TRACE (numInputs);
        const auto net = ReferenceLstm::random (numInputs, 40, 77 + (unsigned) numInputs);
        const auto x = noise (400, 9);

        // Gain 0 dB feeds a one-input network 12 dB down; a two-input one gets Condition 0.5.
        const auto inputGain = numInputs == 1 ? juce::Decibels::decibelsToGain (-12.0f) : 1.0f;
        // The reference input starts with the silence that prepare plays. An LSTM with biases
        // moves away from its zero state even on silent input, so leaving this out would give
        // another output.
        std::vector<float> x0 ((size_t) warmUpSamples, 0.0f), x1;
        for (auto v : x)
            x0.push_back (v * inputGain);
        // The condition is held at 0.5 during the silent part as well, because it shapes the state
        // that the network settles into.
        if (numInputs == 2)
            x1.assign (x0.size(), 0.5f);

        const auto networkOut = net.run (x0, x1, 1.0);
        // The input added here is the one after the gain, the same signal that the network was
        // fed.
        juce::AudioBuffer<float> expected (2, (int) x0.size());
        for (size_t n = 0; n < x0.size(); ++n)
            for (int ch = 0; ch < 2; ++ch)
                expected.setSample (ch, (int) n, (float) (networkOut[n] + x0[n]));

        // The DC blocker has memory, so it has to see the warm-up output before the part that is
        // compared.
        DCBlocker dcBlocker;
        dcBlocker.prepare (44100.0, 512);
        for (int start = 0; start < warmUpSamples; start += 512)
        {
            // This buffer refers to a section of the expected samples without copying them, so
            // filtering it changes them in place.
            juce::AudioBuffer<float> pass (expected.getArrayOfWritePointers(), 2, start, 512);
            dcBlocker.processAudio (pass);
        }
        juce::AudioBuffer<float> tail (expected.getArrayOfWritePointers(), 2, warmUpSamples, (int) x.size());
        dcBlocker.processAudio (tail);

        const auto played = playOnBuild (net.toDocument(), x);
        for (size_t n = 0; n < x.size(); ++n)
            ASSERT_NEAR (played[n], tail.getSample (0, (int) n), 2.0e-4f) << "sample " << n;
    }
}

// The generator runs each test once per build and ends its name in SSE or AVX, which tells the two
// apart in a test report.
INSTANTIATE_TEST_SUITE_P (Builds, BrindleAmpNetworkTest, ::testing::Values (false, true),
                          [] (const auto& info) { return info.param ? "AVX" : "SSE"; });

TEST (BrindleAmpNetwork, SseAndAvxBuildsPlayTheSame)
{
    if (! ferrox::neural::CpuFeatures::ofThisProcessor().choosesAvxBuild())
        GTEST_SKIP() << "no AVX and FMA3 on this processor";

    const auto x = noise (512, 4);
    std::vector<std::vector<float>> outputs;
    for (const bool avx : { false, true })
    {
        BrindleAmp amp;
        amp.useSimdBuild (avx);
        amp.prepare (96000.0, 512); // a fractional state delay
        outputs.push_back (processSignal (amp, x));
    }
    // The comparison is exact, so a difference in the last bit between the two builds fails.
    // Results that depend on fused or reordered arithmetic would show up here.
    EXPECT_EQ (outputs[0], outputs[1]);
}

//==============================================================================
TEST (BrindleAmpCorrectionFilter, MatchesTheAnalogShelfItDiscretises)
{
    for (const double fs : { 96000.0, 192000.0 })
    {
        SCOPED_TRACE (fs);
        ferrox::drive::BrindleCorrectionFilter filter;
        const auto G = 0.25f;
        // The shelf is designed with a gain other than 1, since a unity shelf could not tell a
        // right design from a wrong one.
        filter.design (fs, G);

        // With G = 0.25, A is 0.5 and B is 0.707. The analog response below is 1 at 0 Hz, A at the
        // corner wc and A * A = G at the top.
        const double A = std::sqrt ((double) G), B = std::sqrt (A), wc = 50893.8;
        // K scales the bilinear transform so that the corner stays in place: at wc the warped
        // frequency is again wc. The 8100 Hz probe lies on it and should measure 0.5 at both
        // rates.
        const auto K = wc / std::tan (wc / (2.0 * fs));
        const auto analog = [&] (double hz)
        {
            const std::complex<double> s (0.0, K * std::tan (juce::MathConstants<double>::pi * hz / fs)); // pre-warped frequency
            const auto x = s / wc;
            return std::abs ((A * A * x * x + A * B * std::sqrt (2.0) * x + A) / (x * x + B * std::sqrt (2.0) * x + A));
        };

        for (const double hz : { 100.0, 2000.0, 8100.0, 12000.0, 20000.0 })
        {
            // The filter runs over successive blocks of 512 samples and keeps its state between
            // them; the allowed error is 1 percent of the analog gain.
            const auto gain = steadySineGain (hz, fs, 512, [&filter] (juce::AudioBuffer<float>& b) { filter.process (0, b.getWritePointer (0), b.getNumSamples()); });
            EXPECT_NEAR (gain, analog (hz), 0.01 * analog (hz)) << hz << " Hz";
        }
    }
}

/**
    The model keeps its treble at every rate (see the state-delay tests), so
    the correction is exactly the identity at every host and model rate, and
    the toggle changes nothing.
*/
TEST (BrindleAmpCorrectionFilter, IsTheIdentityAtEveryRate)
{
    for (const double fs : { 32000.0, 44100.0, 48000.0, 96000.0, 192000.0, 768000.0 })
    {
        SCOPED_TRACE (fs);
        ferrox::drive::BrindleCorrectionFilter filter;
        filter.design (fs, ferrox::drive::BrindleCorrectionFilter::shelfGain (fs, 44100.0));
        EXPECT_EQ (filter.b0, 1.0f);
        // Equal numerator and denominator coefficients cancel, so the response is 1 at every
        // frequency whatever their values are.
        EXPECT_EQ (filter.b1, filter.a1);
        EXPECT_EQ (filter.b2, filter.a2);
    }

    constexpr double fs = 96000.0;
    // 9600 samples at 96 kHz hold 0.1 s, which is exactly 1600 cycles of 16 kHz. Playing the
    // buffer twice therefore continues the tone without a phase jump.
    juce::AudioBuffer<float> tone (2, 9600);
    fillSine (tone, 16000.0, fs, 0);
    tone.applyGain (0.05f);
    std::vector<juce::AudioBuffer<float>> outputs;
    for (const bool on : { true, false })
    {
        BrindleAmp amp;
        setParameter (amp, "sample_rate_corr_filter", on ? 1.0f : 0.0f);
        amp.prepare (fs, 9600);
        auto buffer = tone;
        amp.processAudio (buffer);
        // The second pass is the one compared; the first lets the processor run in.
        buffer = tone;
        amp.processAudio (buffer);
        outputs.push_back (buffer);
    }
    for (int n = 0; n < 9600; ++n)
        ASSERT_EQ (outputs[0].getSample (0, n), outputs[1].getSample (0, n)) << "sample " << n;
}

/**
    The built-in model (trained at 44.1 kHz, its input added to its output)
    keeps its treble at every processing rate: its network's output must keep
    its timing against the input it is added to, however far back the state
    delay feeds the recurrence.
*/
TEST (BrindleAmpStateDelay, TheModelKeepsItsTrebleAtEveryRate)
{
    // Measures at 10 kHz, where a time offset between the network's output and the input added to
    // it costs the most level. The factor 0.03 is the same at every rate, so it does not affect
    // the comparison.
    const auto trebleGainAt = [] (double fs)
    {
        BrindleAmp amp;
        amp.prepare (fs, 512);
        return steadySineGain (10000.0, fs, 512, [&amp] (juce::AudioBuffer<float>& b) { b.applyGain (0.03f); amp.processAudio (b); });
    };
    // The model's own rate serves as the yardstick, and each other rate may differ from it by 3 dB
    // at most.
    const auto atModelRate = juce::Decibels::gainToDecibels (trebleGainAt (44100.0));
    for (const auto fs : { 48000.0, 88200.0, 96000.0, 192000.0, 768000.0 })
        EXPECT_NEAR (juce::Decibels::gainToDecibels (trebleGainAt (fs)), atModelRate, 3.0) << fs;
}

TEST (BrindleAmpStateDelay, FollowsHostAndModelRates)
{
    struct Case
    {
        double hostRate, modelRate;
        float delay;
    };
    // The delay is the host rate over the model rate but never less than one step: 96000 / 44100
    // gives 2.177 samples, while 32000 / 44100 = 0.726 is raised to 1, as the recurrence cannot
    // look back less than one sample.
    const Case cases[] {
        { 32000.0, 44100.0, 1.0f },
        { 44100.0, 44100.0, 1.0f },
        { 48000.0, 44100.0, (float) (48000.0 / 44100.0) },
        { 96000.0, 44100.0, (float) (96000.0 / 44100.0) },
        { 48000.0, 48000.0, 1.0f },
        { 192000.0, 96000.0, 2.0f },
    };

    BrindleAmp amp;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hostRate);
        auto document = makeModel (2, 1);
        if (c.modelRate != 44100.0)
            document["model_data"]["sample_rate"] = c.modelRate;
        // One processor goes through all the cases, so the delay has to be worked out again at
        // each load and prepare rather than kept from the case before.
        amp.loadModelFromJson (document);
        amp.prepare (c.hostRate, 128);
        EXPECT_FLOAT_EQ (amp.getStateDelay(), c.delay);
        EXPECT_EQ (amp.getCorrectionFilter().b0, 1.0f);
    }
}

//==============================================================================
TEST (BrindleAmpGain, UnconditionedModelsAreDrivenTwelveDecibelsBelowTheGainKnob)
{
    // The drive is the knob minus 12 dB, so the top of these cases, +12 dB, passes the input at
    // unity and -18 dB gives -30 dB.
    for (const auto [gainDB, expectedDB] : { std::pair { 0.0f, -12.0f }, { -18.0f, -30.0f }, { 12.0f, 0.0f } })
    {
        SCOPED_TRACE (gainDB);
        BrindleAmp amp;
        // With the network's output constant, the sine that comes out is only the gained input, so
        // its level shows the input gain directly.
        amp.loadModelFromJson (makeSilentNetwork (1));
        setParameter (amp, "gain", gainDB);
        amp.prepare (44100.0, 512);
        const auto gain = steadySineGain (1000.0, 44100.0, 512, [&amp] (juce::AudioBuffer<float>& b) { amp.processAudio (b); });
        EXPECT_NEAR (juce::Decibels::gainToDecibels (gain), expectedDB, 0.05f);
    }
}

// The first comparison changes only the gain and expects identical samples. The second changes
// only the condition and expects a difference, which shows that parameters do reach the processor
// at all.
TEST (BrindleAmpGain, ConditionedModelsFollowConditionAndIgnoreGain)
{
    const auto x = noise (512, 2);
    const auto play = [&x] (float gainDB, float condition)
    {
        BrindleAmp amp; // plays "Blues Jr."
        setParameter (amp, "gain", gainDB);
        setParameter (amp, "condition", condition);
        amp.prepare (48000.0, 512);
        return processSignal (amp, x);
    };

    EXPECT_EQ (play (0.0f, 0.5f), play (-18.0f, 0.5f));
    EXPECT_NE (play (0.0f, 0.0f), play (0.0f, 1.0f));
}

TEST (BrindleAmpOutputLevel, SetByTheBuiltInModelAndKeptByStateAndPrepare)
{
    BrindleAmp amp;
    EXPECT_EQ (amp.getOutputLevel(), 1.0f);
    // The output level belongs to choosing a built-in model: the third one sets 0.5, the second
    // sets 1.
    amp.loadModel (2);
    EXPECT_EQ (amp.getModelName(), "Mesa Mini Rectifier (Modern)");
    EXPECT_EQ (amp.getOutputLevel(), 0.5f);

    // A restored project keeps the level in force, whatever model it plays.
    BrindleAmp reopened;
    // The state brings the model but not its level, so the new processor stays at its initial 1
    // although it now plays the third model.
    reopened.fromXML (amp.toXML().get(), ferrox::Version (1, 2, 0), false);
    EXPECT_EQ (reopened.getModelName(), "Mesa Mini Rectifier (Modern)");
    EXPECT_EQ (reopened.getOutputLevel(), 1.0f);
    amp.prepare (48000.0, 64);
    EXPECT_EQ (amp.getOutputLevel(), 0.5f);

    amp.loadModel (1);
    EXPECT_EQ (amp.getOutputLevel(), 1.0f);
    // An index outside the list is ignored, above or below it, so the name checked next is still
    // that of index 1.
    amp.loadModel (7); // no such model: nothing changes
    amp.loadModel (-1);
    EXPECT_EQ (amp.getModelName(), "TS9");
}

//==============================================================================
TEST (BrindleAmpState, TheModelTravelsInTheProjectAsCompactJson)
{
    BrindleAmp amp;
    amp.loadModelFromJson (makeModel (1, 21), "My Amp");
    const auto xml = amp.toXML();
    const auto text = xml->getStringAttribute ("custom_model");
    // Parsing the text and writing it out again without indentation must give the same characters,
    // which holds only when it was stored in the compact form.
    EXPECT_EQ (text, juce::String (nlohmann::json::parse (text.toStdString()).dump()));
    EXPECT_FALSE (text.contains ("\n"));
    EXPECT_EQ (nlohmann::json::parse (text.toStdString()), amp.getModelJson());

    BrindleAmp reopened;
    reopened.fromXML (xml.get(), ferrox::Version (1, 2, 0), false);
    EXPECT_EQ (reopened.getModelName(), "My Amp");
    EXPECT_EQ (reopened.getModelInputKind(), BrindleAmp::ModelInputKind::Unconditioned);
    // One prepare on each side takes the ramp of the input gain out of the way before the outputs
    // are compared exactly.
    freshOutput (reopened);
    freshOutput (amp);
    EXPECT_EQ (freshOutput (reopened), freshOutput (amp));

    // The restored element is not kept as a stale copy: the next save is the model in use.
    reopened.loadModel (1);
    // The name is read from the saved document itself, so this looks at what a project would
    // contain and not at what the processor reports.
    EXPECT_EQ (nlohmann::json::parse (reopened.toXML()->getStringAttribute ("custom_model").toStdString())[BrindleAmp::modelNameKey], "TS9");
}

TEST (BrindleAmpState, MissingOrRejectedStoredModelsPlayTheFirstBuiltIn)
{
    BrindleAmp amp;
    amp.loadModel (1);
    auto xml = amp.toXML();

    xml->removeAttribute ("custom_model");
    BrindleAmp withoutModel;
    // Starts from another model, so that ending up on the first built-in has to be the work of the
    // restore.
    withoutModel.loadModel (2);
    withoutModel.fromXML (xml.get(), ferrox::Version (1, 2, 0), false);
    EXPECT_EQ (withoutModel.getModelName(), "Blues Jr.");

    CapturingLogger log;
    auto bad = makeModel (2, 1);
    // 159 of the 160 bias values are left, a shape that the reader rejects by naming the weight;
    // the log is expected to carry that name.
    bad["state_dict"]["rec.bias_ih_l0"].erase (0);
    xml->setAttribute ("custom_model", juce::String (bad.dump()));
    // A value other than the default is saved next to the broken model, to show that rejecting the
    // model does not stop the parameters from being restored.
    setParameter (amp, "condition", 0.2f);
    auto withParameters = amp.toXML();
    withParameters->setAttribute ("custom_model", juce::String (bad.dump()));

    BrindleAmp rejected;
    rejected.loadModel (1);
    rejected.fromXML (withParameters.get(), ferrox::Version (1, 2, 0), false);
    EXPECT_EQ (rejected.getModelName(), "Blues Jr.");
    EXPECT_NEAR (rejected.getVTS().getRawParameterValue ("condition")->load(), 0.2f, 1.0e-6f); // parameters still restored
    // The rejection is logged once for the restore and does not throw out of it.
    EXPECT_EQ (log.count ("Brindle: the stored model could not be loaded"), 1);
    EXPECT_TRUE (log.lines.joinIntoString ("\n").contains ("rec.bias_ih_l0"));
}

// States older than 1.1.4 come back with the filter off even if it was saved on. From 1.1.4 on the
// saved value counts, on or off.
TEST (BrindleAmpState, CorrectionFilterVersionGate)
{
    struct Case
    {
        const char* version;
        bool saved, restored;
    };
    const Case cases[] {
        { "1.1.3", true, false },
        { "1.0.9", true, false },
        { "1.1.4", true, true },
        { "1.1.4", false, false },
        { "1.2.0", true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.version) + (c.saved ? " on" : " off"));
        BrindleAmp amp;
        setParameter (amp, "sample_rate_corr_filter", c.saved ? 1.0f : 0.0f);
        const auto xml = stateWithVersion (amp, c.version);

        BrindleAmp reopened;
        // The version is read back from the edited state, so the reading of the attribute is
        // tested together with the gate.
        reopened.fromXML (xml.get(), ferrox::readStateVersion (*xml), false);
        EXPECT_EQ (reopened.getVTS().getRawParameterValue ("sample_rate_corr_filter")->load() > 0.5f, c.restored);
    }
}

//==============================================================================
TEST (BrindleAmpLock, ABlockDuringALoadPassesThroughUnchanged)
{
    BrindleAmp amp;
    amp.prepare (48000.0, 256);

    juce::AudioBuffer<float> buffer (2, 256);
    fillSine (buffer, 440.0, 48000.0, 0);
    const auto input = buffer;

    // The two flags form a handshake: held reports that the other thread has the lock, release
    // tells it to let go.
    std::atomic<bool> held { false }, release { false };
    // This thread stands in for a model load by holding the lock that a load takes, for as long as
    // the test wants.
    std::thread loader ([&]
                        {
                            const juce::SpinLock::ScopedLockType lock (amp.getModelLock());
                            held = true;
                            while (! release)
                                std::this_thread::yield();
                        });
    // Without this wait the block could be processed before the lock is taken, and it would then
    // be changed as usual.
    while (! held)
        std::this_thread::yield();

    // This call has to return while the lock is still held, because the release comes only after
    // it. A processor that waited for the lock would hang the test here.
    amp.processAudio (buffer);
    release = true;
    loader.join();

    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < 256; ++n)
            ASSERT_EQ (buffer.getSample (ch, n), input.getSample (ch, n));

    // The buffer still holds the input, so running it again with the lock free shows that the
    // unchanged block was due to the lock and not to an idle processor.
    amp.processAudio (buffer);
    EXPECT_NE (buffer.getSample (0, 100), input.getSample (0, 100));
}

// A warm-up that advanced by the announced block size would never finish at 0, so the first thing
// shown is that prepare returns. The block of 64 that follows is longer than announced and must
// still give finite samples.
TEST (BrindleAmpWarmUp, EndsForABlockSizeOfZero)
{
    BrindleAmp amp;
    amp.prepare (48000.0, 0);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    amp.processAudio (buffer);
    EXPECT_TRUE (std::isfinite (buffer.getSample (0, 63)));
}
