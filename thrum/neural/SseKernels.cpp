// Compiled with SSE2 only and -ffp-contract=off (see CMakeLists.txt).
#include "LstmKernelsDefinition.h"

namespace ferrox::neural
{
template struct LstmKernels<SseBuild>;
} // namespace ferrox::neural
