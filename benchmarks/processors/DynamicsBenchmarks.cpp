#include "PlayOneSecond.h"

namespace
{
/**
    The Compressor on its own detector: the registry's benchmark feeds every
    input port, so there a Level cable stands in for the detector. One
    iteration is one second of stereo audio at 48 kHz in 512-sample blocks.
*/
void CompressorOwnDetectorOneSecond (benchmark::State& state)
{
    ferrox::bench::playOneSecond (state, "Compressor", 1, [] (ferrox::test::ProcessorBench& bench)
                                  {
                                      bench.setParameter ("thresh", -20.0f);
                                      bench.setParameter ("ratio", 4.0f);
                                      bench.setInputConnected (1, false);
                                  });
}
} // namespace

BENCHMARK (CompressorOwnDetectorOneSecond)->Name ("Processor/Compressor/OwnDetector")->Unit (benchmark::kMillisecond);
