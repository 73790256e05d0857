/*
 * Holds six filters with an audio input and a control input to the same rules. frameRows lists
 * what each filter shows to the outside, and the frame tests loop over it: they build a
 * ProcessorBench by store name, feed audio to input 0 and control to input 1, and read the outputs
 * port by port. Level outputs get their own expectations, because they carry the control and not
 * filtered sound. Further tests use small tables of their own for the power-of-two function, the
 * modulation depth and the nonlinear solvers. Where settings matter, the bench is prepared after
 * they are made.
 */
#include "TwoInputFilterTestSupport.h"

#include <thrum/processors/tone/LotarFilter.h>
#include <thrum/processors/tone/TwoInputFilter.h>

#include <gtest/gtest.h>

#include <limits>

using namespace ferrox::test;

namespace
{
// The default is in the parameter's own units, so a cutoff of 1000.0f is meant as a frequency and
// not as a normalised value.
struct ParameterRow
{
    const char* id;
    const char* name;
    float defaultValue;
};

// What one filter has to look like from outside. outputTypes and outputNames run in parallel, one
// entry for each output port, and the two StringArrays hold the IDs of parameters tied to the
// control input's cable.
struct FrameRow
{
    const char* storeName;
    PortType controlType;
    std::vector<PortType> outputTypes;
    std::vector<const char*> outputNames;
    // The order matters twice: the identity test compares by position, and the torture test picks
    // each parameter's end from its index.
    std::vector<ParameterRow> parameters; // after "on_off"
    juce::StringArray actOnlyWithControlCable;
    juce::StringArray replacedByControlCable;
    juce::uint32 backgroundColour;
    juce::uint32 powerColour;
    const char* description;
};

// The table is built on the first call and then kept, so references into it stay valid for the
// whole run.
const std::vector<FrameRow>& frameRows()
{
    static const std::vector<FrameRow> rows {
        { "Poly-M",
          PortType::Modulation,
          { PortType::Audio, PortType::Audio, PortType::Audio },
          { "Highpass Output", "Bandpass Output", "Lowpass Output" },
          { { "freq", "Cutoff", 1000.0f }, { "k1", "Resonance", 0.5f }, { "k2", "Damping", 0.0f }, { "mod_depth", "Mod.Depth", 0.5f } },
          { "mod_depth" },
          {},
          0xff1b82e7,
          0xfff5f5f5,
          "Emulation of a filter circuit borrowing from both the Oberheim SEM VCF and Polivoks VCF." },
        { "Blue-PG",
          PortType::Level,
          { PortType::Audio, PortType::Level },
          { "Audio Output", "Level Output" },
          { { "res", "Resonance", 0.5f }, { "gate", "Gate", 0.0f }, { "speed", "Speed", 5.0f }, { "depth", "Depth", 0.5f } },
          {},
          { "speed" },
          juce::Colours::navy.brighter (0.1f).withRotatedHue (-0.1f).getARGB(),
          0xffcf9d1e,
          "Emulation of a well-known \"Lowpass Gate\" circuit." },
        { "Lotar Filter",
          PortType::Modulation,
          { PortType::Audio, PortType::Audio, PortType::Audio },
          { "LPF2 Output", "LPF3 Output", "LPF4 Output" },
          { { "freq", "Cutoff", 1000.0f }, { "res", "Resonance", 0.5f }, { "mode", "Age", 0.0f }, { "mod_depth", "Mod.Depth", 0.5f } },
          {},
          {},
          0xffdc143c,
          0xfff5f5f5,
          "An emulation of a hybrid filter circuit combining OTA and transistor ladder architectures." },
        { "Vogue Ladder",
          PortType::Modulation,
          { PortType::Audio, PortType::Audio, PortType::Audio },
          { "LPF2 Output", "LPF3 Output", "LPF4 Output" },
          { { "freq", "Cutoff", 1000.0f }, { "k_val", "Resonance", 0.5f }, { "drive", "Drive", 0.0f }, { "mod_depth", "Mod.Depth", 0.5f } },
          {},
          {},
          0xffdedec7,
          0xfff20000,
          "Our take on a Moog-style ladder filter." },
        { "RAM Filter",
          PortType::Modulation,
          { PortType::Audio, PortType::Audio },
          { "Multi-Mode Output", "LPF4 Output" },
          { { "freq", "Cutoff", 1000.0f }, { "res", "Resonance", 0.5f }, { "damp", "Damping", 0.0f }, { "mod_depth", "Mod.Depth", 0.5f }, { "mode", "Mode", 0.0f } },
          {},
          {},
          0xffcc0000,
          0xff40e0d0,
          "Emulation of a custom-designed filter circuit." },
        { "SV-SVF",
          PortType::Modulation,
          { PortType::Audio, PortType::Audio, PortType::Audio },
          { "2nd-Order LPF Output", "3rd-Order Output", "4th-Order Output" },
          { { "freq", "Cutoff", 1000.0f }, { "res", "Resonance", 0.5f }, { "drive", "Drive", 0.0f }, { "mod_depth", "Mod.Depth", 0.5f }, { "bass_boost", "Bass Boost", 1.0f } },
          { "mod_depth" },
          {},
          0xffe9e9e9,
          0xffcc2a90,
          "Emulation of a filter circuit based on a classic filter design from Silicon Valley." },
    };
    return rows;
}

// True for an output that passes the control on. The index is not checked, so port has to be below
// the row's number of outputs.
bool isLevelOutput (const FrameRow& row, int port)
{
    return row.outputTypes[(size_t) port] == PortType::Level;
}

/** Runs one block of audio and control through a bench. */
void runBlock (ProcessorBench& bench, const juce::AudioBuffer<float>& audio, const juce::AudioBuffer<float>& control)
{
    // The list follows the port order: audio for input 0, control for input 1.
    bench.process ({ audio, control });
}
} // namespace

