#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include <thrum/processors/other/OptoComp.h>

namespace
{
/**
    Zizo Vade as the graph runs it, in one mode (the argument): stereo blocks
    of 512 samples at 48 kHz, a tone that the input gain drives over the
    threshold. One iteration is one second of audio, so the CPU time is the
    cost of one second of compressing.
*/
void OptoCompOneSecond (benchmark::State& state)
{
    constexpr double fs = 48000.0;
    constexpr int blockSize = 512;
    const auto blocksPerSecond = (int) std::ceil (fs / blockSize);

    Opto_Comp processor;
    auto& tree = processor.getVTS();
    const auto setPlain = [&tree] (const char* id, float value) {
        auto* param = tree.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    };
    setPlain ("mode", (float) state.range (0));
    setPlain ("input_gain", 12.0f);
    setPlain ("ratio", 4.0f);
    processor.prepareProcessing (fs, blockSize);

    std::vector<float> tone ((size_t) (blocksPerSecond * blockSize));
    for (size_t n = 0; n < tone.size(); ++n)
        tone[n] = 0.3f * std::sin (2.0f * 3.14159265f * 220.0f * (float) n / (float) fs) * (1.0f + 0.5f * std::sin (6.0f * (float) n / (float) fs));

    juce::AudioBuffer<float> buffer (2, blockSize);
    const auto runSecond = [&] {
        for (int block = 0; block < blocksPerSecond; ++block)
        {
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, tone.data() + block * blockSize, blockSize);
            processor.processAudioBlock (buffer);
            benchmark::DoNotOptimize (processor.getOutputBuffer (0)->getReadPointer (0));
        }
    };

    runSecond(); // settle the smoothers and the cell
    for (auto _ : state)
        runSecond();
}
} // namespace

BENCHMARK (OptoCompOneSecond)->Name ("Processor/OptoComp/Mode")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
