/*
 * Checks a drive processor's identity, input filter coefficients, start-up, volume, distortion and
 * mono handling. Audio is processed in place, so each test reads its results from the buffer it
 * passed in, and getHighPass and getCircuit expose the state of each channel.
 */
#include <gtest/gtest.h>

#include <thrum/processors/drive/MouseDrive.h>

#include <support/ProcessorBench.h>
#include <support/AllocationCounter.h>

namespace
{
using ferrox::test::setParameter;
using ferrox::test::sineBlock;

TEST (MouseDrive, IdentityAndHighPassCoefficients)
{
    MouseDrive proc;
    EXPECT_EQ (proc.getName(), "Mouse Drive");
    EXPECT_EQ (proc.getCategory(), ProcessorCategory::Drive);
    EXPECT_EQ (proc.getUIOptions().backgroundColour.getARGB(), 0xfff5deb3u);
    EXPECT_EQ (proc.getNetlist()->quantities.size(), 11u);

    proc.prepareProcessing (48000.0, 512);
    // b0 = -b1 puts a zero at DC, and b0 = (1 - a1) / 2 = (1 + 0.99803843) / 2 gives unity gain at
    // Nyquist. The pole at 0.99803843 places the corner near 15 Hz at 48 kHz.
    EXPECT_NEAR (proc.getHighPass().b0, 0.99901921f, 1.0e-6f);
    EXPECT_NEAR (proc.getHighPass().b1, -0.99901921f, 1.0e-6f);
    EXPECT_NEAR (proc.getHighPass().a1, -0.99803843f, 1.0e-6f);
}

TEST (MouseDrive, WarmUpEndsForAnyBlockSizeAndPlaysAtTheVolumeGain)
{
    // The chunks below are 64 samples, so the prepared size is in turn smaller than, equal to and
    // larger than what arrives.
    for (const auto blockSize : { 0, 64, 512 })
    {
        MouseDrive proc;
        proc.prepareProcessing (48000.0, blockSize);
        auto buffer = sineBlock (2, 4800, 0.1f);
        for (int start = 0; start < 4800; start += 64)
        {
            // Refers to the samples of buffer without copying them, so the checks after the loop
            // see the processed output.
            juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(), 2, start, 64);
            proc.processAudio (chunk);
        }
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < buffer.getNumSamples(); ++n)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, n)));
        EXPECT_GT (buffer.getMagnitude (0, 2400, 2400), 0.01f) << blockSize;
    }
}

TEST (MouseDrive, VolumeBelowOnePercentIsSilence)
{
    MouseDrive proc;
    setParameter (proc, "volume", 0.0f);
    proc.prepareProcessing (48000.0, 512);
    auto buffer = sineBlock (2, 512, 0.5f);
    proc.processAudio (buffer);
    EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f);
}

TEST (MouseDrive, DistortsMoreWithDistortionAndStaysAllocationFree)
{
    auto distortion = [] (float d) {
        MouseDrive proc;
        setParameter (proc, "distortion", d);
        proc.prepareProcessing (48000.0, 4800);
        auto buffer = sineBlock (1, 4800, 0.05f);
        // Only processAudio is counted, as the setup above may allocate. A fatal ASSERT would not
        // compile here, since the lambda returns a value.
        EXPECT_EQ (ferrox::test::countAllocations ([&] { proc.processAudio (buffer); }), 0);
        const auto fit = ferrox::test::fitSine (buffer.getReadPointer (0), 4800, 1000.0 / 48000.0);
        // Dividing by the fitted amplitude keeps a merely louder output from counting as more
        // distorted.
        return fit.residualRms / fit.amplitude;
    };
    EXPECT_GT (distortion (1.0f), 2.0 * distortion (0.2f));
}

TEST (MouseDrive, MonoBlockLeavesTheSecondCircuitAlone)
{
    MouseDrive proc;
    proc.prepareProcessing (48000.0, 512);
    const auto before = proc.getCircuit (1).dp.wdf.a;
    const auto stateBefore = proc.getHighPass().state[1];
    auto buffer = sineBlock (1, 512, 0.5f);
    proc.processAudio (buffer);
    EXPECT_EQ (proc.getCircuit (1).dp.wdf.a, before);
    EXPECT_EQ (proc.getHighPass().state[1], stateBefore);
    // The two checks above would also pass if nothing had run; this one shows that channel 0 did
    // move.
    EXPECT_NE (proc.getCircuit (0).dp.wdf.a, proc.getCircuit (1).dp.wdf.a);
}
} // namespace