TEST (TwoInputFilterFrame, PortsParametersAndIdentity)
{
    for (const auto& row : frameRows())
    {
        SCOPED_TRACE (row.storeName);
        ProcessorBench bench (row.storeName);
        auto& proc = bench.processor();

        EXPECT_EQ (proc.getName(), row.storeName);
        EXPECT_EQ (proc.getCategory(), ProcessorCategory::Tone);
        EXPECT_EQ (proc.getUIOptions().authors, juce::StringArray { "Ferrox Audio" });
        EXPECT_EQ (proc.getUIOptions().description, row.description);
        EXPECT_EQ (proc.getUIOptions().backgroundColour.getARGB(), row.backgroundColour);
        EXPECT_EQ (proc.getUIOptions().powerColour.getARGB(), row.powerColour);

        // The counts of inputs and outputs are asserted before the ports are looked up, so a wrong
        // count ends the test before outputTypes is indexed past its end.
        ASSERT_EQ (proc.getNumInputs(), 2);
        EXPECT_EQ (proc.getInputPortType (0), PortType::Audio);
        EXPECT_EQ (proc.getInputPortType (1), row.controlType);
        EXPECT_EQ (proc.getPortName (0, true), "Audio Input");
        EXPECT_EQ (proc.getPortName (1, true), row.controlType == PortType::Level ? "Level Input" : "Modulation Input");

        ASSERT_EQ (proc.getNumOutputs(), (int) row.outputTypes.size());
        for (int port = 0; port < proc.getNumOutputs(); ++port)
        {
            EXPECT_EQ (proc.getOutputPortType (port), row.outputTypes[(size_t) port]) << port;
            EXPECT_EQ (proc.getPortName (port, false), row.outputNames[(size_t) port]) << port;
        }

        // A port without ties may be absent from the map. It is then treated as an empty list, so
        // a row does not have to tell the two cases apart.
        const auto tiedTo = [] (const std::unordered_map<int, juce::StringArray>& ties, int port) {
            const auto found = ties.find (port);
            return found == ties.end() ? juce::StringArray {} : found->second;
        };
        EXPECT_EQ (tiedTo (proc.getParametersEnabledWhenConnected(), 1), row.actOnlyWithControlCable);
        EXPECT_EQ (tiedTo (proc.getParametersDisabledWhenConnected(), 1), row.replacedByControlCable);
        EXPECT_TRUE (tiedTo (proc.getParametersEnabledWhenConnected(), 0).isEmpty());
        EXPECT_TRUE (tiedTo (proc.getParametersDisabledWhenConnected(), 0).isEmpty());

        // Only ranged parameters can convert between normalised and real values, so other kinds
        // are dropped before counting. The expected size is one larger than the row's list because
        // on_off comes first.
        std::vector<juce::RangedAudioParameter*> params;
        for (auto* param : proc.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
                params.push_back (ranged);
        ASSERT_EQ (params.size(), row.parameters.size() + 1);
        EXPECT_EQ (params[0]->paramID, "on_off");
        EXPECT_EQ (params[0]->getValue(), 1.0f);
        for (size_t i = 0; i < row.parameters.size(); ++i)
        {
            const auto& expected = row.parameters[i];
            auto* param = params[i + 1];
            EXPECT_EQ (param->paramID, expected.id);
            EXPECT_EQ (param->getName (100), expected.name) << expected.id;
            // The tolerance has a relative and an absolute part. A cutoff of 1000 may be off by
            // about 0.001, and a default of 0 still gets 1.0e-6.
            EXPECT_NEAR (param->convertFrom0to1 (param->getDefaultValue()), expected.defaultValue, 1.0e-6f * expected.defaultValue + 1.0e-6f) << expected.id;
        }
    }
}

TEST (TwoInputFilterFrame, ChannelCountsFollowTheAudioInput)
{
    for (const auto& row : frameRows())
    {
        for (const auto numChannels : { 1, 2 })
        {
            SCOPED_TRACE (testing::Message() << row.storeName << ", " << numChannels << " channels");
            ProcessorBench bench (row.storeName, 48000.0, 256);
            // The control is mono in both cases, so a stereo result shows that the channel count
            // is taken from the audio input. A level output has one channel either way.
            runBlock (bench, noiseSignal (numChannels, 256, 0.5f), noiseSignal (1, 256, 1.0f, 7));
            for (int port = 0; port < bench.getNumOutputs(); ++port)
            {
                const auto& output = bench.getOutput (port);
                EXPECT_EQ (output.getNumChannels(), isLevelOutput (row, port) ? 1 : numChannels) << "output " << port;
                EXPECT_EQ (output.getNumSamples(), 256) << "output " << port;
            }
        }
    }
}

/** Without an audio cable every output is one silent channel, whatever the control brings; a level still passes. */
TEST (TwoInputFilterFrame, NoAudioCableSilencesTheOutputs)
{
    for (const auto& row : frameRows())
    {
        SCOPED_TRACE (row.storeName);
        ProcessorBench bench (row.storeName, 48000.0, 128);
        const auto control = noiseSignal (2, 128, 1.0f, 3);
        runBlock (bench, noiseSignal (2, 128, 0.5f), control); // a block with audio first
        bench.setInputConnected (0, false);
        // The filters hold state from the block before, so the silence expected here cannot come
        // just from filters that have never run.
        runBlock (bench, noiseSignal (2, 128, 0.5f), control);

        for (int port = 0; port < bench.getNumOutputs(); ++port)
        {
            const auto& output = bench.getOutput (port);
            ASSERT_EQ (output.getNumChannels(), 1) << "output " << port;
            ASSERT_EQ (output.getNumSamples(), 128) << "output " << port;
            for (int n = 0; n < 128; ++n)
            {
                // A level output is the mean of the two control channels: samples of 0.4 and -0.2
                // give 0.1. The comparison below is exact, so the mix has to be computed in the
                // same way.
                const auto expected = isLevelOutput (row, port) ? 0.5f * (control.getSample (0, n) + control.getSample (1, n)) : 0.0f;
                ASSERT_EQ (output.getSample (0, n), expected) << "output " << port << ", sample " << n;
            }
        }
    }
}

/** Bypassed, every audio output carries the audio input, never the control, with and without each cable. */
TEST (TwoInputFilterFrame, BypassPassesTheAudioInputToEveryOutput)
{
    for (const auto& row : frameRows())
    {
        for (const auto audioCable : { true, false })
        {
            for (const auto controlCable : { true, false })
            {
                if (! audioCable && ! controlCable)
                    continue; // the graph runs no processor without a cable in
                SCOPED_TRACE (testing::Message() << row.storeName << (audioCable ? ", audio" : "") << (controlCable ? ", control" : ""));
                ProcessorBench bench (row.storeName, 44100.0, 200);
                bench.setInputConnected (0, audioCable);
                bench.setInputConnected (1, controlCable);
                // Bypass is switched on after the cables are set and before the only block, so no
                // processed audio comes first.
                bench.setBypassed (true);

                const auto audio = noiseSignal (2, 200, 0.5f);
                const auto control = noiseSignal (2, 200, 1.0f, 11);
                runBlock (bench, audio, control);

                for (int port = 0; port < bench.getNumOutputs(); ++port)
                {
                    const auto& output = bench.getOutput (port);
                    if (isLevelOutput (row, port))
                    {
                        ASSERT_EQ (output.getNumChannels(), 1);
                        // Bypass does not stop a level output: it still gives the mean of the
                        // control channels, or zeros when the control cable is off.
                        for (int n = 0; n < 200; ++n)
                            ASSERT_EQ (output.getSample (0, n), controlCable ? 0.5f * (control.getSample (0, n) + control.getSample (1, n)) : 0.0f) << n;
                    }
                    else if (audioCable)
                    {
                        // The limit is 0, so the outputs must be bit-for-bit copies of the input,
                        // with no gain or fade applied.
                        EXPECT_EQ (maxDifference (output, audio), 0.0f) << "output " << port;
                    }
                    else
                    {
                        // Without an audio cable the expected result is a single silent channel,
                        // although the audio buffer handed to the bench has two.
                        EXPECT_EQ (maxDifference (output, constantSignal (1, 200, 0.0f)), 0.0f) << "output " << port;
                    }
                }
            }
        }
    }
}

/** A block longer than the prepared size runs in prepared-size pieces: the same as the graph splitting it. */
TEST (TwoInputFilterFrame, ABlockLongerThanPreparedRunsInPieces)
{
    for (const auto& row : frameRows())
    {
        SCOPED_TRACE (row.storeName);
        const auto audio = noiseSignal (2, 1024, 0.8f);
        const auto control = noiseSignal (1, 1024, 1.0f, 5);

        // The reference: a bench of 64-sample blocks takes the 1024 samples in 16 pieces.
        ProcessorBench split (row.storeName, 48000.0, 64);
        const auto expected = split.run ({ audio, control });

        // The graph holds 1024-sample blocks, the filter only 64.
        ProcessorBench whole (row.storeName, 48000.0, 1024);
        // Prepares the filter again, now for 64 samples, while the graph keeps its 1024. The order
        // matters: the bench has already prepared the filter for its own block size, and without
        // this second call the filter would never see a block longer than it was prepared for.
        whole.processor().prepareProcessing (48000.0, 64);
        whole.process ({ audio, control });

        // A small difference is allowed, so the pieces need not be identical to the last bit.
        for (int port = 0; port < whole.getNumOutputs(); ++port)
            EXPECT_LE (maxDifference (whole.getOutput (port), expected[(size_t) port]), 1.0e-6f) << "output " << port;
    }
}

/** The fast 2^m against std::exp2: within the polynomial's accuracy, exact at whole m and at the clamp points. */
TEST (TwoInputFilterFrame, FastPowerOfTwo)
{
    // One implementation with the relative error it may have. Both functions fit the same plain
    // function pointer, so they go through identical checks.
    struct Form
    {
        const char* name;
        float (*exp2) (float);
        double relativeTolerance;
    };
    for (const auto& form : { Form { "third order", &TwoInputFilter::fastExp2, 6.5e-4 },
                              Form { "fourth order", &Lotar_Filter::fastExp2, 5.0e-6 } })
    {
        SCOPED_TRACE (form.name);
        // The ratio to std::exp2 measures the relative error, so one limit fits the whole span
        // from 2^-40 to 2^40. An absolute limit would be too loose at one end or too strict at the
        // other.
        for (auto m = -40.0; m <= 40.0; m += 0.01)
            ASSERT_NEAR (form.exp2 ((float) m) / std::exp2 ((float) m), 1.0, form.relativeTolerance) << "m = " << m;

        // At whole m the result is a power of two, which a float holds exactly, so equality is
        // demanded instead of a tolerance.
        for (int m = -125; m <= 127; ++m)
            ASSERT_EQ (form.exp2 ((float) m), std::exp2 ((float) m)) << "m = " << m;

        // At -126 and below the result is cut to 0, but just above, at -125.9, it still has to
        // follow 2^m. NaN also gives 0, so a NaN input does not come out as NaN. At the upper end
        // the result stops at 2^127, the largest power of two a float can hold, and an input of
        // 127.5 already gives that ceiling.
        EXPECT_EQ (form.exp2 (-126.0f), 0.0f);
        EXPECT_GT (form.exp2 (-125.9f), 0.0f);
        EXPECT_NEAR (form.exp2 (-125.9f) / std::exp2 (-125.9f), 1.0, 1.0e-3);
        EXPECT_EQ (form.exp2 (-1.0e9f), 0.0f);
        EXPECT_EQ (form.exp2 (-std::numeric_limits<float>::infinity()), 0.0f);
        EXPECT_EQ (form.exp2 (std::numeric_limits<float>::quiet_NaN()), 0.0f);

        // Saturates rather than overflowing into infinity or the sign bit.
        for (const auto m : { 127.0f, 127.5f, 128.0f, 200.0f, 1.0e9f, std::numeric_limits<float>::infinity() })
            EXPECT_EQ (form.exp2 (m), std::exp2 (127.0f)) << "m = " << m;
    }
}

/** A control of +1 at a depth mapping to n octaves sounds as the unmodulated filter at cutoff x 2^n. */
TEST (TwoInputFilterFrame, ControlMovesTheCutoffByOctaves)
{
    // depth and octaves belong together. A depth of 0.5 for 2 octaves means 4 octaves per unit in
    // Poly-M and SV-SVF; 0.25 for 2 octaves means 8 per unit in the other three filters.
    struct Case
    {
        const char* storeName;
        float depth;
        float octaves;
        float cutoff;
    };
    for (const auto& c : { Case { "Poly-M", 0.5f, 2.0f, 500.0f },
                           Case { "Poly-M", -0.25f, -1.0f, 4000.0f },
                           Case { "Lotar Filter", 0.25f, 2.0f, 250.0f },
                           Case { "Lotar Filter", -0.125f, -1.0f, 3000.0f },
                           Case { "Vogue Ladder", 0.25f, 2.0f, 250.0f },
                           Case { "Vogue Ladder", -0.125f, -1.0f, 3000.0f },
                           Case { "RAM Filter", 0.25f, 2.0f, 250.0f },
                           Case { "RAM Filter", -0.125f, -1.0f, 3000.0f },
                           Case { "SV-SVF", 0.5f, 2.0f, 500.0f },
                           Case { "SV-SVF", -0.25f, -1.0f, 4000.0f } })
    {
        SCOPED_TRACE (testing::Message() << c.storeName << " at depth " << c.depth);
        const auto audio = noiseSignal (2, 4800, 0.3f);
        // A constant +1 turns the modulation into a fixed shift, which a filter without modulation
        // can reproduce.
        const auto control = constantSignal (1, 4800, 1.0f);

        ProcessorBench modulated (c.storeName, 48000.0, 480);
        modulated.setParameter ("freq", c.cutoff);
        modulated.setParameter ("mod_depth", c.depth);
        modulated.prepare (48000.0, 480); // no ramp from the defaults
        const auto a = modulated.run ({ audio, control });

        ProcessorBench moved (c.storeName, 48000.0, 480);
        // The shift is put into the cutoff directly: 500 Hz up 2 octaves is 2000 Hz, and 3000 Hz
        // down 1 octave is 1500 Hz.
        moved.setParameter ("freq", c.cutoff * std::exp2 (c.octaves));
        moved.setParameter ("mod_depth", c.depth);
        // With the cable off, the control buffer passed to run below plays no part, and the set
        // cutoff alone decides the sound.
        moved.setInputConnected (1, false);
        moved.prepare (48000.0, 480);
        const auto b = moved.run ({ audio, control });

        // The limit is 0.2 % of the reference's peak on the same output, so a quiet output is held
        // to a smaller absolute error.
        for (int port = 0; port < (int) a.size(); ++port)
            EXPECT_LE (maxDifference (a[(size_t) port], b[(size_t) port]), 2.0e-3f * b[(size_t) port].getMagnitude (0, 4800)) << "output " << port;
    }
}

/** Full-scale noise and hostile control values at every rate and setting: finite, bounded outputs. */
TEST (TwoInputFilterFrame, TortureStaysFiniteAndBounded)
{
    const auto inf = std::numeric_limits<float>::infinity();
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    for (const auto& row : frameRows())
    {
        for (const auto sampleRate : { 44100.0, 96000.0, 192000.0 })
        {
            // Each parameter at an end of its range: the first and third of a
            // filter's parameters (the cutoff first) on one bit, the second
            // and fourth (the resonance first) on the other.
            for (const auto ends : { 0, 1, 2, 3 })
            {
                for (const auto controlValue : { -1.0e6f, -130.0f, 130.0f, 1.0e6f, inf, -inf, nan })
                {
                    SCOPED_TRACE (testing::Message() << row.storeName << " at " << sampleRate << " Hz, ends " << ends << ", control " << controlValue);
                    // 50 ms of signal: 2205 samples at 44.1 kHz and 9600 at 192 kHz.
                    const auto numSamples = (int) (sampleRate / 20.0);
                    ProcessorBench bench (row.storeName, sampleRate, 256);
                    for (size_t i = 0; i < row.parameters.size(); ++i)
                    {
                        auto* p = dynamic_cast<juce::RangedAudioParameter*> (bench.processor().getVTS().getParameter (row.parameters[i].id));
                        // ends is a two-bit mask and i % 2 chooses the bit. With ends = 2, entries
                        // 0, 2 and 4 go to their minimum and entries 1 and 3 to their maximum. The
                        // value is normalised, so 0 and 1 are the ends of any range.
                        p->setValueNotifyingHost ((float) ((ends >> (i % 2)) & 1));
                    }
                    bench.prepare (sampleRate, 256); // at the ends at once, not ramping there

                    // The control alternates between the hostile value and full-scale noise.
                    auto control = noiseSignal (1, numSamples, 1.0f, 13);
                    // Only the even samples are replaced. The odd ones keep ordinary noise, so the
                    // filter goes back and forth between extreme and normal control at every
                    // sample.
                    for (int n = 0; n < numSamples; n += 2)
                        control.setSample (0, n, controlValue);

                    // Only the audio is stereo; the hostile control is one channel.
                    const auto outputs = bench.run ({ noiseSignal (2, numSamples, 1.0f), control });
                    for (int port = 0; port < bench.getNumOutputs(); ++port)
                    {
                        if (isLevelOutput (row, port))
                            continue; // it repeats the control as it came
                        const auto& output = outputs[(size_t) port];
                        for (int ch = 0; ch < output.getNumChannels(); ++ch)
                            for (int n = 0; n < output.getNumSamples(); ++n)
                                ASSERT_TRUE (std::isfinite (output.getSample (ch, n)) && std::abs (output.getSample (ch, n)) < 20.0f)
                                    << "output " << port << ", channel " << ch << ", sample " << n << ": " << output.getSample (ch, n);
                    }
                }
            }
        }
    }
}

/**
    The nonlinear solvers at every rate, cutoff and resonance end, at full
    drive, on full-scale noise and full-scale squares: finite, bounded and
    not growing. (RAM Filter's three Newton steps do not converge near its
    0.49 x rate limit on full-scale noise at 44.1 kHz: its outputs reach
    about 100 there, but stay at that level.)
*/
TEST (TwoInputFilterFrame, NonlinearSolversStayFiniteAndBounded)
{
    // The resonance goes by a different ID in Vogue Ladder, and RAM Filter has no drive, so the
    // IDs are part of the table.
    struct Filter
    {
        const char* storeName;
        const char* resonanceID;
        const char* driveID; // nullptr: no drive
    };
    for (const auto& filter : { Filter { "SV-SVF", "res", "drive" }, Filter { "Vogue Ladder", "k_val", "drive" }, Filter { "RAM Filter", "res", nullptr } })
    {
        for (const auto sampleRate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        {
            for (const auto cutoff : { 20.0f, 1000.0f, 20000.0f })
            {
                for (const auto resonance : { 0.0f, 1.0f })
                {
                    for (const auto square : { false, true })
                    {
                        SCOPED_TRACE (testing::Message() << filter.storeName << " at " << sampleRate << " Hz, cutoff " << cutoff << ", resonance " << resonance << (square ? ", squares" : ", noise"));
                        ProcessorBench bench (filter.storeName, sampleRate, 512);
                        bench.setParameter ("freq", cutoff);
                        bench.setParameter (filter.resonanceID, resonance);
                        // The drive is given in its own units here, unlike the normalised ends in
                        // the torture test. Filters without one are skipped.
                        if (filter.driveID != nullptr)
                            bench.setParameter (filter.driveID, 24.0f);
                        // RAM Filter is the only one of the three with this parameter, so it is
                        // set by name.
                        if (juce::String (filter.storeName) == "RAM Filter")
                            bench.setParameter ("damp", 1.0f);
                        bench.setInputConnected (1, false);
                        bench.prepare (sampleRate, 512);

                        // 0.2 s of signal, 8820 samples at 44.1 kHz, enough to compare an earlier
                        // half with a later one.
                        const auto numSamples = (int) (sampleRate / 5.0);
                        auto audio = noiseSignal (2, numSamples, 1.0f);
                        // Each half period lasts sampleRate / 220 samples, cut to a whole number.
                        // At 44.1 kHz that is 200 samples, so the wave jumps between +1 and -1 at
                        // about 110 Hz.
                        if (square)
                            for (int ch = 0; ch < 2; ++ch)
                                for (int n = 0; n < numSamples; ++n)
                                    audio.setSample (ch, n, (n / (int) (sampleRate / 220.0)) % 2 == 0 ? 1.0f : -1.0f);

                        // The second buffer only fills the control's place in the list, since that
                        // cable is off.
                        const auto outputs = bench.run ({ audio, juce::AudioBuffer<float> (1, numSamples) });
                        for (int port = 0; port < bench.getNumOutputs(); ++port)
                        {
                            const auto& output = outputs[(size_t) port];
                            // The limit of 200 leaves room above the level of about 100 that RAM
                            // Filter is known to reach.
                            for (int ch = 0; ch < output.getNumChannels(); ++ch)
                                for (int n = 0; n < output.getNumSamples(); ++n)
                                    ASSERT_TRUE (std::isfinite (output.getSample (ch, n)) && std::abs (output.getSample (ch, n)) < 200.0f)
                                        << "output " << port << ", channel " << ch << ", sample " << n << ": " << output.getSample (ch, n);
                            const auto half = numSamples / 2;
                            // The peak of the second half may be at most 1.5 times that of the
                            // first, plus 1. With a first peak of 2 the limit is 4. The added 1
                            // keeps a nearly silent output from failing over tiny changes, while
                            // an output that keeps building up goes past the limit.
                            EXPECT_LE (output.getMagnitude (half, numSamples - half), 1.5f * output.getMagnitude (0, half) + 1.0f) << "output " << port;
                        }
                    }
                }
            }
        }
    }
}
