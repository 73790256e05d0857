// The neural gain stage of the Vavezud: the GRU step against a double-
// precision reference with the built-in weights, the network for each gain,
// the state delay at the host rates, and the cross-fade between networks.

#include <gtest/gtest.h>

#include <BinaryData.h>
#include <neural/ReferenceNetworks.h>
#include <support/AllocationCounter.h>
#include <support/ProcessorBench.h>
#include <thrum/processors/drive/Vavezud.h>

namespace
{
using ferrox::test::setParameter;
using namespace ferrox::neural::test;

TEST (VavezudNeuralStage, NetworkStepMatchesADoublePrecisionReferenceWithTheBuiltInWeights)
{
    // The resource is a byte array with a separate size constant, so the parser is given a begin
    // and an end pointer.
    const auto document = nlohmann::json::parse (BinaryData::centaur_50_json, BinaryData::centaur_50_json + BinaryData::centaur_50_jsonSize);
    const auto& layers = document.at ("layers");
    ReferenceGru gru;
    gru.numInputs = 1;
    gru.numUnits = 8;
    gru.kernel = layers[0].at ("weights")[0].get<Matrix>();
    gru.recurrentKernel = layers[0].at ("weights")[1].get<Matrix>();
    gru.bias = layers[0].at ("weights")[2].get<Matrix>();
    // A GRU carries its state from step to step, so both sides must start alike or the first
    // difference would feed into later outputs.
    gru.reset();
    const ReferenceDense dense { layers[1].at ("weights")[0].get<Matrix>(), layers[1].at ("weights")[1].get<Vector>() };

    Vavezud proc;
    auto& network = proc.getNeuralStage().getNetwork (2, 0);
    // At 44.1 kHz the state delay is 0 and no resampling takes place, so one call of forward()
    // corresponds to one reference step. Only this network is prepared, not the whole processor
    // with its warm-up.
    network.prepare (44100.0, 512);
    ASSERT_FALSE (network.needsResampling);

    double worst = 0.0;
    for (int n = 0; n < 2000; ++n)
    {
        const auto x = 0.8 * std::sin (0.031 * n) + 0.3 * std::sin (0.17 * n);
        const auto expected = dense.run (gru.step ({ x }))[0];
        const auto actual = network.model.forward ((float) x);
        worst = std::max (worst, std::abs (actual - expected));
    }
    EXPECT_LT (worst, 2.0e-5);
}

TEST (VavezudNeuralStage, GainChoosesOneNetworkPerFifthOfItsRange)
{
    // Each fifth includes its lower edge: 0.1999 still gives 0 and 0.2 gives 1. The top edge has
    // no network of its own, so 1.0 stays with 4, and gains outside the range take the nearest
    // end.
    const std::pair<float, int> table[] = {
        { 0.0f, 0 }, { 0.1999f, 0 }, { 0.2f, 1 }, { 0.3999f, 1 }, { 0.4f, 2 }, { 0.5f, 2 },
        { 0.6f, 3 }, { 0.7999f, 3 }, { 0.8f, 4 }, { 1.0f, 4 }, { -0.5f, 0 }, { 1.5f, 4 },
    };
    for (const auto& [gain, index] : table)
        EXPECT_EQ (NeuralGainStage::networkIndexFor (gain), index) << gain;

    Vavezud proc;
    setParameter (proc, "gain", 0.85f);
    proc.prepareProcessing (48000.0, 256);
    EXPECT_EQ (proc.getNeuralStage().getCurrentNetwork(), 4);
}

TEST (VavezudNeuralStage, StateDelayKeepsTheNetworkRateAtEveryHostRate)
{
    struct Row
    {
        double rate;
        bool resampled;
        int delay;
    };
    // The recurrence should span one sample of 44.1 kHz. At 88.2 kHz that is two samples, hence a
    // delay of 1 and two history slots; 48 kHz is no whole multiple and needs resampling as well.
    for (const auto& row : { Row { 44100.0, false, 0 }, Row { 48000.0, true, 1 }, Row { 88200.0, false, 1 }, Row { 96000.0, true, 2 }, Row { 22050.0, true, 0 } })
    {
        Vavezud proc;
        proc.prepareProcessing (row.rate, 512);
        for (int i = 0; i < NeuralGainStage::numNetworks; ++i)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                auto& network = proc.getNeuralStage().getNetwork (i, ch);
                EXPECT_EQ (network.needsResampling, row.resampled) << row.rate;
                EXPECT_EQ (network.model.getLayer<0>().getWriteIndex(), row.delay) << row.rate;
                EXPECT_EQ (network.model.getLayer<0>().getNumHistorySlots(), row.delay + 1) << row.rate;
            }
        }
    }
}

