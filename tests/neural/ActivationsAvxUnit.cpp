// Compiled with AVX and without fused multiply-add (see CMakeLists.txt), like
// the AVX build of the networks; called only on processors with AVX.
#include "ActivationsAvxUnit.h"

#include <thrum/neural/Activations.h>

namespace ferrox::neural::test
{
void evaluateAvxActivations (const float* inputs, float* sigmoids, float* tanhs, int count)
{
    using B = xsimd::batch<float, xsimd::avx>;
    constexpr int lanes = (int) B::size;
    for (int i = 0; i + lanes <= count; i += lanes)
    {
        const auto z = B::load_unaligned (inputs + i);
        sigmoidApprox (z).store_unaligned (sigmoids + i);
        tanhApprox (z).store_unaligned (tanhs + i);
    }
}
} // namespace ferrox::neural::test
