// The Vavezud processor: its parameters and netlist, the input and output
// stages, the cross-fade between the two gain stages, and a save and restore
// that keeps the sound.

#include <gtest/gtest.h>

#include <BinaryData.h>
#include <support/AllocationCounter.h>
#include <support/ProcessorBench.h>
#include <thrum/processors/drive/Vavezud.h>

namespace
{
using ferrox::test::setParameter;

// The channels are one radian apart in phase, so mixing them up changes the samples. Passing b *
// blockSize as startSample keeps the sine continuous from block to block.
juce::AudioBuffer<float> toneBlock (int channels, int numSamples, int startSample, float amplitude = 0.5f)
{
    juce::AudioBuffer<float> block (channels, numSamples);
    for (int ch = 0; ch < channels; ++ch)
        for (int n = 0; n < numSamples; ++n)
            block.setSample (ch, n, amplitude * std::sin (0.0571f * (float) (startSample + n) + (float) ch));
    return block;
}

TEST (Vavezud, IdentityParametersAndNetlist)
{
    Vavezud proc;
    EXPECT_EQ (proc.getName(), "Vavezud");
    EXPECT_EQ (proc.getCategory(), ProcessorCategory::Drive);
    const auto& ui = proc.getUIOptions();
    EXPECT_EQ (ui.backgroundColour.getARGB(), 0xffdaa520u);
    EXPECT_EQ (ui.powerColour.getARGB(), 0xff62dcf6u);
    EXPECT_EQ (ui.description, "Emulation of the Klon Vavezud overdrive pedal. Use the right-click menu to enable neural mode.");
    EXPECT_EQ (ui.infoLink, "https://ferroxaudio.org");

    struct Row
    {
        const char* id;
        const char* name;
        float defaultValue;
    };
    for (const auto& row : { Row { "gain", "Gain", 0.5f }, Row { "level", "Level", 0.5f }, Row { "mode", "Mode", 0.0f } })
    {
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (proc.getVTS().getParameter (row.id));
        ASSERT_NE (param, nullptr) << row.id;
        EXPECT_EQ (param->getName (32), row.name);
        // The parameter reports its default on the 0 to 1 scale, so it is converted back to the
        // parameter's own range before the comparison.
        EXPECT_FLOAT_EQ (param->convertFrom0to1 (param->getDefaultValue()), row.defaultValue) << row.id;
    }
    auto* mode = dynamic_cast<juce::AudioParameterChoice*> (proc.getVTS().getParameter ("mode"));
    ASSERT_NE (mode, nullptr);
    // The order matters as much as the names: the tests select Traditional with 0 and Neural with
    // 1.
    EXPECT_EQ (mode->choices, juce::StringArray ({ "Traditional", "Neural" }));

    const auto* netlist = proc.getNetlist();
    ASSERT_NE (netlist, nullptr);
    EXPECT_EQ (netlist->schematicSVG, BinaryData::centaur_schematic_svg);
    EXPECT_EQ (netlist->extraNote, "Most circuit quantities will only affect the audio signal when the processor is in \"Traditional\" mode.");
}

// Both stages are first-order high-passes, so each is checked by the magnitude of its digital
// response against the analogue formula at the warped frequency.
TEST (Vavezud, InputAndOutputStagesAreTheirHighPassNetworks)
{
    // Input: s R2 C1 / (1 + s (R1 + R2) C1); output at level v: s Ra C / (1 + s (Ra + Rb) C).
    const auto response = [] (float a1, float b0, float b1, double w) {
        const auto zInv = std::polar (1.0, -w);
        return std::abs (((double) b0 + (double) b1 * zInv) / (1.0 + (double) a1 * zInv));
    };
    const auto analogue = [] (double Rload, double Rtotal, double C, double warped) {
        const std::complex<double> s (0.0, warped);
        return std::abs (s * Rload * C / (1.0 + s * Rtotal * C));
    };

    constexpr double fs = 48000.0;
    InputStageProcessor input;
    input.prepare ((float) fs);
    OutputStageProcessor output;
    output.prepare ((float) fs, 512);
    // The corners lie at about 1.6 Hz for the input and 3.2 Hz for the output, so 5 Hz tests the
    // slope near them and 1 kHz the flat part.
    for (const auto freq : { 5.0, 40.0, 1000.0 })
    {
        const auto w = 2.0 * juce::MathConstants<double>::pi * freq / fs;
        const auto warped = 2.0 * fs * std::tan (w / 2.0);
        // 1.01e6 is R1 + R2, 10 kOhm and 1 MOhm, so well above the corner the gain settles at 1 /
        // 1.01, about 0.990.
        EXPECT_NEAR (response (input.filter.a1, input.filter.b0, input.filter.b1, w), analogue (1.0e6, 1.01e6, 100.0e-9, warped), 1.0e-3);
        for (const auto level : { 1.0f, 0.5f, 0.0f })
        {
            output.calcCoefficients (juce::jmax (level, OutputStageProcessor::minimumLevel));
            // Ra + Rb is 10561 Ohm at any level, so the level moves the gain and not the corner.
            // At 0.5 the split is 5001 to 5560 Ohm, a gain of about 0.474.
            const auto Ra = 10000.0 * juce::jmax (level, OutputStageProcessor::minimumLevel) + 1.0;
            const auto Rb = 10000.0 * (1.0 - juce::jmax (level, OutputStageProcessor::minimumLevel)) + 560.0;
            // Compared as a ratio, because at the lowest level the response is only about 1.0e-4
            // and an absolute tolerance of 1.0e-3 would accept nearly anything.
            EXPECT_NEAR (response (output.filter.a1, output.filter.b0, output.filter.b1, w) / analogue (Ra, Ra + Rb, 4.7e-6, warped), 1.0, 2.0e-3) << level;
        }
    }

    // A level of 0 is the floor: about 1.1 Ohm against 10.56 kOhm, not silence.
    Vavezud proc;
    // Set before prepare, so the smoother must start at the floored value and not ramp towards it.
    setParameter (proc, "level", 0.0f);
    proc.prepareProcessing (fs, 512);
    EXPECT_FLOAT_EQ (proc.getOutputStage().levelSmoother.getCurrentValue(), OutputStageProcessor::minimumLevel);
    EXPECT_GT (proc.getOutputStage().filter.b0, 0.0f);
}

TEST (Vavezud, MonoBlocksUseOnlyTheFirstChannelAndStereoChannelsAreIndependent)
{
    Vavezud mono, stereo;
    mono.prepareProcessing (48000.0, 256);
    stereo.prepareProcessing (48000.0, 256);
    for (int b = 0; b < 20; ++b)
    {
        auto one = toneBlock (1, 256, b * 256);
        // The second channel carries a different phase. If any filter state were shared between
        // the channels, the stereo processor's first channel would drift away from the mono one.
        auto two = toneBlock (2, 256, b * 256);
        two.copyFrom (0, 0, one, 0, 0, 256);
        mono.processAudio (one);
        stereo.processAudio (two);
        for (int n = 0; n < 256; ++n)
            ASSERT_EQ (one.getSample (0, n), two.getSample (0, n)) << "block " << b;
    }
}

/** The state of the traditional stage that its filters carry from block to block. */
std::vector<float> traditionalState (Vavezud& proc)
{
    // Holds the filter memories of the amp and summing stages and one value from the first
    // clipper, all of which move when the stage processes a signal. Equal vectors before and after
    // a block therefore show that the stage was not run.
    auto& gs = proc.getGainStage();
    std::vector<float> s;
    for (const auto& z : gs.ampStage.state)
        s.insert (s.end(), z.begin(), z.end());
    s.insert (s.end(), gs.summing.filter.state.begin(), gs.summing.filter.state.end());
    s.push_back (gs.clippers[0].C10.wdf.a);
    return s;
}

TEST (Vavezud, AModeChangeMixesOneBlockAndThenLeavesTheOldStageAlone)
{
    for (const auto toNeural : { true, false })
    {
        SCOPED_TRACE (toNeural ? "to Neural" : "to Traditional");
        Vavezud switching, staying;
        // Both processors get the same mode and history, so the one that stays is an exact
        // reference for what the old stage would have played.
        for (auto* proc : { &switching, &staying })
        {
            setParameter (*proc, "mode", toNeural ? 0.0f : 1.0f);
            proc->prepareProcessing (48000.0, 256);
        }
        EXPECT_EQ (switching.isUsingNeuralStage(), ! toNeural);
        for (int b = 0; b < 4; ++b)
        {
            auto x = toneBlock (2, 256, b * 256), y = toneBlock (2, 256, b * 256);
            switching.processAudio (x);
            staying.processAudio (y);
        }

        setParameter (switching, "mode", toNeural ? 1.0f : 0.0f);
        auto mixed = toneBlock (2, 256, 1024);
        auto old = toneBlock (2, 256, 1024);
        EXPECT_EQ (ferrox::test::countAllocations ([&] { switching.processAudio (mixed); }), 0);
        staying.processAudio (old);
        EXPECT_EQ (switching.isUsingNeuralStage(), toNeural);
        // The new stage's ramp starts at 0: the first sample is the old stage's alone, later ones are not.
        EXPECT_EQ (mixed.getSample (0, 0), old.getSample (0, 0));
        // By sample 255 the new stage has nearly full weight, so a mix that never took place would
        // show here as a difference of zero.
        EXPECT_GT (std::abs (mixed.getSample (0, 255) - old.getSample (0, 255)), 1.0e-4f);

        // From the next block the stage that was left is not called: its states stay as they are.
        const auto traditionalBefore = traditionalState (switching);
        // Both states are read after the mixed block, because the old stage still has to run in
        // it. Network 2 is the one in use at the default gain of 0.5.
        const auto neuralBefore = switching.getNeuralStage().getNetwork (2, 0).model.getLayer<0>().getOutputs()[0];
        auto next = toneBlock (2, 256, 1280);
        switching.processAudio (next);
        if (toNeural)
            EXPECT_EQ (traditionalState (switching), traditionalBefore);
        else
            EXPECT_EQ (switching.getNeuralStage().getNetwork (2, 0).model.getLayer<0>().getOutputs()[0], neuralBefore);
    }
}

/** Output level (RMS) and the share of it that is not the 1 kHz tone, for a 1 kHz sine of this amplitude. */
std::pair<double, double> levelAndDistortion (float mode, float gain, float amplitude)
{
    constexpr double fs = 48000.0, freq = 1000.0;
    // One period is 48 samples, so a block holds exactly ten. That lets the sine restart at n = 0
    // in each block without a jump, and lets the correlation below pick out the tone without
    // leakage from its harmonics.
    constexpr int blockSize = 480; // whole periods of the tone
    Vavezud proc;
    setParameter (proc, "mode", mode);
    setParameter (proc, "gain", gain);
    proc.prepareProcessing (fs, blockSize);

    double total = 0.0, fundamental = 0.0;
    juce::AudioBuffer<float> x (1, blockSize);
    for (int b = 0; b < 60; ++b)
    {
        for (int n = 0; n < blockSize; ++n)
            x.setSample (0, n, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * freq * n / fs));
        proc.processAudio (x);
        // Twenty blocks are 9600 samples, 0.2 s, four times the length of the gain ramp.
        if (b < 20)
            continue; // the gain ramp and the filters settle
        std::complex<double> c;
        for (int n = 0; n < blockSize; ++n)
        {
            // Correlating with a rotating phasor sums the tone coherently: amplitude A gives a
            // magnitude of A * blockSize / 2 whatever its phase, while harmonics cancel over whole
            // periods.
            c += (double) x.getSample (0, n) * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * freq * n / fs);
            total += juce::square ((double) x.getSample (0, n));
        }
        // Turns the correlation into the tone's energy in the block, the same measure as total.
        // For an amplitude of 0.5, the magnitude of c is 120, and 2 * 14400 / 480 = 60, which
        // equals 480 * 0.5 * 0.5 / 2.
        fundamental += 2.0 * std::norm (c) / (double) (blockSize * blockSize) * (double) blockSize;
    }
    // The 40 is the number of blocks measured, 60 less the 20 skipped, and must follow if either
    // changes. jmax guards the square root, since rounding can leave a pure tone's remainder
    // slightly below zero. The remainder counts DC and noise as well as harmonics.
    return { std::sqrt (total / (40.0 * blockSize)), std::sqrt (juce::jmax (0.0, total - fundamental) / total) };
}

