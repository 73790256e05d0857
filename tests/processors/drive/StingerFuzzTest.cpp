/*
 * Tests the fuzz drive's knob laws, the component values those laws reach inside the circuit, and
 * the audio behaviour that follows. preparedAt sets the knobs before prepareProcessing, so the
 * first block already runs at them, while the input gain still climbs from zero across the warm-up
 * and the first audio. The gain measurement therefore goes through settleGain first, and a
 * separate test pins down the fade itself. The mono test reads circuit state directly to tell
 * which channel ran.
 */
#include <gtest/gtest.h>

#include <thrum/processors/drive/StingerFuzz.h>

#include <support/ProcessorBench.h>

#include <cmath>

namespace
{
using ferrox::drive::StingerFuzzWDF;
using ferrox::test::setParameter;

constexpr int blockSize = 512;

std::unique_ptr<StingerFuzz> preparedAt (double fs, float drive = 0.5f, float color = 0.5f, int block = blockSize)
{
    auto proc = std::make_unique<StingerFuzz>();
    setParameter (*proc, "drive", drive);
    setParameter (*proc, "color", color);
    proc->prepareProcessing (fs, block);
    return proc;
}

/** Runs blocks of silence until the input gain has finished its fade-in. */
void settleGain (StingerFuzz& proc)
{
    juce::AudioBuffer<float> silence (2, blockSize);
    // Ten blocks are 5120 samples, more than twice the 2400-sample ramp at 48 kHz.
    for (int b = 0; b < 10; ++b)
    {
        silence.clear();
        proc.processAudio (silence);
    }
}
} // namespace

TEST (StingerFuzz, LayoutAndIdentity)
{
    StingerFuzz proc;
    EXPECT_EQ (proc.getName(), "Derivuv Ovud");
    EXPECT_EQ (proc.getCategory(), ProcessorCategory::Drive);
    EXPECT_EQ (proc.getUIOptions().backgroundColour.getARGB(), 0xff9c9881u);
    EXPECT_EQ (proc.getUIOptions().powerColour.getARGB(), 0xffb80000u);
    EXPECT_EQ (proc.getUIOptions().description, "Virtual analog emulation of the fuzz circuit from the Garnet B.T.O. Bass 260 Amplifier.");
    EXPECT_EQ (proc.getUIOptions().authors, juce::StringArray { "Ferrox Audio" });

    const auto& params = proc.getParameters();
    // Fatal on a mismatch, because the loops below index the list and dereference its entries.
    ASSERT_EQ (params.size(), 3);
    const char* ids[] { "on_off", "drive", "color" };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (params[i])->getParameterID(), ids[i]);
    for (int i = 1; i < 3; ++i)
    {
        auto* percent = dynamic_cast<ferrox::PercentParameter*> (params[i]);
        ASSERT_NE (percent, nullptr);
        EXPECT_FLOAT_EQ (percent->get(), 0.5f);
    }
}

TEST (StingerFuzz, ColorLawSetsTheShuntResistor)
{
    struct Case
    {
        float color;
        double ohms;
    };
    // The rows fit 250000 * color^2.5: 0.25^2.5 is 1/32, which gives 7812.5 ohms. At 0 the
    // resistor adds nothing and the leg is the capacitor alone.
    for (const auto c : { Case { 0.0f, 0.0 }, Case { 0.25f, 7812.5 }, Case { 0.5f, 44194.17 }, Case { 0.75f, 121784.82 }, Case { 1.0f, 250000.0 } })
    {
        SCOPED_TRACE (c.color);
        EXPECT_NEAR (StingerFuzzWDF::colorResistance (c.color), c.ohms, 0.1);

        // The processor applies it, and the junction above sees the new leg at once.
        auto proc = preparedAt (48000.0, 0.5f, c.color);
        auto x = ferrox::test::sineBlock (2, 64, 0.01f);
        proc->processAudio (x);
        const auto& circuit = proc->getCircuit (0);
        EXPECT_NEAR (circuit.colorResistor.wdf.R, c.ohms, 0.1);
        EXPECT_NEAR (circuit.colorLeg.wdf.R, circuit.colorResistor.wdf.R + circuit.colorCap.wdf.R, 1.0e-6 * circuit.colorLeg.wdf.R);
    }
}