/** A fresh processor, prepared as every other one here, with the gain chosen before prepare. */
std::unique_ptr<Vavezud> preparedAt (float gain)
{
    auto proc = std::make_unique<Vavezud>();
    setParameter (*proc, "gain", gain);
    proc->prepareProcessing (44100.0, 256);
    return proc;
}

// The channels differ in level, so a swap would show. A start of 256 carries on the sine where the
// block from 0 ended.
juce::AudioBuffer<float> testBlock (int startSample)
{
    juce::AudioBuffer<float> block (2, 256);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < 256; ++n)
            block.setSample (ch, n, (ch == 0 ? 0.7f : 0.4f) * std::sin (0.02f * (float) (startSample + n)));
    return block;
}

TEST (VavezudNeuralStage, ANetworkChangeMixesOneBlockWithComplementaryRampsThenPlaysTheNewNetworkAlone)
{
    auto switching = preparedAt (0.1f);
    auto oldAlone = preparedAt (0.1f);
    auto newAlone = preparedAt (0.1f); // same warm-up; its network 4 is run directly below
    ASSERT_EQ (switching->getNeuralStage().getCurrentNetwork(), 0);

    setParameter (*switching, "gain", 0.9f); // crosses three fifths: straight from network 0 to 4
    auto mixed = testBlock (0);
    // process() belongs to the audio path, where an allocation could stall the sound, so even the
    // block that runs two networks must make none.
    EXPECT_EQ (ferrox::test::countAllocations ([&] { switching->getNeuralStage().process (mixed); }), 0);
    EXPECT_EQ (switching->getNeuralStage().getCurrentNetwork(), 4);

    auto fromOld = testBlock (0);
    oldAlone->getNeuralStage().process (fromOld);
    auto fromNew = testBlock (0);
    // Running network 4 directly gives the new side of the mix without any fade. Its state matches
    // the switching processor's because both had the same preparation and get the same input.
    for (int ch = 0; ch < 2; ++ch)
        newAlone->getNeuralStage().getNetwork (4, ch).process (fromNew.getWritePointer (ch), 256);

    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < 256; ++i)
        {
            // The rise goes from 0 to 255/256 and the two weights add up to 1: sample 64 is 0.75
            // of the old network and 0.25 of the new. Full weight is reached only with the next
            // block.
            const auto rise = (float) i / 256.0f;
            EXPECT_NEAR (mixed.getSample (ch, i), fromOld.getSample (ch, i) * (1.0f - rise) + fromNew.getSample (ch, i) * rise, 1.0e-6f);
        }
    }

    auto next = testBlock (256);
    switching->getNeuralStage().process (next);
    auto nextFromNew = testBlock (256);
    for (int ch = 0; ch < 2; ++ch)
    {
        newAlone->getNeuralStage().getNetwork (4, ch).process (nextFromNew.getWritePointer (ch), 256);
        // Exact equality, unlike the tolerance in the mixed block: nothing of the old network may
        // be added, and network 4 must have kept its state across the fade.
        for (int i = 0; i < 256; ++i)
            EXPECT_EQ (next.getSample (ch, i), nextFromNew.getSample (ch, i));
    }
}

TEST (VavezudNeuralStage, WarmUpEndsForABlockSizeOfZeroAndLeavesSilenceNearlySilent)
{
    Vavezud proc;
    setParameter (proc, "mode", 1.0f);
    // A warm-up that advances by the block size would never finish if each step added 0 samples,
    // so merely getting past this call is part of the test.
    proc.prepareProcessing (96000.0, 0);
    EXPECT_TRUE (proc.isUsingNeuralStage());

    proc.prepareProcessing (48000.0, 64);
    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    proc.processAudio (block);
    // Wider than the 1.0e-6 allowed to the traditional stage, since a network with bias terms can
    // rest slightly away from zero.
    EXPECT_LT (block.getMagnitude (0, 64), 1.0e-3f);
}
} // namespace
