// Every processor type of the registry as the graph runs it: CPU time per
// second of stereo audio at 48 kHz in blocks of 512, at 1x, and at 4x (the
// processor prepared at 192 kHz with blocks of 2048, as the graph prepares it
// under 4x oversampling). Default parameters, every input port fed: audio
// ports with a guitar-level tone, control ports with a slow sweep. A type is
// measured as soon as it registers.
#include <thrum/processors/ProcessorRegistry.h>

#include <support/ProcessorBench.h>

#include <benchmark/benchmark.h>

#include <utility>

namespace
{
constexpr double hostSampleRate = 48000.0;
constexpr int hostBlockSize = 512;
constexpr float tonePeak = 0.3f;

/** Nothing logged: the benchmark measures the processors, not the log. */
struct SilentLogger : juce::Logger
{
    void logMessage (const juce::String&) override {}
};

/** One iteration is one second of host audio at this rate, played in blocks as the graph plays it. */
void playOneSecond (benchmark::State& state, const juce::String& storeName, double sampleRate, int blockSize)
{
    const auto samplesPerSecond = (int) sampleRate;

    ferrox::test::ProcessorBench bench (storeName);
    bench.prepare (sampleRate, blockSize);
    const auto inputs = bench.makeInputs (ferrox::test::TestSignal::Sine, 2, samplesPerSecond, tonePeak);

    const auto playSecond = [&]
    {
        for (int start = 0; start < samplesPerSecond; start += blockSize)
            bench.process (inputs, start, juce::jmin (blockSize, samplesPerSecond - start));
    };

    // Warm-ups and parameter ramps settle before the timing starts.
    playSecond();
    for (auto _ : state)
    {
        playSecond();
        if (bench.getNumOutputs() > 0)
            benchmark::DoNotOptimize (bench.getOutput (0).getReadPointer (0));
    }
}
} // namespace

/** JUCE's message thread for the processors, then one benchmark per type and factor. */
int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    SilentLogger logger;
    juce::Logger::setCurrentLogger (&logger);

    for (const auto& [name, entry] : getProcessorRegistry())
        for (const auto factor : { 1, 4 })
        {
            const auto benchmarkName = "Processor/" + name + "/" + juce::String (factor) + "x";
            benchmark::RegisterBenchmark (benchmarkName.toRawUTF8(), [storeName = name, factor] (benchmark::State& state)
                                          { playOneSecond (state, storeName, hostSampleRate * factor, hostBlockSize * factor); })
                ->Unit (benchmark::kMillisecond);
        }

    // Types whose networks resample at host rates off their model rates' families: that path at 1x.
    for (const auto& [name, rate] : { std::pair { "Zuro Vova", 32000.0 } })
    {
        const auto benchmarkName = juce::String ("Processor/") + name + "/1x at " + juce::String ((int) rate / 1000) + " kHz";
        benchmark::RegisterBenchmark (benchmarkName.toRawUTF8(), [storeName = juce::String (name), sampleRate = rate] (benchmark::State& state)
                                      { playOneSecond (state, storeName, sampleRate, hostBlockSize); })
            ->Unit (benchmark::kMillisecond);
    }

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    juce::Logger::setCurrentLogger (nullptr);
    return 0;
}
