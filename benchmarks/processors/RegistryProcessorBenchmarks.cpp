// Every processor type of the registry as the graph runs it: CPU time per
// second of stereo audio at 48 kHz in blocks of 512, at 1x, and at 4x (the
// processor prepared at 192 kHz with blocks of 2048, as the graph prepares it
// under 4x oversampling). Default parameters, every input port fed: audio
// ports with a guitar-level tone, control ports with a slow sweep. A type is
// measured as soon as it registers.
#include <thrum/processors/ProcessorRegistry.h>

#include "PlayOneSecond.h"

#include <utility>

namespace
{
/** Nothing logged: the benchmark measures the processors, not the log. */
struct SilentLogger : juce::Logger
{
    void logMessage (const juce::String&) override {}
};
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
                                          { ferrox::bench::playOneSecond (state, storeName, factor, [] (auto&) {}); })
                ->Unit (benchmark::kMillisecond);
        }

    // Types whose networks resample at host rates off their model rates' families: that path at 1x.
    for (const auto& [name, rate] : { std::pair { "Zuro Vova", 32000.0 } })
    {
        const auto benchmarkName = juce::String ("Processor/") + name + "/1x at " + juce::String ((int) rate / 1000) + " kHz";
        benchmark::RegisterBenchmark (benchmarkName.toRawUTF8(), [storeName = juce::String (name), sampleRate = rate] (benchmark::State& state)
                                      { ferrox::bench::playOneSecondAt (state, storeName, sampleRate, ferrox::bench::hostBlockSize, [] (auto&) {}); })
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
