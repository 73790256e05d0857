#include "BBDDelayWrapper.h"

namespace ferrox::BBD
{
// The chip sizes the processors use are compiled once, here.
template class BBDDelayWrapper<1024, 0>;
template class BBDDelayWrapper<65536, 0>;
} // namespace ferrox::BBD