TEST (Vavezud, MoreGainGivesMoreLevelAndMoreDistortionInBothModes)
{
    for (const auto mode : { 0.0f, 1.0f })
    {
        auto previous = levelAndDistortion (mode, 0.0f, 0.5f);
        EXPECT_GT (previous.first, 0.01) << "mode " << mode;
        for (const auto gain : { 0.5f, 1.0f })
        {
            const auto next = levelAndDistortion (mode, gain, 0.5f);
            // Each half turn of the gain must raise the level by at least a fifth, about 1.6 dB;
            // distortion only has to increase.
            EXPECT_GT (next.first, previous.first * 1.2) << "mode " << mode << " gain " << gain;
            EXPECT_GT (next.second, previous.second) << "mode " << mode << " gain " << gain;
            previous = next;
        }
        // A quiet input at low gain stays nearly clean.
        EXPECT_LT (levelAndDistortion (mode, 0.0f, 0.05f).second, 0.02) << "mode " << mode;
    }
}

TEST (Vavezud, ALoadedNeuralProcessorFadesInDuringItsWarmUp)
{
    Vavezud proc;
    setParameter (proc, "mode", 1.0f);
    // Setting the parameter alone does not change stages; the switch is made while audio runs,
    // which first happens in the warm-up within prepareProcessing.
    EXPECT_FALSE (proc.isUsingNeuralStage());
    proc.prepareProcessing (48000.0, 512);
    EXPECT_TRUE (proc.isUsingNeuralStage());
}

