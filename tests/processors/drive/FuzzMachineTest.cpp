/*
 * Tests the fuzz processor, which runs one of two neural models, each with a network per channel.
 * Preparing chooses the networks and oversampling for the host rate and then runs settling passes
 * until the networks rest, or gives up and resets them. The tests read the networks' LSTM outputs
 * to see which ones ran and what state they hold. Others check the parameter layout, the volume
 * law and the limit on settling.
 */
#include <gtest/gtest.h>

#include <thrum/processors/drive/FuzzMachine.h>

#include "NeuralDriveTestSupport.h"

#include <support/ProcessorBench.h>

#include <cmath>
#include <limits>

namespace
{
using ferrox::test::setParameter;
using Model = FuzzMachine::Model;

constexpr int blockSize = 512;

TEST (FuzzMachine, LayoutIdentityAndModelNames)
{
    FuzzMachine proc;
    EXPECT_EQ (proc.getName(), "Fuzz Machine");
    EXPECT_EQ (proc.getCategory(), ProcessorCategory::Drive);
    EXPECT_EQ (proc.getUIOptions().backgroundColour.getARGB(), 0xffdd0000u);
    EXPECT_EQ (proc.getUIOptions().powerColour.getARGB(), 0xffc5c5c5u);
    EXPECT_EQ (proc.getUIOptions().description, "Black box model of a custom-built fuzz pedal.");

    const auto& params = proc.getParameters();
    ASSERT_EQ (params.size(), 4);
    // The two arrays run in parallel with the parameter order. The identifiers and the displayed
    // names differ: "model" is shown as "Mode" and "vol" as "Volume".
    const char* ids[] = { "on_off", "fuzz", "model", "vol" };
    const char* names[] = { "On/Off", "Fuzz", "Mode", "Volume" };
    for (int i = 0; i < 4; ++i)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        EXPECT_EQ (p->getParameterID(), ids[i]);
        EXPECT_EQ (p->getName (32), names[i]);
    }
    for (const auto* id : { "fuzz", "vol" })
    {
        auto* p = dynamic_cast<ferrox::PercentParameter*> (proc.getVTS().getParameter (id));
        ASSERT_NE (p, nullptr) << id;
        EXPECT_FLOAT_EQ (p->get(), 0.5f);
    }

    auto* model = dynamic_cast<ferrox::EnumChoiceParameter<Model>*> (proc.getVTS().getParameter ("model"));
    ASSERT_NE (model, nullptr);
    // The order matters beyond the display: index 0 is "Mode 1.5" and index 1 is "Mode 2", and the
    // switching test selects models by these indices.
    EXPECT_EQ (model->choices, (juce::StringArray { "Mode 1.5", "Mode 2" }));
    EXPECT_EQ (model->getCurrentChoiceName(), "Mode 2");
    EXPECT_EQ (model->get(), Model::Mode_2);
}

struct RateCase
{
    double hostRate;
    int oversampling;
    // The rate the loaded networks are made for, which need not equal hostRate times oversampling.
    double modelRate;
};

class FuzzMachineRates : public ::testing::TestWithParam<RateCase>
{
};

TEST_P (FuzzMachineRates, ModelPairAndOversamplingFollowTheRate)
{
    const auto c = GetParam();
    FuzzMachine proc;
    proc.prepareProcessing (c.hostRate, blockSize);
    EXPECT_EQ (proc.getOversamplingFactor(), c.oversampling);
    // Both models are checked on both channels, so the network not currently selected must follow
    // the rate too.
    for (const auto model : { Model::Mode_1z5, Model::Mode_2 })
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (proc.getNetwork (model, ch).modelSampleRate, c.modelRate);
    EXPECT_FALSE (proc.didLastSettlingFail());
    EXPECT_GE (proc.getLastSettlingPasses(), FuzzMachine::minSettlingPasses);
}

// Hosts at 44.1 and 48 kHz are doubled to reach a model rate, for example 48000 * 2 = 96000. At
// 88.2 and 96 kHz the rates match directly. At 176.4 kHz there is no oversampling and the 88.2 kHz
// networks are used, at half the host rate.
INSTANTIATE_TEST_SUITE_P (HostRates, FuzzMachineRates,
                          ::testing::Values (RateCase { 44100.0, 2, 88200.0 }, RateCase { 48000.0, 2, 96000.0 }, RateCase { 88200.0, 1, 88200.0 },
                                             RateCase { 96000.0, 1, 96000.0 }, RateCase { 176400.0, 1, 88200.0 }));

/** A prepared processor's output for a 200 Hz tone at the given volume. */
juce::AudioBuffer<float> toneAtVolume (float volume)
{
    FuzzMachine proc;
    // Set before preparing, so the volume is in place from the first sample. A change during
    // playback could make the early samples differ from the exact ratio that the test expects.
    setParameter (proc, "vol", volume);
    proc.prepareProcessing (48000.0, blockSize);
    auto x = ferrox::test::sineBlock (2, 8 * blockSize, 0.3f);
    ferrox::test::processInBlocks (proc, x, blockSize);
    return x;
}

TEST (FuzzMachine, OutputScalesExactlyWithTheVolumeLaw)
{
    EXPECT_FLOAT_EQ (FuzzMachine::volumeGainFor (1.0f), 1.5f);

    // Three separate processors receive the same tone and differ only in volume, so their outputs
    // can be compared sample by sample.
    const auto full = toneAtVolume (1.0f);
    const auto half = toneAtVolume (0.5f);
    const auto silent = toneAtVolume (0.0f);
    double energy = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < full.getNumSamples(); ++n)
        {
            // Gains 1.5 and 0.75 differ by a power of two, so the products are exact.
            ASSERT_EQ (half.getSample (ch, n), 0.5f * full.getSample (ch, n)) << n;
            ASSERT_EQ (silent.getSample (ch, n), 0.0f) << n;
            energy += (double) full.getSample (ch, n) * full.getSample (ch, n);
        }
    // Rules out three silent outputs, which would satisfy both exact comparisons above.
    EXPECT_GT (energy, 1.0);
}

