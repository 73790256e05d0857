/*
 * Times tone filters under constant knob movement, with one benchmark for each row of a table. A
 * static initialiser walks the table and registers each row, and the shared function then builds a
 * fresh processor for its row and feeds it a sine. Signal generation and the knob change happen
 * with the timer paused, so just the processing call is measured.
 */
#include <benchmark/benchmark.h>

#include <cmath>

#include <support/ProcessorBench.h>

namespace
{
/**
    A tone filter while one knob never rests: the knob flips between two values
    every block, so every block recomputes the coefficients per sample. One
    iteration is one second of stereo audio at 48 kHz in blocks of 512; the
    reported CPU time is the cost of that second.
*/
void toneFilterWhileAKnobRamps (benchmark::State& state, const char* storeName, const char* knob, float low, float high)
{
    constexpr double fs = 48000.0;
    constexpr int blockSize = 512;
    // 48000 / 512 is 93.75, rounded up to 94 full blocks, so an iteration covers 48128 samples,
    // slightly over a second.
    const auto blocksPerSecond = (int) std::ceil (fs / blockSize);

    ferrox::test::ProcessorBench bench (storeName, fs, blockSize);
    auto& processor = bench.processor();
    auto* parameter = processor.getVTS().getParameter (knob);

    juce::AudioBuffer<float> buffer (2, blockSize);
    double phase = 0.0;
    const auto increment = 2.0 * juce::MathConstants<double>::pi * 220.0 / fs;
    int flips = 0;

    const juce::ScopedNoDenormals noDenormals;
    for (auto _ : state)
    {
        for (int block = 0; block < blocksPerSecond; ++block)
        {
            state.PauseTiming();
            for (int n = 0; n < blockSize; ++n, phase += increment)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, n, 0.3f * (float) std::sin (phase));
            // The flip count is raised before the test, so the first block gets high and the
            // second low. With 94 blocks, an even number, each iteration starts on high again.
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (++flips % 2 == 0 ? low : high));
            state.ResumeTiming();

            processor.processAudioBlock (buffer);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
    }
}

struct RampCase
{
    const char* name;
    const char* storeName;
    const char* knob;
    // In the parameter's own units, such as 1000 to 4000 for a cutoff; convertTo0to1 normalises
    // them when the knob is set.
    float low, high;
};

const RampCase rampCases[] {
    { "Processor/Treble Booster/KnobRamping", "Treble Booster", "boost", 0.2f, 0.8f },
    { "Processor/Bass Cleaner/KnobRamping", "Bass Cleaner", "clean", 0.2f, 0.8f },
    { "Processor/Blonde Tone/KnobRamping", "Blonde Tone", "bass", -0.5f, 0.5f },
    { "Processor/High Cut/KnobRamping", "High Cut", "cutoff", 1000.0f, 4000.0f },
    { "Processor/SVF/KnobRamping", "SVF", "freq", 1000.0f, 4000.0f },
    { "Processor/SVF/MorphRamping", "SVF", "multi_mode_type", 0.2f, 0.8f },
    { "Processor/Ladder Filter/KnobRamping", "Ladder Filter", "LP_CUTOFF", 0.4f, 0.6f },
    { "Processor/Bassman Tone/KnobRamping", "Bassman Tone", "treble", 0.2f, 0.8f },
    { "Processor/Baxandall EQ/KnobRamping", "Baxandall EQ", "bass", 0.2f, 0.8f },
};

[[maybe_unused]] const bool registered = [] {
    for (const auto& c : rampCases)
        benchmark::RegisterBenchmark (c.name, [c] (benchmark::State& state) {
            toneFilterWhileAKnobRamps (state, c.storeName, c.knob, c.low, c.high);
        })->Unit (benchmark::kMillisecond);
    return true;
}();
} // namespace
