// What a host pays for a throwaway instance of a bundle, through JUCE's VST3
// hosting: hosts load a module, make an instance to ask it a few questions
// and destroy it again, when they scan and whenever a project opens.
//
// Cold: a new process for every iteration loads the module, makes one
// instance and destroys it (JUCE keeps a loaded module for the rest of its
// process, so only a new process pays for the loading again). The child
// times itself, so the figure holds neither its start nor JUCE's own set-up.
// Warm: the module is already loaded; one instance is made and destroyed.
//
// The instances write their logs and settings into a home folder of the
// benchmark's own, as a user's does: the log folder fills up to its limit.
#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr const char* childFlag = "--instance-cost-child=";

juce::File executable;

struct Bundle
{
    const char* name;
    const char* path;
};

constexpr Bundle bundles[] = { { "Thrum", THRUM_BUNDLE }, { "Marrow", MARROW_BUNDLE } };

std::unique_ptr<juce::PluginDescription> describe (juce::VST3PluginFormat& format, const char* bundle)
{
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle);
    if (types.size() != 1)
        return nullptr;
    return std::make_unique<juce::PluginDescription> (*types[0]);
}

bool instantiateAndDestroy (juce::VST3PluginFormat& format, const juce::PluginDescription& description)
{
    juce::String error;
    auto instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);
    const auto made = instance != nullptr;
    instance.reset();
    return made;
}
} // namespace

/**
    One load, instantiation and destruction; outside the anonymous namespace,
    so that a profiler can be told to count only this call
    (valgrind --tool=callgrind --toggle-collect='loadInstantiateDestroy*').
*/
__attribute__ ((noinline)) bool loadInstantiateDestroy (const char* bundle)
{
    juce::VST3PluginFormat format;
    const auto description = describe (format, bundle);
    return description != nullptr && instantiateAndDestroy (format, *description);
}

namespace
{
/** The child's part: prints the milliseconds of one cold load, instantiation and destruction. */
int runChild (const char* bundle)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto start = std::chrono::steady_clock::now();
    const auto done = loadInstantiateDestroy (bundle);
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    if (! done)
        return 1;
    std::cout << elapsed.count() << std::endl;
    return 0;
}

void BM_ColdLoadInstantiateDestroy (benchmark::State& state)
{
    const auto& bundle = bundles[state.range (0)];
    state.SetLabel (bundle.name);
    for (auto _ : state)
    {
        juce::ChildProcess child;
        if (! child.start (juce::StringArray { executable.getFullPathName(), juce::String (childFlag) + bundle.path },
                           juce::ChildProcess::wantStdOut))
        {
            state.SkipWithError ("the child process did not start");
            return;
        }
        const auto output = child.readAllProcessOutput();
        if (! child.waitForProcessToFinish (60000) || child.getExitCode() != 0)
        {
            state.SkipWithError ("the bundle did not load and instantiate in the child process");
            return;
        }
        state.SetIterationTime (output.getDoubleValue() / 1000.0);
    }
}
BENCHMARK (BM_ColdLoadInstantiateDestroy)->DenseRange (0, 1)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (20);

void BM_WarmInstantiateDestroy (benchmark::State& state)
{
    const auto& bundle = bundles[state.range (0)];
    state.SetLabel (bundle.name);
    juce::VST3PluginFormat format;
    const auto description = describe (format, bundle.path);
    // The first instance loads the module; it stays loaded for the process.
    if (description == nullptr || ! instantiateAndDestroy (format, *description))
    {
        state.SkipWithError ("the bundle does not load");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize (instantiateAndDestroy (format, *description));
}
BENCHMARK (BM_WarmInstantiateDestroy)->DenseRange (0, 1)->Unit (benchmark::kMillisecond);
} // namespace

int main (int argc, char** argv)
{
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("ferrox-instance-cost-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);

    if (argc == 2 && std::strncmp (argv[1], childFlag, std::strlen (childFlag)) == 0)
        return runChild (argv[1] + std::strlen (childFlag));

    executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
