/*
 * Instantiates the eight-lobe tables and 8192-sample resampler that the header declares extern.
 */
#include "LanczosResampler.h"

namespace ferrox::ResamplingTypes
{
template struct LanczosKernelTables<8>;
template class LanczosResampler<8192, 8>;
} // namespace ferrox::ResamplingTypes