TEST (FuzzMachine, SwitchingTheModelKeepsTheOtherNetworksState)
{
    FuzzMachine proc;
    proc.prepareProcessing (48000.0, blockSize);
    auto* model = dynamic_cast<ferrox::EnumChoiceParameter<Model>*> (proc.getVTS().getParameter ("model"));

    auto x = ferrox::test::sineBlock (2, blockSize, 0.5f);
    proc.processAudio (x);
    // Copies taken while "Mode 2", the default, has been playing. They are the reference for what
    // each network holds before the switch.
    const auto mode2State = ferrox::test::lstmOutputs (proc.getNetwork (Model::Mode_2, 0));
    const auto mode15State = ferrox::test::lstmOutputs (proc.getNetwork (Model::Mode_1z5, 0));

    model->setValueNotifyingHost (model->convertTo0to1 (0.0f)); // "Mode 1.5"
    // Four blocks with "Mode 1.5" selected. The "Mode 2" network must not run in any of them, the
    // first included, or its outputs would leave the saved state.
    for (int b = 0; b < 4; ++b)
    {
        x = ferrox::test::sineBlock (2, blockSize, 0.5f);
        proc.processAudio (x);
    }
    EXPECT_EQ (ferrox::test::lstmOutputs (proc.getNetwork (Model::Mode_2, 0)), mode2State);
    EXPECT_NE (ferrox::test::lstmOutputs (proc.getNetwork (Model::Mode_1z5, 0)), mode15State);

    // Back to "Mode 2": its network goes on from where it stopped, not from a cleared state.
    const auto mode15After = ferrox::test::lstmOutputs (proc.getNetwork (Model::Mode_1z5, 0));
    model->setValueNotifyingHost (model->convertTo0to1 (1.0f));
    // Makes sure the preserved state is not simply all zeros; otherwise the equality check above
    // could not tell a kept state from a cleared one.
    EXPECT_NE (mode2State, std::vector<float> (mode2State.size(), 0.0f));
    x = ferrox::test::sineBlock (2, blockSize, 0.1f); // another block than before, so the state moves
    proc.processAudio (x);
    EXPECT_EQ (ferrox::test::lstmOutputs (proc.getNetwork (Model::Mode_1z5, 0)), mode15After);
    EXPECT_NE (ferrox::test::lstmOutputs (proc.getNetwork (Model::Mode_2, 0)), mode2State);
}

TEST (FuzzMachine, SettlingIsBoundedAndAFailureResetsTheNetworks)
{
    // The limit on passes grows with the sample rate, so twice the rate allows twice the passes
    // and about the same length of audio. At very low rates it must still not fall below the
    // minimum.
    EXPECT_EQ (FuzzMachine::maxSettlingPasses (96000.0), 2 * FuzzMachine::maxSettlingPasses (48000.0));
    EXPECT_GE (FuzzMachine::maxSettlingPasses (8000.0), FuzzMachine::minSettlingPasses);

    struct Case
    {
        const char* name;
        float forcedSample;
        int expectedPasses;
    };
    // A finite sample that keeps the signal from resting uses up every allowed pass, while NaN or
    // infinity ends the settling after the first.
    const Case cases[] = {
        { "never at rest", 0.5f, FuzzMachine::maxSettlingPasses (48000.0) },
        { "not finite", std::numeric_limits<float>::quiet_NaN(), 1 },
        { "infinite", std::numeric_limits<float>::infinity(), 1 },
    };

    for (const auto& c : cases)
    {
        FuzzMachine proc;
        // Overwrites one sample in the middle of channel 1 on every settling pass. Only that
        // channel is disturbed, yet the checks below expect the networks of both channels to be
        // reset.
        proc.settlingPassHook = [&c] (juce::AudioBuffer<float>& pass) { pass.setSample (1, pass.getNumSamples() / 2, c.forcedSample); };
        // The same processor is prepared twice, so the second round also shows that the failure
        // flag and pass count are worked out anew, and that a block size of zero neither hangs nor
        // changes the count.
        for (const int prepareBlock : { blockSize, 0 })
        {
            proc.prepareProcessing (48000.0, prepareBlock);
            EXPECT_TRUE (proc.didLastSettlingFail()) << c.name;
            EXPECT_EQ (proc.getLastSettlingPasses(), c.expectedPasses) << c.name;
            for (const auto model : { Model::Mode_1z5, Model::Mode_2 })
                for (int ch = 0; ch < 2; ++ch)
                    EXPECT_EQ (ferrox::test::lstmOutputs (proc.getNetwork (model, ch)), std::vector<float> (24, 0.0f)) << c.name;
        }

        // With the disturbance gone, the reset networks must play a normal tone with finite
        // samples, without being prepared again.
        proc.settlingPassHook = nullptr;
        auto x = ferrox::test::sineBlock (2, blockSize, 0.3f);
        proc.processAudio (x);
        for (int n = 0; n < blockSize; ++n)
            ASSERT_TRUE (std::isfinite (x.getSample (0, n)) && std::isfinite (x.getSample (1, n))) << c.name;
    }

    // The control case: with no hook installed, settling succeeds and stops short of the limit, so
    // the failures above come from the forced samples.
    FuzzMachine proc;
    proc.prepareProcessing (48000.0, 0);
    EXPECT_FALSE (proc.didLastSettlingFail());
    EXPECT_LT (proc.getLastSettlingPasses(), FuzzMachine::maxSettlingPasses (48000.0));
}
} // namespace
