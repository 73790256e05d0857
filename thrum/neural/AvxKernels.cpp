// Compiled with AVX and -ffp-contract=off (see CMakeLists.txt), and nothing
// else: every function emitted here belongs to an AvxBuild type, so the linker
// cannot hand AVX code to a caller of the SSE build.
#include "LstmKernelsDefinition.h"

#if ! defined(__AVX__) || defined(__FMA__)
 #error "this file must be compiled with AVX and without FMA"
#endif

namespace ferrox::neural
{
template struct LstmKernels<AvxBuild>;
} // namespace ferrox::neural
