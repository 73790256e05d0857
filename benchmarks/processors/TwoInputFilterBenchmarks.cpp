// The steered filters in the settings the registry-wide benchmark does not
// play: one second of stereo audio at 48 kHz in blocks of 512, both inputs
// fed (a full-scale tone and a full-depth sweep of the control), except where
// the setting is the missing Level cable itself.
#include <support/ProcessorBench.h>

#include <benchmark/benchmark.h>

namespace
{
struct Setting
{
    const char* storeName;
    std::vector<std::pair<const char*, float>> parameters;
    bool controlCable = true;
};

void playOneSecond (benchmark::State& state, const Setting& setting)
{
    constexpr double fs = 48000.0;
    constexpr int blockSize = 512;
    constexpr int samplesPerSecond = 48000;

    ferrox::test::ProcessorBench bench (setting.storeName, fs, blockSize);
    for (const auto& [id, value] : setting.parameters)
        bench.setParameter (id, value);
    bench.setInputConnected (1, setting.controlCable);
    const auto inputs = bench.makeInputs (ferrox::test::TestSignal::Sine, 2, samplesPerSecond, 1.0f);

    const auto playSecond = [&] {
        for (int start = 0; start < samplesPerSecond; start += blockSize)
            bench.process (inputs, start, juce::jmin (blockSize, samplesPerSecond - start));
    };

    playSecond(); // the parameter ramps settle
    for (auto _ : state)
    {
        playSecond();
        benchmark::DoNotOptimize (bench.getOutput (0).getReadPointer (0));
    }
}

void registerSetting (const char* name, Setting setting)
{
    benchmark::RegisterBenchmark (name, [setting] (benchmark::State& state) { playOneSecond (state, setting); })->Unit (benchmark::kMillisecond);
}

// Registered before main() runs; the benchmarks themselves run after JUCE has started.
const auto registered = [] {
    // The most solve passes: full resonance, the cutoff swept over eight octaves.
    registerSetting ("Processor/Poly-M/FullResonanceSwept", { "Poly-M", { { "k1", 1.0f }, { "mod_depth", 1.0f } } });
    // The gate driven by its own envelope follower.
    registerSetting ("Processor/Blue-PG/Follower", { "Blue-PG", { { "res", 1.0f }, { "depth", 1.0f } }, false });
    // The most Newton steps: self-oscillating, both stage laws blended, swept.
    registerSetting ("Processor/Lotar Filter/SelfOscillatingSwept", { "Lotar Filter", { { "res", 1.0f }, { "mode", 0.5f }, { "mod_depth", 1.0f } } });
    // The costly paths at their hardest: the refinement, the QR per sample, the Newton steps.
    registerSetting ("Processor/SV-SVF/FullDriveSwept", { "SV-SVF", { { "res", 1.0f }, { "drive", 24.0f }, { "mod_depth", 1.0f } } });
    registerSetting ("Processor/Vogue Ladder/FullDriveSwept", { "Vogue Ladder", { { "k_val", 1.0f }, { "drive", 24.0f }, { "mod_depth", 0.5f } } });
    registerSetting ("Processor/RAM Filter/FullResonanceSwept", { "RAM Filter", { { "res", 1.0f }, { "damp", 1.0f }, { "mod_depth", 0.5f } } });
    return true;
}();
} // namespace
