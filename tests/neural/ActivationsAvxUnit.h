#pragma once

namespace ferrox::neural::test
{
/** sigmoidApprox and tanhApprox of the AVX build over count inputs (a multiple of 8). AVX processors only. */
void evaluateAvxActivations (const float* inputs, float* sigmoids, float* tanhs, int count);
} // namespace ferrox::neural::test
