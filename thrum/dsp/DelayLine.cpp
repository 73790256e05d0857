#include "DelayLine.h"

namespace ferrox
{
// The line types the plug-in uses are compiled once, here.
template class DelayLine<float, DelayLineInterpolationTypes::None>;
template class DelayLine<float, DelayLineInterpolationTypes::Lagrange3rd>;
template class DelayLine<float, DelayLineInterpolationTypes::Lagrange5th>;
template class DelayLine<xsimd::batch<float, xsimd::sse2>, DelayLineInterpolationTypes::Thiran>;
} // namespace ferrox
