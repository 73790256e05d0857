/*
 * Runs tone and drive processors at the ends of their controls with hostile inputs and checks that
 * the output neither blows up nor turns into NaN or infinity. Two tables drive one test: one holds
 * factories with their parameter values, the other input signals as functions of the sample index.
 * The test runs each pairing of the two on a freshly built processor, 15 settings times 3 inputs,
 * or 45 runs. To cover another processor or knob position, add a row to the first table.
 */
#include <gtest/gtest.h>
#include <functional>
#include <random>

#include <thrum/processors/drive/KiwiBassDrive.h>
#include <thrum/processors/drive/KiwiLeadDrive.h>
#include <thrum/processors/drive/TrumbleDrive.h>
#include <thrum/processors/tone/KiwiBassTone.h>
#include <thrum/processors/tone/KiwiLeadTone.h>
#include <thrum/processors/tone/TrumbleTone.h>

namespace
{
struct Setting
{
    const char* name;
    // A factory and not an instance: no processor is built during static initialisation, and each
    // run starts without the state that an earlier input left behind.
    std::function<std::unique_ptr<BaseProcessor>()> make;
    // The values go to setValueNotifyingHost as they stand, so a choice is given as a fraction of
    // its range: with three entries, 0.5 picks index 1 and 1.0 picks index 2.
    std::vector<std::pair<const char*, float>> parameters; // normalised values
};

const std::vector<Setting> settings {
    { "bass tone at 0", [] { return std::make_unique<KiwiBassTone>(); }, { { "bass", 0.0f }, { "treble", 0.0f } } },
    { "bass tone at 1", [] { return std::make_unique<KiwiBassTone>(); }, { { "bass", 1.0f }, { "treble", 1.0f } } },
    { "Stage 1, 0 Ohm legs", [] { return std::make_unique<TrumbleTone>(); }, { { "treble", 0.0f }, { "bass", 0.0f }, { "mid", 0.0f }, { "mode", 0.0f } } },
    { "Stage 1 at 1", [] { return std::make_unique<TrumbleTone>(); }, { { "treble", 1.0f }, { "bass", 1.0f }, { "mid", 1.0f }, { "mode", 0.0f } } },
    { "Stage 4, 0 Ohm legs", [] { return std::make_unique<TrumbleTone>(); }, { { "treble", 0.0f }, { "bass", 0.0f }, { "mid", 0.0f }, { "mode", 1.0f } } },
    { "Stage 4 at 1", [] { return std::make_unique<TrumbleTone>(); }, { { "treble", 1.0f }, { "bass", 1.0f }, { "mid", 1.0f }, { "mode", 1.0f } } },
    { "drive 1 stage, all 0", [] { return std::make_unique<TrumbleDrive>(); }, { { "drive", 0.0f }, { "level", 0.0f }, { "stages", 0.0f } } },
    { "drive 3 stages, all 1", [] { return std::make_unique<TrumbleDrive>(); }, { { "drive", 1.0f }, { "level", 1.0f }, { "stages", 1.0f } } },
    { "bass drive 1 stage at 0", [] { return std::make_unique<KiwiBassDrive>(); }, { { "drive", 0.0f }, { "stages", 0.0f } } },
    { "bass drive 2 stages at 1", [] { return std::make_unique<KiwiBassDrive>(); }, { { "drive", 1.0f }, { "stages", 0.5f } } },
    { "bass drive 3 stages at 1", [] { return std::make_unique<KiwiBassDrive>(); }, { { "drive", 1.0f }, { "stages", 1.0f } } },
    { "lead drive 1 stage at 0", [] { return std::make_unique<KiwiLeadDrive>(); }, { { "drive", 0.0f }, { "n_stages", 0.0f } } },
    { "lead drive 3 stages at 1", [] { return std::make_unique<KiwiLeadDrive>(); }, { { "drive", 1.0f }, { "n_stages", 1.0f } } },
    { "lead tone at 0", [] { return std::make_unique<KiwiLeadTone>(); }, { { "tone", 0.0f }, { "brilliant", 0.0f } } },
    { "lead tone bright at 1", [] { return std::make_unique<KiwiLeadTone>(); }, { { "tone", 1.0f }, { "brilliant", 1.0f } } },
};

struct Input
{
    const char* name;
    std::function<float (int)> sample;
};

// The noise lambda holds its generator through a shared pointer, since the call operator is const
// and copies of the function must advance the same sequence. The generator is never reseeded, so
// each setting gets the next stretch of noise, and reordering the settings changes what each one
// hears.
const std::vector<Input> inputs {
    { "full-scale square", [] (int n) { return (n / 50) % 2 == 0 ? 1.0f : -1.0f; } },
    { "noise of +-10", [rng = std::make_shared<std::mt19937> (7)] (int) { return std::uniform_real_distribution<float> { -10.0f, 10.0f } (*rng); } },
    { "DC step", [] (int n) { return n < 2000 ? 0.0f : 1.0f; } },
};
} // namespace

TEST (TubeProcessorsTorture, OutputStaysFiniteAndBoundedAtKnobExtremes)
{
    for (const auto& setting : settings)
        for (const auto& input : inputs)
        {
            auto proc = setting.make();
            for (const auto& [id, value] : setting.parameters)
                proc->getVTS().getParameter (id)->setValueNotifyingHost (value);
            proc->prepareProcessing (48000.0, 512);

            juce::AudioBuffer<float> buffer (2, 512);
            float peak = 0.0f;
            bool finite = true;
            // The index n runs on across the blocks, 24 * 512 = 12288 samples or 256 ms. The DC
            // step at 2000 therefore falls inside the fourth block, not on a block edge.
            for (int block = 0, n = 0; block < 24; ++block)
            {
                for (int i = 0; i < 512; ++i, ++n)
                    buffer.setSample (0, i, input.sample (n));
                // Copying keeps the channels identical; sampling the input again would draw a
                // second value from the noise generator.
                buffer.copyFrom (1, 0, buffer, 0, 0, 512);
                proc->processAudioBlock (buffer);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 512; ++i)
                    {
                        const auto y = buffer.getSample (ch, i);
                        finite = finite && std::isfinite (y);
                        // A NaN never shows up in the peak, because std::max keeps its first
                        // argument when the comparison is false. Hence the separate finite flag,
                        // which stays false once it has dropped.
                        peak = std::max (peak, std::abs (y));
                    }
            }
            EXPECT_TRUE (finite) << setting.name << ", " << input.name;
            // A guard against runaway, not a level check: 1000 is a hundred times the largest
            // input sample.
            EXPECT_LT (peak, 1000.0f) << setting.name << ", " << input.name;
        }
}
