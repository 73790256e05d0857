/*
 * Runs three processors at extreme settings with hostile signals and checks that the output stays
 * finite, within a limit set for each processor, and alive afterwards. The tables of processors
 * and inputs are crossed with the settings that extremes() builds, and every combination gets a
 * newly made processor, so no processor state carries over. A second test prepares at block size 0
 * and then twice at 256, counting the allocations of the last call and checking that silence stays
 * silent.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include <thrum/processors/drive/RangeBooster.h>
#include <thrum/processors/drive/RariveDevar.h>
#include <thrum/processors/drive/Warp.h>

#include <support/AllocationCounter.h>

namespace
{
struct Drive
{
    const char* name;
    std::function<std::unique_ptr<BaseProcessor>()> make;
    std::vector<const char*> parameters;
    float bound; // largest output the processor may give
};

const std::vector<Drive> drives {
    { "Range Booster", [] { return std::make_unique<RangeBooster>(); }, { "range", "boost", "high_q" }, 0.95f },
    { "Rarive Devar", [] { return std::make_unique<RariveDevar>(); }, { "drive", "char", "bias", "high_q" }, 100.0f },
    { "Warp", [] { return std::make_unique<Warp>(); }, { "freq", "gain", "fb", "fb_drive" }, 1.0f },
};

/** Normalised settings: all at 0, all at 1, and each alone at 0 and at 1 with the rest at their defaults. */
std::vector<std::vector<std::pair<const char*, float>>> extremes (const Drive& drive)
{
    std::vector<std::vector<std::pair<const char*, float>>> result;
    // Each value gives one joint setting plus one per parameter: Range Booster with three
    // parameters gets 2 * (1 + 3) = 8 settings, Warp with four gets 10.
    for (const auto value : { 0.0f, 1.0f })
    {
        result.emplace_back();
        for (const auto* id : drive.parameters)
            result.back().emplace_back (id, value);
        for (const auto* id : drive.parameters)
            result.push_back ({ { id, value } });
    }
    return result;
}

struct Input
{
    const char* name;
    std::function<float (int)> sample;
};

// The square flips every 50 samples, which is 480 Hz at 48 kHz. A run is 20 blocks of 512, or
// 10240 samples, so the DC steps end with 2240 samples of silence after the drop from -10.
const std::vector<Input> inputs {
    { "full-scale square", [] (int n) { return (n / 50) % 2 == 0 ? 1.0f : -1.0f; } },
    { "noise of +-10",
      [rng = std::make_shared<std::mt19937> (7)] (int) {
          // The generator lives behind a shared pointer and runs on from one combination to the
          // next, so the samples a combination gets depend on how many were drawn before it.
          return std::uniform_real_distribution<float> { -10.0f, 10.0f }(*rng);
      } },
    { "DC steps", [] (int n) { return n < 2000 ? 0.0f : (n < 5000 ? 10.0f : (n < 8000 ? -10.0f : 0.0f)); } },
};
} // namespace

TEST (NewtonDrivesTorture, OutputStaysFiniteAndBoundedAndTheStatesRecover)
{
    constexpr int blockSize = 512;
    for (const auto& drive : drives)
        for (const auto& setting : extremes (drive))
            for (const auto& input : inputs)
            {
                // The parameters are set before the preparation, so it already runs with the
                // extreme setting.
                auto proc = drive.make();
                for (const auto& [id, value] : setting)
                    proc->getVTS().getParameter (id)->setValueNotifyingHost (value);
                proc->prepareProcessing (48000.0, blockSize);

                juce::AudioBuffer<float> buffer (2, blockSize);
                float peak = 0.0f;
                bool finite = true;
                const auto check = [&] {
                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < blockSize; ++i)
                        {
                            const auto y = buffer.getSample (ch, i);
                            // The flag stays false once a sample fails. It is needed beside the
                            // peak because std::max (peak, y) keeps the old peak when y is NaN, so
                            // the bound alone would not notice one.
                            finite = finite && std::isfinite (y);
                            peak = std::max (peak, std::abs (y));
                        }
                };

                for (int block = 0, n = 0; block < 20; ++block)
                {
                    for (int i = 0; i < blockSize; ++i, ++n)
                    {
                        buffer.setSample (0, i, input.sample (n));
                        // The right channel gets the left inverted at half level, so the two
                        // channels are driven differently.
                        buffer.setSample (1, i, -0.5f * buffer.getSample (0, i));
                    }
                    proc->processAudio (buffer);
                    check();
                }

                // A quiet tone afterwards: nothing the torture did may linger as a
                // non-finite state.
                float tonePeak = 0.0f;
                for (int block = 0, n = 0; block < 8; ++block)
                {
                    for (int i = 0; i < blockSize; ++i, ++n)
                        for (int ch = 0; ch < 2; ++ch)
                            buffer.setSample (ch, i, 0.1f * std::sin (0.05f * (float) n));
                    proc->processAudio (buffer);
                    // finite and peak carry on from the torture, so the tone is held to the same
                    // limits.
                    check();
                    tonePeak = std::max (tonePeak, buffer.getMagnitude (0, blockSize));
                }

                juce::String where;
                for (const auto& [id, value] : setting)
                    where << id << "=" << value << " ";
                SCOPED_TRACE (testing::Message() << drive.name << ", " << where << ", " << input.name);
                EXPECT_TRUE (finite);
                EXPECT_LE (peak, drive.bound);
                // Catches a processor that stays finite only by falling silent.
                EXPECT_GT (tonePeak, 0.0f);
            }
}

TEST (NewtonDrivesTorture, WarmUpEndsForABlockSizeOfZeroAndAPrepareAgainAllocatesNothing)
{
    for (const auto& drive : drives)
    {
        SCOPED_TRACE (drive.name);
        auto proc = drive.make();
        proc->prepare (48000.0, 0);
        // Brings the processor to the size that the counted call below repeats.
        proc->prepare (48000.0, 256);

        // The warm-up's scratch is made with the processor, so preparing again
        // at the same size (as the graph does after an oversampling change) does
        // not allocate.
        EXPECT_EQ (ferrox::test::countAllocations ([&] { proc->prepare (48000.0, 256); }), 0);

        juce::AudioBuffer<float> buffer (2, 256);
        buffer.clear();
        proc->processAudio (buffer);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_LT (buffer.getMagnitude (ch, 0, 256), 1.0e-3f) << "settled on silence";
    }
}