TEST (StingerFuzz, SmallSignalGainFollowsTheDriveLaw)
{
    struct Case
    {
        float drive, decibels;
    };
    // The rows lie on the line -9 + 18 * drive.
    for (const auto c : { Case { 0.0f, -9.0f }, Case { 0.5f, 0.0f }, Case { 1.0f, 9.0f } })
        EXPECT_FLOAT_EQ (StingerFuzz::inputGainDecibels (c.drive), c.decibels);

    const auto gainAt = [] (float drive) {
        auto proc = preparedAt (48000.0, drive);
        settleGain (*proc);
        return ferrox::test::steadySineGain (500.0, 48000.0, blockSize, [&] (juce::AudioBuffer<float>& b) {
            // The factor is the same at each drive, so it cancels in the ratios below.
            b.applyGain (1.0e-3f);
            proc->processAudio (b);
        });
    };
    const auto middle = gainAt (0.5f);
    EXPECT_GT (middle, 1.0e-4f);
    // The stage is close to linear at a millivolt: the gain moves by the law's 9 dB either way.
    EXPECT_NEAR (juce::Decibels::gainToDecibels (gainAt (1.0f) / middle), 9.0f, 0.5f);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (gainAt (0.0f) / middle), -9.0f, 0.5f);
}

TEST (StingerFuzz, InputGainFadesInFromZeroAfterConstruction)
{
    // The gain starts at 0 and ramps over 0.05 s (2400 samples at 48 kHz);
    // the warm-up's 4 blocks of 512 cover 2048 of them.
    auto proc = preparedAt (48000.0, 1.0f);
    const auto target = juce::Decibels::decibelsToGain (9.0f);
    // 9 dB is a factor of 2.818, so after 2048 of 2400 samples the gain stands near 2.405.
    EXPECT_NEAR (proc->getInputGain(), target * 2048.0f / 2400.0f, 1.0e-3f * target);

    juce::AudioBuffer<float> silence (2, blockSize);
    silence.clear();
    // 352 samples of the ramp are left, so one block of 512 finishes it.
    proc->processAudio (silence);
    EXPECT_NEAR (proc->getInputGain(), target, 1.0e-5f * target);

    // A second prepare starts from where the gain stands: no fade-in again.
    proc->prepareProcessing (48000.0, blockSize);
    EXPECT_NEAR (proc->getInputGain(), target, 1.0e-5f * target);

    // With blocks of 2000 or more the warm-up is one block.
    auto large = preparedAt (48000.0, 0.5f, 0.5f, 2048);
    // A drive of 0.5 means 0 dB, a target of 1, so the expected gain is the bare fraction 0.853.
    EXPECT_NEAR (large->getInputGain(), 2048.0f / 2400.0f, 1.0e-3f);
}

TEST (StingerFuzz, ConstantInputDecaysToSilence)
{
    auto proc = preparedAt (48000.0);
    juce::AudioBuffer<float> dc (1, blockSize);
    float last = 1.0f;
    for (int b = 0; b < 94; ++b) // about a second
    {
        // Refilled for each block since the output overwrites it; otherwise the next input would
        // be the previous output and not a constant.
        juce::FloatVectorOperations::fill (dc.getWritePointer (0), 0.1f, blockSize);
        proc->processAudio (dc);
        last = std::abs (dc.getSample (0, blockSize - 1));
    }
    EXPECT_LT (last, 1.0e-4f);
}

TEST (StingerFuzz, MonoBlockRunsOnlyTheFirstCircuit)
{
    auto proc = preparedAt (48000.0);
    // The capacitor's wave serves as the mark of a circuit having run: one that is skipped keeps
    // it bit for bit, so the check can ask for exact equality.
    const auto before = proc->getCircuit (1).couplingCap.wdf.a;
    auto mono = ferrox::test::sineBlock (1, blockSize, 0.5f);
    proc->processAudio (mono);
    EXPECT_EQ (proc->getCircuit (1).couplingCap.wdf.a, before);
    EXPECT_NE (proc->getCircuit (0).couplingCap.wdf.a, before);
}

TEST (StingerFuzz, WarmUpEndsForABlockSizeOfZero)
{
    StingerFuzz proc;
    // A warm-up loop that advanced by the block size would never return here.
    proc.prepareProcessing (48000.0, 0);
    auto x = ferrox::test::sineBlock (2, 256, 0.1f);
    // 256 samples exceed the prepared size of 0, yet processing must not allocate.
    EXPECT_EQ (ferrox::test::countAllocations ([&] { proc.processAudio (x); }), 0);
    for (int n = 0; n < 256; ++n)
        ASSERT_TRUE (std::isfinite (x.getSample (0, n)));
}
