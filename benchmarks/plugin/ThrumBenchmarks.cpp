// Cost of the processor class itself: a block with an empty board at each
// oversampling factor, and building and destroying one instance (hosts make
// throwaway instances, so this must stay cheap).
#include <thrum/plugin/ThrumPlugin.h>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

void setOversamplingFactor (Thrum& plugin, int factorIndex)
{
    auto* param = plugin.paramTree.getParameter ("os_factor");
    param->setValueNotifyingHost (param->convertTo0to1 ((float) factorIndex));
}

/** CPU seconds per second of audio, for one block per iteration. */
void reportCostPerAudioSecond (benchmark::State& state)
{
    state.counters["cpu_s_per_audio_s"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_EmptyBoardBlock (benchmark::State& state)
{
    Thrum plugin;
    setOversamplingFactor (plugin, (int) state.range (0));
    plugin.prepareToPlay (sampleRate, blockSize);

    // The input is made once: its sines would cost as much as the empty board.
    juce::AudioBuffer<float> input (2, blockSize), buffer (2, blockSize);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (ch, i, 0.5f * std::sin (0.01f * (float) i + (float) ch));
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input, ch, 0, blockSize);

        plugin.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportCostPerAudioSecond (state);
    state.SetLabel (juce::String (1 << state.range (0)).toStdString() + "x");
}
BENCHMARK (BM_EmptyBoardBlock)->DenseRange (0, 4);

void BM_ConstructAndDestroy (benchmark::State& state)
{
    // One instance stays alive, as in a host, so the shared objects exist.
    Thrum resident;
    for (auto _ : state)
    {
        auto instance = std::make_unique<Thrum>();
        benchmark::DoNotOptimize (instance.get());
        instance.reset();
    }
}
BENCHMARK (BM_ConstructAndDestroy)->Unit (benchmark::kMillisecond);

void BM_ConstructAndDestroyAlone (benchmark::State& state)
{
    // The first instance of a process also creates the shared objects.
    for (auto _ : state)
    {
        auto instance = std::make_unique<Thrum>();
        benchmark::DoNotOptimize (instance.get());
        instance.reset();
    }
}
BENCHMARK (BM_ConstructAndDestroyAlone)->Unit (benchmark::kMillisecond);
} // namespace

/**
    JUCE's message thread, and a home folder of our own so that the settings
    and logs of the instances made here never reach the user's folders.
*/
int main (int argc, char** argv)
{
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("thrum-benchmark-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);

    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
