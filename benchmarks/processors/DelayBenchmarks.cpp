#include "PlayOneSecond.h"

namespace
{
/**
    The Delay on each line kind (the registry's benchmark plays the default,
    clean line alone): one iteration is one second of stereo audio at 48 kHz
    in 512-sample blocks, with feedback so the loop filter is busy.
*/
void DelayOneSecond (benchmark::State& state, float delayType, float pingPong)
{
    ferrox::bench::playOneSecond (state, "Delay", 1, [=] (ferrox::test::ProcessorBench& bench)
                                  {
                                      bench.setParameter ("delay_type", delayType);
                                      bench.setParameter ("ping_pong", pingPong);
                                      bench.setParameter ("feedback", 0.7f);
                                  });
}
} // namespace

BENCHMARK_CAPTURE (DelayOneSecond, Clean, 0.0f, 0.0f)->Name ("Processor/Delay/Clean")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (DelayOneSecond, LoFi, 1.0f, 0.0f)->Name ("Processor/Delay/LoFi")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (DelayOneSecond, CleanPingPong, 0.0f, 1.0f)->Name ("Processor/Delay/CleanPingPong")->Unit (benchmark::kMillisecond);
