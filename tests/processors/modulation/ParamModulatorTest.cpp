/*
 * Checks the value that ParamModulator publishes on output 0 while its parameters, mode switch and
 * bypass change. The fixture calls processAudioBlock directly and run joins the published blocks
 * into one vector, so that ramps can be checked by sample index across block borders. Parameters
 * are set before prepareProcessing where the test wants a known start, and after it where the test
 * wants a ramp.
 */
#include "ModulationTestSupport.h"

#include <thrum/processors/modulation/ParamModulator.h>

using namespace modulation_test;

namespace
{
/** A Param Modulator on its own: it has no inputs, so a direct call is what the graph does. */
struct ParamModulatorTest : ::testing::Test
{
    std::vector<float> run (int numBlocks, int blockSize = 256)
    {
        // Its samples are never filled in: the tests use the buffer to tell the processor the
        // block size, and read the result from getOutputBuffer.
        juce::AudioBuffer<float> buffer (2, blockSize);
        std::vector<float> out;
        for (int b = 0; b < numBlocks; ++b)
        {
            processor.processAudioBlock (buffer);
            const auto* published = processor.getOutputBuffer (0);
            // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function
            // that returns a value.
            EXPECT_EQ (published->getNumChannels(), 1);
            for (int n = 0; n < published->getNumSamples(); ++n)
                out.push_back (published->getSample (0, n));
        }
        return out;
    }

    ParamModulator processor;
};
} // namespace

TEST_F (ParamModulatorTest, AFreshProcessorRampsFromZeroOverTenMilliseconds)
{
    // The ramp time is the single-precision 0.01 s, which falls just short
    // of 480 and 960 samples.
    for (const auto& [sampleRate, rampSamples] : { std::pair { 48000.0, 479 }, std::pair { 96000.0, 959 } })
    {
        SCOPED_TRACE (sampleRate);
        // A new instance per rate, since a reused one would start from the value it reached before
        // instead of zero.
        ParamModulator fresh;
        setParameter (fresh, "bipolar_mod", 0.5f);
        fresh.prepareProcessing (sampleRate, 512);
        juce::AudioBuffer<float> buffer (1, 512);
        std::vector<float> out;
        for (int b = 0; b < 3; ++b)
        {
            fresh.processAudioBlock (buffer);
            for (int n = 0; n < 512; ++n)
                out.push_back (fresh.getOutputBuffer (0)->getSample (0, n));
        }
        // The first sample is already one step up the ramp: at 48 kHz index 0 holds 0.5 / 479, and
        // index 478 is the first to hold the full 0.5.
        for (int n = 0; n < rampSamples; ++n)
            ASSERT_NEAR (out[(size_t) n], 0.5f * (float) (n + 1) / (float) rampSamples, 1.0e-5f) << n;
        EXPECT_LT (out[(size_t) rampSamples - 2], 0.5f);
        for (size_t n = (size_t) rampSamples - 1; n < out.size(); ++n)
            ASSERT_EQ (out[n], 0.5f) << n;
    }
}

TEST_F (ParamModulatorTest, TheModeSwitchRampsFromOneParameterToTheOther)
{
    setParameter (processor, "bipolar_mod", -1.0f);
    setParameter (processor, "unipolar_mod", 1.0f);
    processor.prepareProcessing (48000.0, 256);
    EXPECT_EQ (run (4).back(), -1.0f); // bipolar by default

    setParameter (processor, "bipolar_mode", 0.0f);
    const auto out = run (2);
    // The distance is 2, so each sample moves by 2 / 479. The 512 samples of two blocks leave 33
    // after the ramp's end.
    for (int n = 0; n < 479; ++n)
        ASSERT_NEAR (out[(size_t) n], -1.0f + 2.0f * (float) (n + 1) / 479.0f, 1.0e-5f) << n;
    EXPECT_EQ (out.back(), 1.0f);
}

TEST_F (ParamModulatorTest, BypassedItOutputsZerosAndHoldsItsValue)
{
    setParameter (processor, "bipolar_mod", 0.8f);
    processor.prepareProcessing (48000.0, 256);
    run (4);

    setParameter (processor, "on_off", 0.0f);
    setParameter (processor, "bipolar_mod", -0.2f);
    // 1024 bypassed samples are more than twice the ramp length. Had the ramp advanced meanwhile,
    // the value would already be -0.2 when the processor comes back on.
    for (auto y : run (4))
        ASSERT_EQ (y, 0.0f);
    // JUCE drops this flag once a write pointer is taken, so the output must be cleared, not
    // merely filled with zeros.
    EXPECT_TRUE (processor.getOutputBuffer (0)->hasBeenCleared());

    // Back on, it resumes from the value it held and ramps to the new one.
    setParameter (processor, "on_off", 1.0f);
    const auto out = run (1);
    // From 0.8 to -0.2 the distance is 1, hence a step of 1 / 479: about 0.798 at index 0 and
    // 0.589 at index 100.
    EXPECT_NEAR (out[0], 0.8f - 1.0f / 479.0f, 1.0e-5f);
    EXPECT_NEAR (out[100], 0.8f - 101.0f / 479.0f, 1.0e-5f);
}

TEST_F (ParamModulatorTest, AnEmptyBlockPublishesAnEmptyChannel)
{
    processor.prepareProcessing (48000.0, 256);
    juce::AudioBuffer<float> empty (2, 0);
    processor.processAudioBlock (empty);
    // Fatal, since the next lines dereference the pointer.
    ASSERT_NE (processor.getOutputBuffer (0), nullptr);
    EXPECT_EQ (processor.getOutputBuffer (0)->getNumChannels(), 1);
    EXPECT_EQ (processor.getOutputBuffer (0)->getNumSamples(), 0);
}