TEST (Vavezud, ASavedAndRestoredProcessorSoundsTheSame)
{
    for (const auto mode : { 0.0f, 1.0f })
    {
        Vavezud original;
        setParameter (original, "mode", mode);
        setParameter (original, "gain", 0.8f);
        auto xml = original.toXML();

        Vavezud restored;
        restored.fromXML (xml.get(), ferrox::Version ("1.0.9"), false);
        // Read before either processor is prepared, so the restored element must already agree
        // with the original at this point.
        EXPECT_FLOAT_EQ (restored.getGainStage().feedForwards[0].R5C4.wdf.R, original.getGainStage().feedForwards[0].R5C4.wdf.R);

        original.prepareProcessing (48000.0, 512);
        restored.prepareProcessing (48000.0, 512);
        // Every sample must be equal, with no tolerance, in both modes. The gain of 0.8 differs
        // from the default, so a restore that lost the parameter would be heard in the comparison.
        for (int b = 0; b < 10; ++b)
        {
            auto x = toneBlock (2, 512, b * 512, 1.0f), y = toneBlock (2, 512, b * 512, 1.0f);
            original.processAudio (x);
            restored.processAudio (y);
            for (int ch = 0; ch < 2; ++ch)
                for (int n = 0; n < 512; ++n)
                    ASSERT_EQ (x.getSample (ch, n), y.getSample (ch, n)) << "mode " << mode << " block " << b;
        }
    }
}
} // namespace
